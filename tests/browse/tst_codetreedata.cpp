/*
 * Tests CodeTreeData over small classifier databases: topLevel and childrenOf return each code
 * with a flag for codes below it, never looking below the given last level, and each call runs
 * exactly one statement; codeRow returns the row of one code or none, and a database failure
 * reaches the caller as DatabaseError. Fixture builds the Environment first, then opens its
 * classifier file read-only and builds the Classifier on that database.
 */
#include "browse/classifier.h"
#include "browse/codetreedata.h"
#include "data/database.h"
#include "fixture.h"

#include <QTest>

using namespace vorn;
using namespace vorn::test;

namespace {
// "code:1" for a node with codes below it, "code" for one without.
QStringList shown(const QVector<CodeTreeNode> &nodes)
{
    QStringList out;
    for (const CodeTreeNode &n : nodes)
        out << (n.hasChildren ? n.code + ":1" : n.code);
    return out;
}

struct Fixture
{
    // Each row gives a code, its name, its parent code and its level; the default rows are the
    // shared small classifier.
    explicit Fixture(const QStringList &rows = smallClassifierRows()) : env(rows)
    {
        db.open(env.classifierFile(), Database::Mode::ReadOnly);
        classifier = std::make_unique<Classifier>(db, env.classifierKey);
    }
    Environment env;
    Database db;
    std::unique_ptr<Classifier> classifier;
};
} // namespace

class TestCodeTreeData : public QObject
{
    Q_OBJECT

private slots:
    void levels_data()
    {
        QTest::addColumn<QString>("parent"); // empty: the top level
        QTest::addColumn<int>("maxLevel");
        QTest::addColumn<QStringList>("nodes");
        // clang-format off
        QTest::newRow("top level") << "" << 3 << QStringList{"A:1", "B:1", "C", "D:1"};
        QTest::newRow("children of A") << "A" << 3 << QStringList{"A.01:1", "A.02"};
        QTest::newRow("last level") << "A.01" << 3 << QStringList{"A.01.1", "A.01.2"};
        QTest::newRow("no children") << "C" << 3 << QStringList{};
        // The last level is never looked below, even where a row claims a parent there.
        QTest::newRow("nothing below the last level") << "D'1" << 3 << QStringList{"D'1.1"};
        QTest::newRow("quote in a code") << "D" << 3 << QStringList{"D'1:1"};
        // clang-format on
    }
    void levels()
    {
        QFETCH(QString, parent);
        QFETCH(int, maxLevel);
        QFETCH(QStringList, nodes);
        QStringList rows = smallClassifierRows();
        rows << "D|Раздел с кавычкой||1|"
             << "D'1|Код с кавычкой|D|2|"
             << "D'1.1|Вложенный|D'1|3|"
             << "D'1.1.1|Строка ниже последнего уровня|D'1.1|4|";
        Fixture f(rows);
        const CodeTreeData data(*f.classifier, maxLevel);
        // Taking the count just before the call isolates the statements the call itself runs.
        const int before = f.db.statementCount();
        const QVector<CodeTreeNode> got = parent.isEmpty() ? data.topLevel() : data.childrenOf(parent);
        QCOMPARE(shown(got), nodes);
        // The codes and the answers for all of them come from one statement.
        QCOMPARE(f.db.statementCount() - before, 1);
    }

    void thousandChildrenInOneStatement()
    {
        QStringList rows{"P|Родитель||1|"};
        // The rows are written in descending order, yet the nodes must come back ascending, so the
        // order comes from the query and not from insertion. Four-digit codes such as "P.0007"
        // make text order match number order, and every even child gets a grandchild, so the flag
        // alternates.
        for (int i = 999; i >= 0; --i) {
            const QString c = QStringLiteral("P.%1").arg(i, 4, 10, QLatin1Char('0'));
            rows << c + "|Ребенок|P|2|";
            if (i % 2 == 0)
                rows << c + ".1|Внук|" + c + "|3|";
        }
        Fixture f(rows);
        const int before = f.db.statementCount();
        const QVector<CodeTreeNode> nodes = CodeTreeData(*f.classifier, 3).childrenOf("P");
        QCOMPARE(f.db.statementCount() - before, 1);
        QCOMPARE(nodes.size(), 1000);
        for (int i = 0; i < 1000; ++i) {
            QCOMPARE(nodes.at(i).code, QStringLiteral("P.%1").arg(i, 4, 10, QLatin1Char('0')));
            QCOMPARE(nodes.at(i).hasChildren, i % 2 == 0);
        }
    }

    void codeRow()
    {
        Fixture f;
        const RowSet row = CodeTreeData(*f.classifier, 3).codeRow("A.01");
        QCOMPARE(row.recordCount(), 1);
        QCOMPARE(row.valueAt(0, Classifier::kCodeColumn).toString(), QStringLiteral("A.01"));
        QCOMPARE(row.valueAt(0, Classifier::kNoteColumn).toString(), QStringLiteral("Примечание к A.01"));
        // An unknown code gives an empty row set and no exception.
        QCOMPARE(CodeTreeData(*f.classifier, 3).codeRow("нет такого").recordCount(), 0);
    }

    void failureReachesTheCaller()
    {
        Fixture f;
        // With failure injection set to 0, topLevel must throw DatabaseError instead of returning
        // an empty tree.
        f.db.setFailureInjection(0);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, CodeTreeData(*f.classifier, 3).topLevel());
    }
};

QTEST_GUILESS_MAIN(TestCodeTreeData)
#include "tst_codetreedata.moc"

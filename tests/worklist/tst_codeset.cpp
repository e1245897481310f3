#include "browse/classifier.h"
#include "data/database.h"
#include "fixture.h"
#include "worklist/codeset.h"
#include "worklist/workinglist.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unordered_map>

using namespace vorn;
using namespace vorn::test;

class TestCodeSet : public QObject
{
    Q_OBJECT

private slots:
    // A set never holds a code twice, so one removal takes the code out wholly.
    // Each step: "+c" adds, "-c" removes (the result of the removal is checked), then the text after it.
    void primitives_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("removed");
        // clang-format off
        QTest::newRow("add to empty") << "" << "+a" << "('a')" << false;
        QTest::newRow("add present") << "('a')" << "+a" << "('a')" << false;
        QTest::newRow("add present keeps its place") << "('a','b')" << "+a" << "('a','b')" << false;
        QTest::newRow("add second") << "('a')" << "+b" << "('a','b')" << false;
        QTest::newRow("add to short text") << "()" << "+a" << "('a')" << false;
        QTest::newRow("remove first") << "('a','b')" << "-a" << "('b')" << true;
        QTest::newRow("remove last") << "('a','b')" << "-b" << "('a')" << true;
        QTest::newRow("remove only") << "('a')" << "-a" << "" << true;
        QTest::newRow("remove missing") << "('a','b')" << "-c" << "('a','b')" << false;
        QTest::newRow("no match inside longer code") << "('312','12')" << "-12" << "('312')" << true;
        QTest::newRow("suffix is not the code") << "('312')" << "-12" << "('312')" << false;
        QTest::newRow("text with a code twice") << "('a','b','a')" << "-a" << "('b')" << true;
        QTest::newRow("code with quote") << "" << "+O'B" << "('O''B')" << false;
        // clang-format on
    }
    void primitives()
    {
        QFETCH(QString, start);
        QFETCH(QString, operation);
        QFETCH(QString, result);
        QFETCH(bool, removed);
        std::optional<CodeSet> parsed = CodeSet::fromText(start);
        QVERIFY(parsed);
        CodeSet set = std::move(*parsed);
        const QString code = operation.mid(1);
        if (operation.startsWith('+'))
            set.append(code);
        else
            QCOMPARE(set.remove(code), removed);
        QCOMPARE(set.toText(), result);
        QCOMPARE(CodeSet::fromText(result).value().codes(), set.codes());
    }

    void parseRefusesWhatIsNoCodeSet_data()
    {
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("no parentheses") << "'a','b'";
        QTest::newRow("unquoted") << "(a,b)";
        QTest::newRow("open quote") << "('a','b)";
        QTest::newRow("trailing comma") << "('a',)";
        QTest::newRow("garbage between") << "('a'x'b')";
        QTest::newRow("blank but no comma") << "('a' 'b')";
        QTest::newRow("blank after trailing comma") << "('a', )";
        QTest::newRow("leading comma") << "( ,'a')";
        QTest::newRow("two commas") << "('a' , , 'b')";
        QTest::newRow("blank in an open quote") << "('a', 'b )";
        // clang-format on
    }
    void parseRefusesWhatIsNoCodeSet()
    {
        QFETCH(QString, text);
        QVERIFY(!CodeSet::fromText(text));
    }

    // Hand-edited texts: blanks between the items, never inside the quotes, are no damage.
    void parseAcceptsBlanksBetweenItems_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        // clang-format off
        QTest::newRow("after comma") << "('B', 'D.35.2')" << QStringList{"B", "D.35.2"};
        QTest::newRow("before comma") << "('a' ,'b')" << QStringList{"a", "b"};
        QTest::newRow("inside parentheses") << "( 'a','b' )" << QStringList{"a", "b"};
        QTest::newRow("tabs and runs") << "(\t'a'  ,\t 'b'\t)" << QStringList{"a", "b"};
        QTest::newRow("one code") << "( 'a' )" << QStringList{"a"};
        QTest::newRow("blank inside a code stays") << "('a b' , ' c')" << QStringList{"a b", " c"};
        QTest::newRow("doubled quote") << "('O''B' , 'x')" << QStringList{"O'B", "x"};
        QTest::newRow("blanks only") << "( )" << QStringList{};
        // clang-format on
    }
    void parseAcceptsBlanksBetweenItems()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        const std::optional<CodeSet> parsed = CodeSet::fromText(text);
        QVERIFY(parsed);
        QCOMPARE(parsed->codes(), codes);
    }

    void manyCodesStayLinear()
    {
        // 200,000 adds and removals: quadratic work would not finish in the test's time limit.
        CodeSet set;
        for (int i = 0; i < 200000; ++i)
            set.append(QString::number(i));
        for (int i = 0; i < 200000; i += 2)
            QVERIFY(set.remove(QString::number(i)));
        QCOMPARE(set.size(), 100000);
        QVERIFY(set.contains("1"));
        QVERIFY(!set.contains("0"));
        QCOMPARE(set.codes().first(), QString("1"));
        const QString text = set.toText();
        QCOMPARE(CodeSet::fromText(text).value().size(), 100000);
    }

    // The index against a plain model, through growth, removals that close up runs of neighbouring slots
    // and codes added again: every code ever seen is looked up after each round, and the order is the
    // model's. Small sets probe a table of 16 slots, where codes share home slots all the time.
    void indexFollowsModel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("removeEvery");
        QTest::addColumn<int>("rounds");
        // clang-format off
        QTest::newRow("one code") << 1 << 1 << 3;
        QTest::newRow("small table, every other") << 8 << 2 << 4;
        QTest::newRow("small table, all but one") << 9 << 1 << 4;
        QTest::newRow("growth past many tables") << 5000 << 3 << 3;
        QTest::newRow("compaction") << 3000 << 1 << 2;
        QTest::newRow("every seventh") << 2000 << 7 << 5;
        // clang-format on
    }
    void indexFollowsModel()
    {
        QFETCH(int, count);
        QFETCH(int, removeEvery);
        QFETCH(int, rounds);
        CodeSet set;
        QStringList model;
        QStringList seen;
        const auto check = [&]() {
            QCOMPARE(set.size(), model.size());
            QCOMPARE(set.codes(), model);
            for (const QString &code : std::as_const(seen))
                QCOMPARE(set.contains(code), model.contains(code));
            // The batch forms give what the one-by-one forms give; an entry found before stays as it is.
            std::vector<char> found(size_t(seen.size()), 0);
            const qsizetype foundBefore = model.isEmpty() ? 0 : seen.indexOf(model.constLast());
            found[size_t(foundBefore)] = 5;
            set.lookUp(seen.constData(), found.size(), found, 3);
            for (qsizetype i = 0; i < seen.size(); ++i)
                QCOMPARE(found[size_t(i)], i == foundBefore ? 5 : model.contains(seen.at(i)) ? 3 : 0);
            // Looked up by their hashes, the codes are found where findAll finds them.
            std::vector<qint32> positions, hashedPositions;
            set.findAll(
                size_t(seen.size()), [&seen](size_t j) { return QStringView(seen.at(qsizetype(j))); },
                [&positions](size_t, qint32 position) { positions.push_back(position); });
            set.findAllHashed(
                size_t(seen.size()), [&seen](size_t j) { return CodeSet::hashOf(seen.at(qsizetype(j))); },
                [](size_t) {}, [&seen](size_t j) { return QStringView(seen.at(qsizetype(j))); },
                [&hashedPositions](size_t, qint32 position) { hashedPositions.push_back(position); });
            QCOMPARE(hashedPositions, positions);
            CodeSet batch{QStringLiteral("first")};
            batch.appendAll(model.constData(), size_t(model.size()));
            batch.appendAll(model.constData(), size_t(model.size()));
            QCOMPARE(batch.codes(), QStringList{QStringLiteral("first")} + model);
            for (const QString &code : std::as_const(model))
                QVERIFY(batch.contains(code));
            // A set filled from nothing in one batch, second copies among the codes: the first copy of
            // each keeps its place, and the index finds and removes each code where it stands.
            const QStringList withCopies = model + seen + model;
            QStringList distinct;
            QSet<QString> taken;
            for (const QString &code : withCopies)
                if (!taken.contains(code)) {
                    taken.insert(code);
                    distinct << code;
                }
            CodeSet fresh;
            fresh.appendAll(withCopies.constData(), size_t(withCopies.size()));
            QCOMPARE(fresh.codes(), distinct);
            QStringList kept;
            for (qsizetype i = 0; i < distinct.size(); ++i) {
                QVERIFY(fresh.contains(distinct.at(i)));
                if (i % 3 == 0)
                    QVERIFY(fresh.remove(distinct.at(i)));
                else
                    kept << distinct.at(i);
            }
            QCOMPARE(fresh.codes(), kept);
        };
        for (int round = 0; round < rounds; ++round) {
            // Each round adds new codes and, from the second on, brings back those removed before.
            for (int i = 0; i < count; ++i) {
                const QString code = QStringLiteral("%1.%2").arg(i).arg(round % 2);
                if (!seen.contains(code))
                    seen << code;
                set.append(code);
                if (!model.contains(code))
                    model << code;
            }
            check();
            QStringList removed;
            for (qsizetype i = round % removeEvery; i < model.size(); i += removeEvery)
                removed << model.at(i);
            for (const QString &code : std::as_const(removed)) {
                QVERIFY(set.remove(code));
                QVERIFY(!set.remove(code));
                model.removeOne(code);
            }
            check();
        }
    }

    // Two codes of one hash: looked up by the hash, each is told from the other by its text.
    void hashedLookUpTellsCodesOfOneHashApart()
    {
        std::unordered_map<quint32, QString> byHash;
        QString a, b;
        for (int i = 0; i < 2000000 && a.isEmpty(); ++i) {
            const QString code = QStringLiteral("%1.%2").arg(i / 100).arg(i % 100);
            const auto [it, inserted] = byHash.emplace(CodeSet::hashOf(code), code);
            if (!inserted) {
                a = it->second;
                b = code;
            }
        }
        QVERIFY(!a.isEmpty());
        const auto positionsIn = [](const CodeSet &set, const QStringList &codes) {
            QList<qint32> positions;
            set.findAllHashed(
                size_t(codes.size()), [&codes](size_t j) { return CodeSet::hashOf(codes.at(qsizetype(j))); },
                [](size_t) {}, [&codes](size_t j) { return QStringView(codes.at(qsizetype(j))); },
                [&positions](size_t, qint32 position) { positions << position; });
            return positions;
        };
        const QStringList codes{a, b, QStringLiteral("x")};
        QCOMPARE(positionsIn(CodeSet{a}, codes), (QList<qint32>{0, -1, -1}));
        QCOMPARE(positionsIn(CodeSet{b}, codes), (QList<qint32>{-1, 0, -1}));
        QCOMPARE(positionsIn(CodeSet{a, b}, codes), (QList<qint32>{0, 1, -1}));
        QCOMPARE(positionsIn(CodeSet{QStringLiteral("x"), b, a}, codes), (QList<qint32>{2, 1, 0}));
    }

    // Rows carry their codes' hashes only when the passes that take them may also take what they stand
    // for: codes that are texts, distinct and in code order.
    void orderedCodesAreHashed_data()
    {
        QTest::addColumn<QVariantList>("codes");
        QTest::addColumn<bool>("hashed");
        // clang-format off
        QTest::newRow("in code order") << QVariantList{"01", "01.1", "02", "Ж1", "\uFF21"} << true;
        QTest::newRow("beyond the basic plane") << QVariantList{"\uFF21", QString::fromUcs4(U"\U0001D538")} << true;
        QTest::newRow("none") << QVariantList{} << true;
        QTest::newRow("out of order") << QVariantList{"01", "03", "02"} << false;
        QTest::newRow("by UTF-16 units only") << QVariantList{QString::fromUcs4(U"\U0001D538"), "\uFF21"} << false;
        QTest::newRow("a code twice") << QVariantList{"01", "02", "02", "03"} << false;
        QTest::newRow("a code that is a number") << QVariantList{"01", 2, "03"} << false;
        // clang-format on
    }
    void orderedCodesAreHashed()
    {
        QFETCH(QVariantList, codes);
        QFETCH(bool, hashed);
        RowData rows;
        rows.columns = QStringList{"K_O_D", "INTERPRET", "REL_KOD", "NUM_UR", "PRIM"};
        for (const QVariant &code : codes)
            rows.rows.push_back({code, QString(), QString(), 1, QString()});
        Classifier::hashOrderedCodes(rows);
        if (!hashed) {
            QVERIFY(rows.codeHashes.empty());
            return;
        }
        QCOMPARE(rows.codeHashes.size(), rows.rows.size());
        for (size_t r = 0; r < rows.rows.size(); ++r)
            QCOMPARE(rows.codeHashes[r], CodeSet::hashOf(rows.rows[r].at(0).toString()));
    }

    void captureAndRebuild_data()
    {
        QTest::addColumn<QList<int>>("marked");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("unselected");
        // clang-format off
        QTest::newRow("none marked") << QList<int>{} << "" << "('A','B','C')";
        QTest::newRow("all marked") << QList<int>{0, 1, 2} << "('A','B','C')" << "";
        QTest::newRow("some") << QList<int>{1} << "('B')" << "('A','C')";
        // clang-format on
    }
    void captureAndRebuild()
    {
        QFETCH(QList<int>, marked);
        QFETCH(QString, selected);
        QFETCH(QString, unselected);
        QTemporaryDir dir;
        const QString path = dir.filePath("c.sqlite");
        createClassifier(path, "OKVED", smallClassifierRows());
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        Classifier classifier(db, "OKVED");
        WorkingList list;
        list.replaceRows(classifier.topLevel());
        for (int r : marked)
            list.setMarked(r, true);
        list.captureCodeSets();
        QCOMPARE(list.selectedCodes().toText(), selected);
        QCOMPARE(list.unselectedCodes().toText(), unselected);
        QCOMPARE(list.undoSelectedCodes.toText(), selected);
        QCOMPARE(list.undoUnselectedCodes.toText(), unselected);
        // Rebuilt from its sets, the list is the same and the marks come back.
        list.replaceRows(classifier.rowsOf(list.selectedCodes(), list.unselectedCodes()),
                         list.selectedCodes());
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.rows().data()->codeHashes.size(), size_t(3)); // read in code order: hashed
        QCOMPARE(list.markedCount(), marked.size());
        for (int r : marked)
            QVERIFY(list.isMarked(r));
    }

    void rebuildFromEmptySetsGivesTopLevel()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("c.sqlite");
        createClassifier(path, "OKVED", smallClassifierRows());
        Database db;
        db.open(path, Database::Mode::ReadOnly);
        Classifier classifier(db, "OKVED");
        RowSet rows = classifier.rowsOf(CodeSet(), CodeSet());
        QCOMPARE(rows.recordCount(), 3);
        // A code in both sets still comes once.
        rows = classifier.rowsOf(CodeSet{"A.01", "B"}, CodeSet{"B", "C"});
        QCOMPARE(rows.recordCount(), 3);
        QCOMPARE(rows.valueAt(0, 0).toString(), QString("A.01"));
    }
};

QTEST_GUILESS_MAIN(TestCodeSet)
#include "tst_codeset.moc"

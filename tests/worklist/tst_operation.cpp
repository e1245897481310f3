#include "worklist/operation.h"
#include "worklist/workinglist.h"

#include <QTest>

using namespace vorn;

namespace {
CodeSet set(const QString &text)
{
    std::optional<CodeSet> s = CodeSet::fromText(text);
    if (!s)
        qFatal("bad code set in test: %s", qPrintable(text));
    return std::move(*s);
}
} // namespace

class TestOperation : public QObject
{
    Q_OBJECT

private slots:
    // Each case: the working list's sets, the other list's sets, the operation, and the expected result
    // with the sets afterwards (in text form, order included).
    void combine_data()
    {
        QTest::addColumn<QString>("unselected");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("otherUnselected");
        QTest::addColumn<QString>("otherSelected");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("expectedUnselected");
        QTest::addColumn<QString>("expectedSelected");

        // clang-format off
        QTest::newRow("unite adds only codes not there") << "('a','b')"
                                                         << ""
                                                         << "('b','c')"
                                                         << ""
                                                         << "unite" << true << "('a','b','c')"
                                                         << "";
        QTest::newRow("unite into empty sets") << ""
                                               << ""
                                               << "('x')"
                                               << "('y')"
                                               << "unite" << true << "('x')"
                                               << "('y')";
        QTest::newRow("unite carries both lists' marks") << "('a')"
                                                         << "('m')"
                                                         << "('b')"
                                                         << "('m','n')"
                                                         << "unite" << true << "('a','b')"
                                                         << "('m','n')";
        QTest::newRow("unite with an empty other list") << "('a')"
                                                        << "('m')"
                                                        << ""
                                                        << ""
                                                        << "unite" << true << "('a')"
                                                        << "('m')";

        QTest::newRow("replace with the other list and its marks") << "('a','b')"
                                                                   << "('c')"
                                                                   << "('x','y')"
                                                                   << "('z')"
                                                                   << "replace" << true << "('x','y')"
                                                                   << "('z')";
        QTest::newRow("replace with an empty list empties both sets") << "('a','b')"
                                                                      << "('c')"
                                                                      << ""
                                                                      << ""
                                                                      << "replace" << true << ""
                                                                      << "";

        QTest::newRow("intersect keeps marks, follows the other list's order")
            << "('a','b','c')"
            << "('d','e')"
            << "('e','c','a','z')"
            << ""
            << "intersect" << true << "('c','a')"
            << "('e')";
        QTest::newRow("intersect holds each code once") << "('a','b','a')"
                                                        << ""
                                                        << "('a','a','b')"
                                                        << ""
                                                        << "intersect" << true << "('a','b')"
                                                        << "";
        QTest::newRow("intersect with no common code") << "('a','b')"
                                                       << "('c')"
                                                       << "('x','y')"
                                                       << ""
                                                       << "intersect" << false << "('a','b')"
                                                       << "('c')";
        QTest::newRow("intersect with an empty other list") << "('a')"
                                                            << "('c')"
                                                            << ""
                                                            << ""
                                                            << "intersect" << false << "('a')"
                                                            << "('c')";
        QTest::newRow("intersect of a list that is all marked") << ""
                                                                << "('a','b')"
                                                                << "('b')"
                                                                << ""
                                                                << "intersect" << true << ""
                                                                << "('b')";
        QTest::newRow("intersect does not match a code inside a longer one")
            << "('312','12')"
            << ""
            << "('12')"
            << ""
            << "intersect" << true << "('12')"
            << "";

        QTest::newRow("exclude from both sets") << "('a','b','c')"
                                                << "('d','e')"
                                                << "('b','e')"
                                                << ""
                                                << "exclude" << true << "('a','c')"
                                                << "('d')";
        QTest::newRow("exclude takes out a code read twice") << "('a','b','a')"
                                                             << ""
                                                             << "('a')"
                                                             << ""
                                                             << "exclude" << true << "('b')"
                                                             << "";
        QTest::newRow("exclude of every code") << "('a','b')"
                                               << "('c')"
                                               << "('c','a','b')"
                                               << ""
                                               << "exclude" << false << "('a','b')"
                                               << "('c')";
        QTest::newRow("exclude of codes not in the list") << "('a')"
                                                          << ""
                                                          << "('x')"
                                                          << ""
                                                          << "exclude" << true << "('a')"
                                                          << "";
        QTest::newRow("exclude of a code that is marked and unmarked") << "('a','b')"
                                                                       << "('a')"
                                                                       << "('a')"
                                                                       << ""
                                                                       << "exclude" << true << "('b')"
                                                                       << "";
        // clang-format on
    }
    void combine()
    {
        QFETCH(QString, unselected);
        QFETCH(QString, selected);
        QFETCH(QString, otherUnselected);
        QFETCH(QString, otherSelected);
        QFETCH(QString, operation);
        QFETCH(bool, result);
        QFETCH(QString, expectedUnselected);
        QFETCH(QString, expectedSelected);

        WorkingList list;
        list.unselectedCodes = set(unselected);
        list.selectedCodes = set(selected);
        TOperation op(list);
        op.setOtherUnselected(set(otherUnselected));
        op.setOtherSelected(set(otherSelected));
        const QHash<QString, TOperation::Combine> operations{{"replace", &TOperation::replace},
                                                             {"unite", &TOperation::unite},
                                                             {"intersect", &TOperation::intersect},
                                                             {"exclude", &TOperation::exclude}};
        QVERIFY(operations.contains(operation));
        QCOMPARE((op.*operations.value(operation))(), result);
        QCOMPARE(list.unselectedCodes.toText(), expectedUnselected);
        QCOMPARE(list.selectedCodes.toText(), expectedSelected);
    }

    void takeFirstCode()
    {
        WorkingList list;
        TOperation op(list);
        op.setOtherUnselected(set("('a','b')"));
        QString code;
        QVERIFY(op.takeFirstCode(code));
        QCOMPARE(code, QStringLiteral("a"));
        QVERIFY(!op.takeFirstCode(code));
        QCOMPARE(code, QStringLiteral("b"));
        // Exhausted: an empty code.
        QVERIFY(!op.takeFirstCode(code));
        QCOMPARE(code, QString());
        // A new other list starts again from its first code.
        op.setOtherUnselected(set("('c')"));
        QVERIFY(!op.takeFirstCode(code));
        QCOMPARE(code, QStringLiteral("c"));
    }

    // The other list is consumed by the marked pass, and the unmarked pass leaves it whole for that pass.
    void intersectConsumesTheOtherList()
    {
        WorkingList list;
        list.unselectedCodes = set("('a','b')");
        list.selectedCodes = set("('b','c')");
        TOperation op(list);
        op.setOtherUnselected(set("('b','c')"));
        QVERIFY(op.intersect());
        QCOMPARE(list.unselectedCodes.toText(), QStringLiteral("('b')"));
        QCOMPARE(list.selectedCodes.toText(), QStringLiteral("('b','c')"));
        QString code;
        QVERIFY(!op.takeFirstCode(code));
        QCOMPARE(code, QString());
    }

    // Large sets: a quadratic algorithm would take minutes here; the result is checked in full.
    void largeSets()
    {
        const int n = 100000;
        WorkingList list;
        CodeSet other;
        for (int i = 0; i < n; ++i) {
            list.unselectedCodes.append(QString::number(i));
            other.append(QString::number(n - 1 - 2 * i)); // the odd codes downwards, then negatives
        }
        TOperation op(list);
        op.setOtherUnselected(other);
        QVERIFY(op.intersect());
        QCOMPARE(list.unselectedCodes.size(), n / 2);
        const QStringList codes = list.unselectedCodes.codes();
        QCOMPARE(codes.first(), QString::number(n - 1));
        QCOMPARE(codes.last(), QStringLiteral("1"));
        op.setOtherUnselected(other);
        QVERIFY(!op.exclude());
        QCOMPARE(list.unselectedCodes.size(), n / 2);
    }
};

QTEST_GUILESS_MAIN(TestOperation)
#include "tst_operation.moc"

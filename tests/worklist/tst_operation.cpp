#include "worklist/operation.h"
#include "worklist/workinglist.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vorn;

namespace {
CodeSet set(const QString &text)
{
    std::optional<CodeSet> s = CodeSet::fromText(text);
    if (!s)
        qFatal("bad code set in test: %s", qPrintable(text));
    return std::move(*s);
}

// Makes the list show the codes of both sets in that order, once each, those of `selected` marked.
void show(WorkingList &list, const CodeSet &unselected, const CodeSet &selected)
{
    auto data = std::make_shared<RowData>();
    data->columns = QStringList{"K_O_D", "INTERPRET", "REL_KOD", "NUM_UR", "PRIM"};
    QSet<QString> shown;
    const auto add = [&](const QString &code) {
        if (!shown.contains(code))
            data->rows.push_back({code, QString(), QString(), 1, QString()});
        shown.insert(code);
    };
    unselected.forEach(add);
    selected.forEach(add);
    list.replaceRows(RowSet(data), selected);
}
} // namespace

class TestOperation : public QObject
{
    Q_OBJECT

private slots:
    // Each case: the working list's sets, the other list's sets, the operation, and the expected result
    // with the sets it leaves for the list (in text form, order included; the list's own sets when it
    // fails).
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
        QTest::newRow("exclude of a code named in both sets") << "('a','b')"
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
        show(list, set(unselected), set(selected));
        const QStringList rowsBefore = list.codes();
        TOperation op(list);
        op.setOtherUnselected(set(otherUnselected));
        op.setOtherSelected(set(otherSelected));
        const QHash<QString, TOperation::Combine> operations{{"replace", &TOperation::replace},
                                                             {"unite", &TOperation::unite},
                                                             {"intersect", &TOperation::intersect},
                                                             {"exclude", &TOperation::exclude}};
        QVERIFY(operations.contains(operation));
        QCOMPARE((op.*operations.value(operation))(), result);
        QCOMPARE((result ? op.unselected() : list.unselectedCodes()).toText(), expectedUnselected);
        QCOMPARE((result ? op.selected() : list.selectedCodes()).toText(), expectedSelected);
        // The list changes only when a command shows the result.
        QCOMPARE(list.codes(), rowsBefore);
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
        show(list, set("('a','b')"), set("('c')"));
        TOperation op(list);
        op.setOtherUnselected(set("('b','c')"));
        QVERIFY(op.intersect());
        QCOMPARE(op.unselected().toText(), QStringLiteral("('b')"));
        QCOMPARE(op.selected().toText(), QStringLiteral("('c')"));
        QString code;
        QVERIFY(!op.takeFirstCode(code));
        QCOMPARE(code, QString());
    }

    // The rebuild from the held rows: a result that is the list as shown leaves it untouched, its current
    // row included; any other result is shown from the first row. A code in both sets is marked.
    void rebuildFromHeldRows_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("unselected");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("codesAfter");
        QTest::addColumn<QStringList>("markedAfter");
        // clang-format off
        QTest::newRow("same rows and marks") << "('b')" << "('c','a')" << false
                                             << QStringList{"a", "b", "c"} << QStringList{"b"};
        QTest::newRow("codes the classifier lacks") << "('b')" << "('a','c','x')" << false
                                                    << QStringList{"a", "b", "c"} << QStringList{"b"};
        QTest::newRow("a union's marked code again") << "('b')" << "('a','b','c')" << false
                                                     << QStringList{"a", "b", "c"} << QStringList{"b"};
        QTest::newRow("a mark taken off") << "" << "('a','b','c')" << true
                                          << QStringList{"a", "b", "c"} << QStringList{};
        QTest::newRow("a row fewer") << "('b')" << "('c')" << true << QStringList{"b", "c"} << QStringList{"b"};
        QTest::newRow("a row read") << "('b')" << "('a','c','d')" << true
                                    << QStringList{"a", "b", "c", "d"} << QStringList{"b"};
        // clang-format on
    }
    void rebuildFromHeldRows()
    {
        QFETCH(QString, selected);
        QFETCH(QString, unselected);
        QFETCH(bool, changed);
        QFETCH(QStringList, codesAfter);
        QFETCH(QStringList, markedAfter);
        WorkingList list;
        show(list, set("('a','b','c')"), set("('b')")); // in code order, as a rebuild shows them
        list.setCurrentRow(2);
        const auto before = list.rows().data();
        QSignalSpy replaced(&list, &WorkingList::rowsReplaced);
        // The classifier holds "d" besides the rows shown.
        const auto read = [&before](const CodeSet &missing) {
            auto data = std::make_shared<RowData>();
            data->columns = before->columns;
            if (missing.contains("d"))
                data->rows.push_back({QStringLiteral("d"), QString(), QString(), 1, QString()});
            return RowSet(data);
        };
        QVERIFY(list.rebuildFromHeldRows(set(selected), set(unselected), read));
        QCOMPARE(list.codes(), codesAfter);
        QCOMPARE(list.selectedCodes().codes(), markedAfter);
        QCOMPARE(replaced.count(), changed ? 1 : 0);
        QCOMPARE(list.rows().data() == before, !changed);
        QCOMPARE(list.currentRow(), changed ? 0 : 2);
    }

    // Large sets: a quadratic algorithm would take minutes here; the result is checked in full.
    void largeSets()
    {
        const int n = 100000;
        WorkingList list;
        CodeSet codesOfList;
        CodeSet other;
        for (int i = 0; i < n; ++i) {
            codesOfList.append(QString::number(i));
            other.append(QString::number(n - 1 - 2 * i)); // the odd codes downwards, then negatives
        }
        show(list, codesOfList, CodeSet());
        TOperation op(list);
        op.setOtherUnselected(other);
        QVERIFY(op.intersect());
        QCOMPARE(op.unselected().size(), n / 2);
        const QStringList codes = op.unselected().codes();
        QCOMPARE(codes.first(), QString::number(n - 1));
        QCOMPARE(codes.last(), QStringLiteral("1"));
        // Shown, the result is all in the other list: excluding it would leave nothing.
        show(list, op.unselected(), op.selected());
        op.setOtherUnselected(other);
        QVERIFY(!op.exclude());
        QCOMPARE(list.count(), n / 2);
    }
};

QTEST_GUILESS_MAIN(TestOperation)
#include "tst_operation.moc"

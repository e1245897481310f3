#include "browse/classifier.h"
#include "worklist/operation.h"
#include "worklist/workinglist.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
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

    // Unite and intersect find their result by the list's rows when the rows are distinct codes in code
    // order. Random lists and other lists, against two references: the sets worked out one code at a time
    // as the combinations are described, and the rows the classifier gives for those sets. Lists out of
    // order or with a code twice take the sets' way, and must come out as the held-rows rebuild shows them.
    void pickedRowsAreTheRebuildOfTheSets()
    {
        QRandomGenerator random(20261214);
        // The classifier: plain codes, codes with letters beyond Latin-1 and beyond the basic plane (which
        // sort differently by UTF-16 units than by code point), and not every code of a list file.
        QStringList universe;
        for (int i = 0; i < 24; ++i)
            universe << QStringLiteral("%1.%2").arg(i / 6).arg(i % 6);
        universe << QStringLiteral("Ж1") << QStringLiteral("Ё2") << QStringLiteral("\uFF21")
                 << QString::fromUcs4(U"\U0001D538") << QStringLiteral("1.");
        std::sort(universe.begin(), universe.end(),
                  [](const QString &a, const QString &b) { return codeOrderLess(a, b); });
        const QStringList strangers{QStringLiteral("9.9"), QStringLiteral("Я"),
                                    QString::fromUcs4(U"\U0001D539")};
        const QStringList columns{"K_O_D", "INTERPRET", "REL_KOD", "NUM_UR", "PRIM"};
        const auto rowOf = [](const QString &code) {
            return QVector<QVariant>{QVariant(code), QVariant(QStringLiteral("name of ") + code),
                                     QVariant(QString()), QVariant(1), QVariant(QString())};
        };
        const auto pickSome = [&random](const QStringList &from, int percent) {
            QStringList some;
            for (const QString &code : from)
                if (int(random.bounded(100)) < percent)
                    some << code;
            return some;
        };
        const auto shuffled = [&random](QStringList codes) {
            for (qsizetype i = codes.size() - 1; i > 0; --i)
                codes.swapItemsAt(i, qsizetype(random.bounded(int(i + 1))));
            return codes;
        };
        const auto setOf = [](const QStringList &codes) {
            CodeSet result;
            for (const QString &code : codes)
                result.append(code);
            return result;
        };
        // The classifier reads the rows it holds of the missing codes, in any order.
        bool readInCodeOrder = true;
        bool readHashed = false;
        const auto read = [&](const CodeSet &missing) {
            auto data = std::make_shared<RowData>();
            data->columns = columns;
            QStringList found;
            for (const QString &code : universe)
                if (missing.contains(code))
                    found << code;
            for (const QString &code : readInCodeOrder ? found : shuffled(found))
                data->rows.push_back(rowOf(code));
            if (readHashed)
                Classifier::hashOrderedCodes(*data);
            return RowSet(data);
        };
        const auto marked = [](const WorkingList &list) {
            QStringList codes;
            for (int r = 0; r < list.count(); ++r)
                if (list.isMarked(r))
                    codes << list.codeAt(r);
            return codes;
        };

        int picked = 0;
        for (int round = 0; round < 600; ++round) {
            const int shape = round % 6; // 0-3 in code order, 4 shuffled, 5 with a code twice
            QStringList rows = pickSome(universe, int(random.bounded(101)));
            if (rows.isEmpty())
                rows << universe.at(int(random.bounded(int(universe.size()))));
            if (shape == 4)
                rows = shuffled(rows);
            if (shape == 5) {
                rows << rows.at(int(random.bounded(int(rows.size()))));
                std::sort(rows.begin(), rows.end(),
                          [](const QString &a, const QString &b) { return codeOrderLess(a, b); });
            }
            std::vector<char> marks;
            for (qsizetype i = 0; i < rows.size(); ++i)
                marks.push_back(random.bounded(3) == 0 ? 1 : 0);
            auto data = std::make_shared<RowData>();
            data->columns = columns;
            for (const QString &code : rows)
                data->rows.push_back(rowOf(code));
            // Half the lists, and half the rows read, carry their codes' hashes as the classifier gives
            // them (rows out of order or with a code twice get none).
            if (round / 6 % 2 == 0)
                Classifier::hashOrderedCodes(*data);
            readHashed = random.bounded(2) == 0;
            const QStringList otherUnselected =
                shuffled(pickSome(universe + strangers, int(random.bounded(101))));
            const QStringList otherSelected =
                round % 3 == 0 ? shuffled(pickSome(universe + strangers, 30)) : QStringList();
            const bool unite = round % 2 == 0;
            const int taken = random.bounded(4) == 0 ? int(random.bounded(3)) : 0;
            readInCodeOrder = random.bounded(2) == 0;

            WorkingList list, reference;
            list.replaceRows(RowSet(data), marks);
            reference.replaceRows(RowSet(data), marks);
            TOperation op(list);
            op.setOtherUnselected(setOf(otherUnselected));
            op.setOtherSelected(setOf(otherSelected));
            QString code;
            for (int i = 0; i < taken; ++i)
                (void)op.takeFirstCode(code);
            const QStringList rest = otherUnselected.mid(std::min<qsizetype>(taken, otherUnselected.size()));

            // The sets as described, one code at a time.
            QStringList listMarked, listUnmarked;
            for (qsizetype i = 0; i < rows.size(); ++i)
                if (!(marks[size_t(i)] ? listMarked : listUnmarked).contains(rows.at(i)))
                    (marks[size_t(i)] ? listMarked : listUnmarked) << rows.at(i);
            QStringList expectedSelected, expectedUnselected;
            bool expectedResult = true;
            if (unite) {
                expectedSelected = listMarked;
                expectedUnselected = listUnmarked;
                for (const QString &c : rest)
                    if (!expectedUnselected.contains(c))
                        expectedUnselected << c;
                for (const QString &c : otherSelected)
                    if (!expectedSelected.contains(c))
                        expectedSelected << c;
            } else {
                for (const QString &c : rest) {
                    if (listMarked.contains(c) && !listUnmarked.contains(c))
                        expectedSelected << c;
                    else if (listUnmarked.contains(c) && !listMarked.contains(c))
                        expectedUnselected << c;
                    else if (listMarked.contains(c)) // a code twice, marked once: the larger set's
                        (listMarked.size() > listUnmarked.size() ? expectedSelected : expectedUnselected)
                            << c;
                }
                expectedResult = !expectedSelected.isEmpty() || !expectedUnselected.isEmpty();
            }
            const QByteArray where =
                QStringLiteral("round %1 (%2)").arg(round).arg(unite ? "unite" : "intersect").toUtf8();
            QVERIFY2((unite ? op.unite() : op.intersect()) == expectedResult, where.constData());
            if (!expectedResult)
                continue;
            // Found by the rows exactly when the rows allow it.
            bool distinctInOrder = true;
            for (qsizetype i = 1; i < rows.size(); ++i)
                distinctInOrder = distinctInOrder && codeOrderLess(rows.at(i - 1), rows.at(i));
            QVERIFY2((op.pick() != nullptr) == distinctInOrder, where.constData());
            picked += op.pick() ? 1 : 0;

            const auto before = list.rows().data();
            const bool shown = op.pick() ? list.applyPick(*op.pick(), read)
                                         : list.rebuildFromHeldRows(op.selected(), op.unselected(), read);
            QVERIFY2(shown, where.constData());
            QCOMPARE(op.selected().codes(), expectedSelected);
            QCOMPARE(op.unselected().codes(), expectedUnselected);
            QVERIFY2(reference.rebuildFromHeldRows(op.selected(), op.unselected(), read), where.constData());
            QCOMPARE(list.codes(), reference.codes());
            QCOMPARE(marked(list), marked(reference));
            // A list shown as it was is left as it was.
            QCOMPARE(list.rows().data() == before, reference.rows().data() == data);
            // The hashes the rows carry are their codes' hashes, and the codes are distinct and in code
            // order. A result by rows keeps them when all of its rows had them.
            const RowData &shownRows = *list.rows().data();
            if (!shownRows.codeHashes.empty()) {
                QCOMPARE(shownRows.codeHashes.size(), shownRows.rows.size());
                for (size_t r = 0; r < shownRows.rows.size(); ++r) {
                    QCOMPARE(shownRows.codeHashes[r], CodeSet::hashOf(list.codeAt(int(r))));
                    if (r > 0)
                        QVERIFY(codeOrderLess(list.codeAt(int(r - 1)), list.codeAt(int(r))));
                }
            }
            if (op.pick() && data->codeHashes.size() == data->rows.size()) {
                const bool readNone = std::none_of(universe.begin(), universe.end(), [&op](const QString &c) {
                    return op.pick()->added.contains(c);
                });
                if (readNone || (readHashed && readInCodeOrder))
                    QVERIFY2(shownRows.codeHashes.size() == shownRows.rows.size(), where.constData());
            }
            if (distinctInOrder) {
                // The rows the classifier gives for the sets: in code order, those of the marked set marked.
                QStringList classifierRows, classifierMarked;
                for (const QString &c : universe)
                    if (expectedSelected.contains(c) || expectedUnselected.contains(c)) {
                        classifierRows << c;
                        if (expectedSelected.contains(c))
                            classifierMarked << c;
                    }
                QCOMPARE(list.codes(), classifierRows);
                QCOMPARE(marked(list), classifierMarked);
            }
        }
        QVERIFY(picked > 200);
    }

    // Deleting keeps the other rows in code order, whatever order the rows were in: rows in code order are
    // known to be so only when a rebuild sorted them or a pass over them looked.
    void keptRowsAreInCodeOrder_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("noteOrder"); // a pass over the rows tells what it found
        QTest::addColumn<bool>("hashed");    // the rows get their codes' hashes as the classifier gives them
        QTest::addColumn<QStringList>("kept");
        // clang-format off
        QTest::newRow("out of order") << QStringList{"c", "a", "d", "b"} << false << false << QStringList{"a", "b", "c"};
        QTest::newRow("out of order, looked at") << QStringList{"c", "a", "d", "b"} << true << false << QStringList{"a", "b", "c"};
        QTest::newRow("in order, looked at") << QStringList{"a", "b", "c", "d"} << true << false << QStringList{"a", "b", "c"};
        QTest::newRow("in order, hashed") << QStringList{"a", "b", "d", "e"} << false << true << QStringList{"a", "b", "e"};
        QTest::newRow("out of order, hashed") << QStringList{"c", "a", "d", "b"} << false << true << QStringList{"a", "b", "c"};
        // clang-format on
    }
    void keptRowsAreInCodeOrder()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, noteOrder);
        QFETCH(bool, hashed);
        QFETCH(QStringList, kept);
        // Rows that carry hashes carry them on; each is the hash of its row's code.
        const auto checkHashes = [](const WorkingList &list, bool carried) {
            const RowData &data = *list.rows().data();
            QCOMPARE(data.codeHashes.size(), carried ? data.rows.size() : size_t(0));
            for (size_t r = 0; r < data.codeHashes.size(); ++r)
                QCOMPARE(data.codeHashes[r], CodeSet::hashOf(list.codeAt(int(r))));
        };
        auto data = std::make_shared<RowData>();
        data->columns = QStringList{"K_O_D", "INTERPRET", "REL_KOD", "NUM_UR", "PRIM"};
        std::vector<char> marks;
        for (const QString &code : rows) {
            data->rows.push_back({code, QString(), QString(), 1, QString()});
            marks.push_back(code == QLatin1String("d") ? 1 : 0);
        }
        if (hashed)
            Classifier::hashOrderedCodes(*data);
        const bool carried = !data->codeHashes.empty();
        WorkingList list;
        list.replaceRows(RowSet(data), marks);
        if (noteOrder) {
            bool ordered = true;
            for (qsizetype i = 1; i < rows.size(); ++i)
                ordered = ordered && !codeOrderLess(rows.at(i), rows.at(i - 1));
            list.noteCodeOrder(list.rows().data(), ordered);
        }
        list.keepRows(false);
        QCOMPARE(list.codes(), kept);
        checkHashes(list, carried);
        // A list the deletion left is in code order: deleting again keeps it so.
        list.setMarked(0, true);
        list.keepRows(false);
        QCOMPARE(list.codes(), kept.mid(1));
        checkHashes(list, carried);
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

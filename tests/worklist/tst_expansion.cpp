/*
 * Tests the command that finds every code below the current one in the classifier by the parent
 * link, and then marks them, unmarks them or makes them the whole working list. It also tests the
 * classifier read that command relies on. Each test builds a Fixture: a classifier made from rows
 * of text, and a Workspace whose hooks are counted and whose feedback is recorded. It then shows a
 * list, moves to the current code, runs DescendantExpansion and checks four things: the codes and
 * marks that result, the current row, the messages the scripted interaction took, and the hook
 * counts and feedback left behind. The cases cover codes that do not nest by prefix, broken parent
 * links, database failures and a subtree of 100,000 codes.
 */
#include "data/interaction.h"
#include "data/settingsstore.h"
#include "fixture.h"
#include "prefixrule.h"
#include "scriptedinteraction.h"
#include "verifyok.h"
#include "worklist/expansion.h"
#include "workspace/workspace.h"

#include <QTest>

#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {

// Codes of 11 characters, "NNN NNNNNNN", six levels. 099 9999991 is a child of the level-5 code by its
// parent link only; 0105 000000 shares three characters with 010 but not four; "5_% 0000000" has
// characters that are wildcards of a pattern.
QStringList expansionRows()
{
    // Each row gives a code, its name, its parent code and its level, joined by '|'. A level-1
    // code has an empty parent field.
    return {
        "010 0000000|Раздел 1||1|",
        "010 0100000|Группа 1.1|010 0000000|2|",
        "010 0110000|Подгруппа 1.1.1|010 0100000|3|",
        "010 0111000|Вид 1|010 0110000|4|",
        "010 0111100|Подвид 1|010 0111000|5|",
        "010 0111101|Позиция 1|010 0111100|6|",
        "010 0111102|Позиция 2|010 0111100|6|",
        "010 0112000|Вид 2|010 0110000|4|",
        "010 0120000|Подгруппа 1.1.2|010 0100000|3|",
        "010 0200000|Группа 1.2|010 0000000|2|",
        "020 0000000|Раздел 2||1|",
        "0105 000000|Группа с похожим кодом|020 0000000|2|",
        "099 9999991|Позиция вне префикса|010 0111100|6|",
        "030 0000000|Раздел 3 без подразделов||1|",
        "5_% 0000000|Раздел со знаками шаблона||1|",
        "5_% 0100000|Группа знаков|5_% 0000000|2|",
        "5ab 0000000|Раздел, похожий на шаблон||1|",
    };
}

// Records what a long operation shows: the wait texts, the progress values and the cursor depth.
class RecordingFeedback : public Feedback
{
public:
    // depth rises on each push and falls on each pop, so 0 after a command means the cursor was
    // given back. maxDepth keeps the deepest nesting seen, so 1 means exactly one cursor was
    // pushed.
    int depth = 0;
    int maxDepth = 0;
    // This is the text in place before any command; a command that restores feedback must leave
    // this value here.
    QString text = QStringLiteral("шт");
    // Every text set is kept in order, so the command's own wait text can be checked after it has
    // been replaced again.
    QStringList texts;
    QList<int> progress;
    // This holds the last percent set; 0 after a command means the progress bar was reset.
    int lastProgress = 0;

    // The pre-increment happens first, so a single push gives depth 1 and maxDepth 1.
    void pushBusyCursor() override { maxDepth = std::max(maxDepth, ++depth); }
    void popBusyCursor() override { --depth; }
    QString waitText() const override { return text; }
    // The current text is replaced and the new text is also logged, so both the final text and the
    // history can be checked.
    void setWaitText(const QString &t) override
    {
        text = t;
        texts << t;
    }
    void setProgress(int percent) override
    {
        progress << percent;
        lastProgress = percent;
    }
};

// A workspace on a fixture classifier with the hooks counted, as the main window would hold it.
struct Fixture
{
    // The hooks capture this, so a Fixture must stay where it was built. Every test creates one on
    // the stack and never copies it.
    explicit Fixture(const QStringList &rows = expansionRows())
        : env(rows), store(SettingsStore::fromEnvironment()), ws(ui, store, env.configDir())
    {
        // The classifier is opened read-only. withoutParentIndex opens a second, read-write
        // connection of its own to change the file.
        ws.classifierDb.open(env.classifierFile(), Database::Mode::ReadOnly);
        ws.classifier = std::make_unique<Classifier>(ws.classifierDb, env.classifierKey);
        // maxLevel is read from the classifier's rows. The expansion gets it through ws and gives
        // LastLevel for a code on that level.
        ws.maxLevel = ws.classifier->readMaxLevel();
        ws.feedback = &feedback;
        // Each undo snapshot records how many rows the list had at that moment. modes compares
        // this with the count before the run to prove the snapshot came before the change.
        ws.hooks.saveUndo = [this]() {
            ++snapshots;
            snapshotRows = list().count();
        };
        ws.hooks.rollback = [this]() { ++rollbacks; };
        ws.hooks.listReplaced = [this]() { ++listReplaced; };
        ws.hooks.currentMoved = [this]() { ++currentMoved; };
    }
    WorkingList &list() { return ws.list; }
    // The list of these codes, marked where the code begins with "*".
    void showList(const QStringList &codes)
    {
        // The '*' prefixes are stripped first, so the classifier is asked for plain codes.
        CodeSet all;
        for (const QString &c : codes)
            all.append(c.startsWith('*') ? c.mid(1) : c);
        // The list is built from whatever rows rowsOf returns for the codes, in the order it
        // returns them.
        list().replaceRows(ws.classifier->rowsOf({}, all));
        // Marks are set by looking up each code's row after the rows are in place.
        for (const QString &c : codes)
            if (c.startsWith('*'))
                list().setMarked(this->codes().indexOf(c.mid(1)), true);
        // The code sets are captured after marking, so the selected and unselected sets describe
        // the marks shown. noLevelBelow relies on this.
        list().captureCodeSets();
    }
    // Returns the codes in row order, which is the order the tests compare against.
    QStringList codes()
    {
        QStringList out;
        for (int r = 0; r < list().count(); ++r)
            out << list().codeAt(r);
        return out;
    }
    QStringList marked()
    {
        QStringList out;
        for (int r = 0; r < list().count(); ++r)
            if (list().isMarked(r))
                out << list().codeAt(r);
        return out;
    }

    // The declaration order is the construction order: env, ui and store must exist before ws,
    // which is built from them.
    Environment env;
    ScriptedInteraction ui;
    SettingsStore store;
    Workspace ws;
    RecordingFeedback feedback;
    int snapshots = 0;
    // -1 means no snapshot has been taken.
    int snapshotRows = -1;
    int rollbacks = 0;
    int listReplaced = 0;
    int currentMoved = 0;
};

} // namespace

// Each slot with a _data partner runs once per row of that table on a fresh Fixture. Results and
// modes are held as int in the tables and cast back.
class TestExpansion : public QObject
{
    Q_OBJECT

private slots:
    // The expected rows start with the code itself, followed by the codes below it in code order.
    void subtreeRows_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("rows");
        // clang-format off
        QTest::newRow("level 1: every level below")
            << "010 0000000"
            << QStringList{"010 0000000", "010 0100000", "010 0110000", "010 0111000", "010 0111100",
                           "010 0111101", "010 0111102", "010 0112000", "010 0120000", "010 0200000", "099 9999991"};
        // "099 9999991" is expected under every ancestor of its parent, even though its code
        // starts with none of theirs.
        QTest::newRow("level 3")
            << "010 0110000"
            << QStringList{"010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102", "010 0112000",
                           "099 9999991"};
        QTest::newRow("level 5: itself and its children")
            << "010 0111100" << QStringList{"010 0111100", "010 0111101", "010 0111102", "099 9999991"};
        // "0105 000000" hangs under 020 by its parent link. It is expected here and not under 010,
        // even though its code starts with "010".
        QTest::newRow("not the codes that share its start") << "020 0000000"
                                                            << QStringList{"020 0000000", "0105 000000"};
        QTest::newRow("nothing below") << "030 0000000" << QStringList{"030 0000000"};
        // '_' and '%' are SQL LIKE wildcards. "5ab 0000000" would match them as a pattern, but it
        // must not appear.
        QTest::newRow("wildcard characters are plain") << "5_% 0000000"
                                                       << QStringList{"5_% 0000000", "5_% 0100000"};
        // An unknown code gives an empty result, not an error.
        QTest::newRow("no such code") << "040 0000000" << QStringList{};
        // clang-format on
    }
    // One statement reads the code and the codes below it by the parent link, wherever their codes start.
    void subtreeRows()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, rows);
        Fixture f;
        // The statement count is sampled before and after the read, so a walk that queried once
        // per level would show a difference greater than 1.
        const int before = f.ws.classifierDb.statementCount();
        const vorn::Result<RowSet> set = f.ws.classifier->subtree(code, f.ws.maxLevel);
        QCOMPARE(f.ws.classifierDb.statementCount() - before, 1);
        VORN_VERIFY_OK(set);
        QCOMPARE(prefixrule::codesOf(set.value()), rows);
        // The columns must match the top-level read, so subtree rows can be placed in the same
        // working list.
        QCOMPARE(set.value().columns(), f.ws.classifier->topLevel().columns());
    }

    // A classifier database made without the index on the parent link gives the same rows, only slower.
    void withoutParentIndex()
    {
        // Under "01.11.1" there are 11 codes, as deepClassifier_data lists them. That is the count
        // checked after the index is dropped.
        Fixture f(deepClassifierRows());
        const vorn::Result<RowSet> indexed = f.ws.classifier->subtree("01.11.1", f.ws.maxLevel);
        VORN_VERIFY_OK(indexed);
        {
            // The block ends the read-write connection before the classifier reads again.
            Database rw;
            rw.open(f.env.classifierFile(), Database::Mode::ReadWrite);
            QCOMPARE(rw.exec(QStringLiteral("DROP INDEX \"OKVED_REL_KOD\"")), 0);
            QVERIFY(rw.query(QStringLiteral("SELECT name FROM pragma_index_list('OKVED') WHERE name LIKE "
                                            "'%REL_KOD'"))
                        .isEmpty());
        }
        const vorn::Result<RowSet> scanned = f.ws.classifier->subtree("01.11.1", f.ws.maxLevel);
        VORN_VERIFY_OK(scanned);
        QCOMPARE(prefixrule::codesOf(scanned.value()), prefixrule::codesOf(indexed.value()));
        QCOMPARE(scanned.value().recordCount(), 11);
    }

    // A classifier whose deep codes do not begin with their parent's: the codes below come by the parent
    // link, and each command acts on all of them.
    void deepClassifier_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("below"); // the code and all below it; empty on the last level
        QTest::addColumn<int>("result");
        // Done marks a case where codes exist below; the other results are set row by row.
        const int done = int(DescendantExpansion::Result::Done);
        // clang-format off
        QTest::newRow("level 1")
            << "A"
            << QStringList{"A", "01", "01.1", "01.11", "01.11.1", "01.11.11", "01.11.11.110", "01.11.11.111",
                           "01.11.11.112", "01.11.11.120", "01.11.12", "01.11.12.100", "01.11.12.110", "01.11.12.111",
                           "01.11.12.119", "01.11.2", "01.2", "02"}
            << done;
        QTest::newRow("level 5, levels 6 to 9 below")
            << "01.11.1"
            << QStringList{"01.11.1", "01.11.11", "01.11.11.110", "01.11.11.111", "01.11.11.112", "01.11.11.120",
                           "01.11.12", "01.11.12.100", "01.11.12.110", "01.11.12.111", "01.11.12.119"}
            << done;
        QTest::newRow("level 7 with children")
            << "01.11.11.110" << QStringList{"01.11.11.110", "01.11.11.111", "01.11.11.112"} << done;
        // A level-7 code with no children gives NothingBelow. A code on the last level gives
        // LastLevel, and its below list stays empty because it is never used.
        QTest::newRow("level 7, nothing below")
            << "01.11.11.120" << QStringList{"01.11.11.120"} << int(DescendantExpansion::Result::NothingBelow);
        QTest::newRow("last level")
            << "01.11.12.111" << QStringList{} << int(DescendantExpansion::Result::LastLevel);
        // clang-format on
    }
    void deepClassifier()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, below);
        QFETCH(int, result);
        // Each mode gets a fresh Fixture because the command changes the list.
        for (const ExpansionMode mode : {ExpansionMode::Mark, ExpansionMode::Unmark, ExpansionMode::List}) {
            Fixture f(deepClassifierRows());
            QCOMPARE(f.ws.maxLevel, 9);
            // The current code marked, beside a marked code of another branch.
            f.showList({"*" + current, "*C"});
            QVERIFY(f.list().locate(current, false));
            QCOMPARE(int(DescendantExpansion(f.ws).run(mode)), result);
            QStringList codes{current, "C"};
            QStringList marked = codes;
            // Any result other than Done beeps and shows one info line, and leaves the codes and
            // marks as they were.
            if (DescendantExpansion::Result(result) != DescendantExpansion::Result::Done) {
                QCOMPARE(f.ui.take(), (QStringList{"beep", "info: Ниже уровней нет"}));
            } else if (mode == ExpansionMode::Mark) {
                // Mark adds the subtree to the list. The whole list is expected sorted with "C"
                // and everything marked.
                codes = below + QStringList{"C"};
                std::sort(codes.begin(), codes.end());
                marked = codes;
            } else if (mode == ExpansionMode::Unmark) {
                // Unmark keeps the codes but clears the marks of the subtree, which includes the
                // current code.
                marked = QStringList{"C"};
            } else {
                codes = below; // the code first, then code order
                marked.clear();
            }
            QCOMPARE(f.codes(), codes);
            QCOMPARE(f.marked(), marked);
            // Only the list mode moves the current row, to the first code. The other modes keep
            // the current code.
            QCOMPARE(f.list().currentCode(), mode == ExpansionMode::List ? codes.first() : current);
        }
    }

    // Parent links that form a cycle: the walk ends, the command says so, the list stays as it was.
    void brokenHierarchy_data()
    {
        QTest::addColumn<QString>("current");
        // clang-format off
        QTest::newRow("level 1 in a cycle") << "A";
        QTest::newRow("level 2 in a cycle") << "A.1";
        // "E" names itself as its parent, a cycle of length one.
        QTest::newRow("its own parent") << "E";
        // clang-format on
    }
    void brokenHierarchy()
    {
        QFETCH(QString, current);
        // Each mode must stop on the cycle and leave the list, the marks, the current code and the
        // feedback as they were. The rollback hook stays at 0 because no change was started.
        for (const ExpansionMode mode : {ExpansionMode::Mark, ExpansionMode::Unmark, ExpansionMode::List}) {
            Fixture f(brokenClassifierRows());
            f.showList({current, "*D"});
            QVERIFY(f.list().locate(current, false));
            const QStringList codes = f.codes();
            QCOMPARE(DescendantExpansion(f.ws).run(mode), DescendantExpansion::Result::BrokenHierarchy);
            QCOMPARE(f.ui.take(),
                     QStringList{"error: Операция не выполнена: в классификаторе нарушена иерархия кодов"});
            QCOMPARE(f.codes(), codes);
            QCOMPARE(f.marked(), QStringList{"D"});
            QCOMPARE(f.list().currentCode(), current);
            QCOMPARE(f.feedback.depth, 0);
            QCOMPARE(f.feedback.text, QStringLiteral("шт"));
            QCOMPARE(f.rollbacks, 0);
        }
        // A condition that no row meets does not hide the damage; the sound branch reads as it is.
        Fixture f(brokenClassifierRows());
        // An extra condition and argument are passed that match no row. The cycle must still be
        // reported, not hidden behind an empty result.
        const vorn::Result<RowSet> filtered =
            f.ws.classifier->subtree(current, f.ws.maxLevel, QStringLiteral("INTERPRET = ?"), {"нет такого"});
        QVERIFY(!filtered.ok());
        QCOMPARE(filtered.error(), Classifier::kBrokenHierarchy);
        // A branch outside the cycle in the same classifier still reads normally.
        const vorn::Result<RowSet> sound = f.ws.classifier->subtree("D", f.ws.maxLevel);
        VORN_VERIFY_OK(sound);
        QCOMPARE(prefixrule::codesOf(sound.value()), (QStringList{"D", "D.1"}));
    }

    // On the demo classifier, whose codes nest by prefix, the walk finds exactly the codes the prefix
    // rule found, for every code of every level that has levels below it; so does the list command.
    void demoAsThePrefixRule_data()
    {
        QTest::addColumn<int>("level");
        for (int level = 1; level <= 5; ++level)
            QTest::addRow("level %d", level) << level;
    }
    void demoAsThePrefixRule()
    {
        QFETCH(int, level);
        Database db;
        // VORN_DEMO_DB is the path of the demo database given to the build.
        db.open(QStringLiteral(VORN_DEMO_DB), Database::Mode::ReadOnly);
        Classifier demo(db, QStringLiteral("OKVED"));
        const int maxLevel = demo.readMaxLevel();
        QCOMPARE(maxLevel, 6);
        // These are the codes of one level in code order. More than 20 of them keeps the
        // comparison from passing on a near-empty level.
        const QStringList codes = prefixrule::codesOf(
            db.query(QStringLiteral("SELECT K_O_D FROM OKVED WHERE NUM_UR = ? ORDER BY K_O_D"), {level}));
        QVERIFY(codes.size() > 20);
        int withCodesBelow = 0;
        for (const QString &code : codes) {
            // The prefix rule's result is the reference, and the walk must match it code for code,
            // order included.
            const QStringList before = prefixrule::expansionCodes(demo, code, level);
            const vorn::Result<RowSet> walked = demo.subtree(code, maxLevel);
            VORN_VERIFY_OK(walked);
            const QStringList now = prefixrule::codesOf(walked.value());
            if (now != before)
                QFAIL(qPrintable(QStringLiteral("%1: %2 rows by the prefix rule, %3 by the walk")
                                     .arg(code)
                                     .arg(before.size())
                                     .arg(now.size())));
            // This counts codes that have something below them. The final check ensures real
            // subtrees were compared, not only leaves.
            withCodesBelow += before.size() > 1 ? 1 : 0;
        }
        QVERIFY(withCodesBelow > 20);

        // The list command on the demo itself, code by code.
        Fixture f(QStringList{});
        // The classifier is dropped before its database closes, since it was built on that
        // database. A new one is then made on the demo file.
        f.ws.classifier.reset();
        f.ws.classifierDb.close();
        f.ws.classifierDb.open(QStringLiteral(VORN_DEMO_DB), Database::Mode::ReadOnly);
        f.ws.classifier = std::make_unique<Classifier>(f.ws.classifierDb, QStringLiteral("OKVED"));
        // maxLevel is set by hand because the Fixture's constructor read it from the fixture rows.
        f.ws.maxLevel = maxLevel;
        for (const QString &code : codes) {
            f.showList({code});
            const QStringList before = prefixrule::expansionCodes(demo, code, level);
            const DescendantExpansion::Result result = DescendantExpansion(f.ws).run(ExpansionMode::List);
            (void)f.ui.take(); // "Ниже уровней нет" for a code without codes below, checked by the rows
            // Done must come exactly when the prefix rule finds more than the code itself.
            // Otherwise the command ends with nothing below.
            if (f.codes() != before || (result == DescendantExpansion::Result::Done) != (before.size() > 1))
                QFAIL(qPrintable(code + QStringLiteral(": the list command differs from the prefix rule")));
        }
    }

    void modes_data()
    {
        QTest::addColumn<QStringList>("list"); // "*" marks a code
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        const int mark = int(ExpansionMode::Mark), unmark = int(ExpansionMode::Unmark),
                  list = int(ExpansionMode::List);
        // clang-format off
        QTest::newRow("mark: descendants in the list unmarked become marked")
            << QStringList{"010 0110000", "010 0111101", "*020 0000000"} << "010 0110000" << mark
            << QStringList{"010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102", "010 0112000",
                           "020 0000000", "099 9999991"}
            << QStringList{"010 0110000", "010 0111000", "010 0111100", "010 0111101", "010 0111102", "010 0112000",
                           "020 0000000", "099 9999991"};
        // The marked descendant "010 0111101" stays in the list but loses its mark. "020 0000000"
        // lies outside the subtree and stays marked.
        QTest::newRow("unmark: marked descendants stay, unmarked")
            << QStringList{"*010 0110000", "*010 0111101", "*020 0000000"} << "010 0110000" << unmark
            << QStringList{"010 0110000", "010 0111101", "020 0000000"} << QStringList{"020 0000000"};
        // Unmark with no descendants in the list still ends Done and only clears the current
        // code's mark.
        QTest::newRow("unmark: no descendant in the list")
            << QStringList{"010 0110000", "*020 0000000", "030 0000000"} << "010 0110000" << unmark
            << QStringList{"010 0110000", "020 0000000", "030 0000000"} << QStringList{"020 0000000"};
        // The list mode drops "020 0000000" and every mark, showing the subtree only.
        QTest::newRow("list: the subtree in code order, nothing marked")
            << QStringList{"*010 0111100", "020 0000000"} << "010 0111100" << list
            << QStringList{"010 0111100", "010 0111101", "010 0111102", "099 9999991"} << QStringList{};
        // clang-format on
    }
    void modes()
    {
        QFETCH(QStringList, list);
        QFETCH(QString, current);
        QFETCH(int, mode);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        Fixture f;
        f.showList(list);
        QVERIFY(f.list().locate(current, false));
        const int rowsBefore = f.list().count();
        // Every case here ends Done. The checks after this point cover the single snapshot, the
        // single list replacement and that no message was shown.
        QCOMPARE(DescendantExpansion(f.ws).run(ExpansionMode(mode)), DescendantExpansion::Result::Done);
        QCOMPARE(f.codes(), codes);
        QCOMPARE(f.marked(), marked);
        QCOMPARE(f.list().markedCount(), marked.size());
        QCOMPARE(f.snapshots, 1);
        QCOMPARE(f.snapshotRows, rowsBefore); // taken of the list before the change
        QCOMPARE(f.listReplaced, 1);
        QVERIFY(f.ui.shown.isEmpty());
        if (ExpansionMode(mode) == ExpansionMode::List) {
            // After the list mode, the current row is 0 and every code is in the unselected set.
            QCOMPARE(f.list().currentRow(), 0);
            QVERIFY(f.list().selectedCodes().isEmpty());
            QCOMPARE(f.list().unselectedCodes().codes(), codes);
        } else {
            // Mark and unmark keep the current code, and the selected set matches the marks shown.
            QCOMPARE(f.list().currentCode(), current); // the position is kept
            QCOMPARE(f.list().selectedCodes().size(), marked.size());
        }
    }

    void noLevelBelow_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("snapshots");
        const int last = int(DescendantExpansion::Result::LastLevel);
        const int nothing = int(DescendantExpansion::Result::NothingBelow);
        // clang-format off
        QTest::newRow("last level, mark") << "010 0111101" << int(ExpansionMode::Mark) << last << 0;
        QTest::newRow("last level, list") << "010 0111101" << int(ExpansionMode::List) << last << 0;
        // Nothing below costs one snapshot because it is found only after reading. The last level
        // is known from maxLevel alone, so no snapshot is taken.
        QTest::newRow("nothing below, mark") << "030 0000000" << int(ExpansionMode::Mark) << nothing << 1;
        QTest::newRow("nothing below, list") << "030 0000000" << int(ExpansionMode::List) << nothing << 1;
        // clang-format on
    }
    void noLevelBelow()
    {
        QFETCH(QString, current);
        QFETCH(int, mode);
        QFETCH(int, result);
        QFETCH(int, snapshots);
        Fixture f;
        // The marked neighbours check that a command which stops early leaves other marks alone.
        f.showList({"*020 0000000", current, "*5ab 0000000"});
        QVERIFY(f.list().locate(current, false));
        const QStringList codes = f.codes();
        QCOMPARE(int(DescendantExpansion(f.ws).run(ExpansionMode(mode))), result);
        QCOMPARE(f.ui.take(), (QStringList{"beep", "info: Ниже уровней нет"}));
        QCOMPARE(f.snapshots, snapshots);
        QCOMPARE(f.codes(), codes);
        QCOMPARE(f.marked(), (QStringList{"020 0000000", "5ab 0000000"}));
        QCOMPARE(f.list().currentCode(), current);
        // The sets still describe the marks shown, so that a level change keeps them.
        QCOMPARE(f.list().selectedCodes().codes(), (QStringList{"020 0000000", "5ab 0000000"}));
    }

    // The wait text, the cursor and the progress bar come back whichever way the command ends.
    void feedbackRestored_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("mode");
        // Judging by the row names, 0 makes the subtree read fail and 1 lets it pass but makes the
        // list rebuild fail, which is reported as Refused.
        QTest::addColumn<int>("failAfter"); // -1: no failure
        QTest::addColumn<int>("result");
        // clang-format off
        QTest::newRow("mark done") << "010 0000000" << int(ExpansionMode::Mark) << -1
                                   << int(DescendantExpansion::Result::Done);
        QTest::newRow("list done") << "010 0000000" << int(ExpansionMode::List) << -1
                                   << int(DescendantExpansion::Result::Done);
        QTest::newRow("nothing below") << "030 0000000" << int(ExpansionMode::Mark) << -1
                                       << int(DescendantExpansion::Result::NothingBelow);
        QTest::newRow("subtree fails") << "010 0000000" << int(ExpansionMode::Mark) << 0
                                       << int(DescendantExpansion::Result::Failed);
        QTest::newRow("rebuild refused") << "010 0000000" << int(ExpansionMode::Mark) << 1
                                         << int(DescendantExpansion::Result::Refused);
        // clang-format on
    }
    void feedbackRestored()
    {
        QFETCH(QString, current);
        QFETCH(int, mode);
        QFETCH(int, failAfter);
        QFETCH(int, result);
        Fixture f;
        f.showList({"010 0000000", "*020 0000000", "030 0000000"});
        QVERIFY(f.list().locate(current, false));
        const QStringList codes = f.codes();
        // Injection is switched off again after the run, so the checks that read the list do not
        // hit the database failure.
        f.ws.classifierDb.setFailureInjection(failAfter);
        QCOMPARE(int(DescendantExpansion(f.ws).run(ExpansionMode(mode))), result);
        f.ws.classifierDb.setFailureInjection(-1);
        // The first text set is the command's wait text. The text, the cursor and the progress
        // must all be back once the command returns.
        QCOMPARE(f.feedback.texts.value(0), QStringLiteral("Формируется список. Ждите..."));
        QCOMPARE(f.feedback.text, QStringLiteral("шт"));
        QCOMPARE(f.feedback.depth, 0);
        QCOMPARE(f.feedback.maxDepth, 1);
        QCOMPARE(f.feedback.lastProgress, 0);
        // Only a finished mark run is required to have reached 100 percent before the reset.
        if (DescendantExpansion::Result(result) == DescendantExpansion::Result::Done &&
            ExpansionMode(mode) == ExpansionMode::Mark)
            QVERIFY(f.feedback.progress.contains(100));
        // A failed read leaves the list as it was, writes the error to the log and moves the
        // current row back once through its hook.
        if (DescendantExpansion::Result(result) == DescendantExpansion::Result::Failed) {
            QCOMPARE(f.codes(), codes);
            QCOMPARE(f.list().currentCode(), current);
            QVERIFY(readFile(f.env.errorLog()).contains("Отказ базы данных"));
            QCOMPARE(f.ui.take(),
                     QStringList{"error: Операция не выполнена: ошибка базы данных.\nПодробности "
                                 "записаны в журнал ошибок."});
            QCOMPARE(f.currentMoved, 1);
        }
        // A refused rebuild shows its message and calls the rollback hook once, undoing the
        // snapshot taken before the change.
        if (DescendantExpansion::Result(result) == DescendantExpansion::Result::Refused) {
            QCOMPARE(f.ui.take(), (QStringList{"error: Операции с таким большим списком невозможны..."}));
            QCOMPARE(f.rollbacks, 1);
        }
    }

    // A subtree of 100,000 codes: read in one statement, the list rebuilt in one, every code marked.
    void markHundredThousand()
    {
        // Both level-1 codes come first. The loop then adds children "900 0000001" to "900
        // 0100000", with the number padded to 7 digits.
        QStringList rows{"900 0000000|Большой раздел||1|", "910 0000000|Другой раздел||1|"};
        rows.reserve(100002);
        for (int i = 1; i <= 100000; ++i)
            rows << QStringLiteral("900 %1|Позиция|900 0000000|2|").arg(i, 7, 10, QLatin1Char('0'));
        Fixture f(rows);
        f.showList({"900 0000000", "*910 0000000"});
        QVERIFY(f.list().locate("900 0000000", false));
        const int statements = f.ws.classifierDb.statementCount();
        QCOMPARE(DescendantExpansion(f.ws).run(ExpansionMode::Mark), DescendantExpansion::Result::Done);
        // Two statements are expected: one for the subtree and one for the rebuild, whatever the
        // subtree's size.
        QCOMPARE(f.ws.classifierDb.statementCount() - statements, 2);
        // 100002 is the 100,000 children plus "900 0000000" and the marked "910 0000000".
        QCOMPARE(f.list().count(), 100002);
        QCOMPARE(f.list().markedCount(), 100002);
        QCOMPARE(f.list().selectedCodes().size(), 100002);
        QVERIFY(f.list().unselectedCodes().isEmpty());
        QCOMPARE(f.list().currentCode(), QStringLiteral("900 0000000"));
        QCOMPARE(f.rollbacks, 0);
        // The progress bar moved through the walk and was given back.
        QVERIFY(f.feedback.progress.size() > 50);
        QCOMPARE(f.feedback.lastProgress, 0);
    }

    void emptyListDoesNothing()
    {
        Fixture f;
        // With no rows there is no current row, so the command returns before taking a snapshot or
        // showing anything.
        f.list().replaceRows(RowSet());
        QCOMPARE(DescendantExpansion(f.ws).run(ExpansionMode::Mark),
                 DescendantExpansion::Result::NoCurrentRow);
        QCOMPARE(f.snapshots, 0);
        QVERIFY(f.ui.shown.isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestExpansion)
#include "tst_expansion.moc"

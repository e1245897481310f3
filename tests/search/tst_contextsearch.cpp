/*
 * Tests the context search window over a workspace built from searchClassifierRows(). Each test
 * marks rows and captures the list's code sets where needed, builds a ContextSearch on the shared
 * workspace and calls open() first, since opening resets the checked regions. It then sets regions
 * and the union method, and calls statement(), search(), executeCombine() or saveFound(). The
 * workspace gathers user messages in ui, counts statements on classifierDb and can inject a
 * failure there, and reports undo snapshots, list refreshes and saves through its hooks.
 */
#include "search/contextsearch.h"
#include "searchfixture.h"
#include "searchworkspace.h"

#include <QTest>

using namespace vorn;
using namespace vorn::test;

// Each private slot builds its own SearchWorkspace, so no test sees another's marks, results or
// injected failures.
class TestContextSearch : public QObject
{
    Q_OBJECT

    // Marks the rows of `codes` and takes the two sets from the list, as opening the window does.
    static void markAndCapture(SearchWorkspace &s, const QStringList &codes)
    {
        for (const QString &c : codes)
            s.ws.list.setMarked(s.codes().indexOf(c), true);
        // The capture comes after the marks so the code sets split the list by them; the "in the
        // list" rows then search only the unmarked codes.
        s.ws.list.captureCodeSets();
    }

private slots:
    // The four forms of the statement, and what each finds.
    void statements_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("unionMethod");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("found");
        // Each condition binds the text as a parameter with a backslash escape, so quotes in the
        // text cannot break the statement, and "%" or "_" typed by the user each find one code in
        // emptyAndOddTexts.
        const QString like = " LIKE ? ESCAPE '\\'";
        const QString head = "SELECT DISTINCT K_O_D\n FROM \"REVO_VI\"\n WHERE\n";
        // clang-format off
        QTest::newRow("whole classifier, names")
            << true << true << false << true << head + " INTERPRET" + like + "\n ORDER BY K_O_D"
            << QStringList{"010 0000000", "010 1100000", "010 1110000", "010 1111000",
                           "010 1120000", "020 0000000", "020 1200000"};
        // With unionMethod false the two LIKE conditions are joined by "and", so a code must hold
        // the word in both its name and its note; only one code does.
        QTest::newRow("whole classifier, names and note, intersection")
            << true << true << true << false
            << head + " INTERPRET" + like + "\n and\n PRIM" + like + "\n ORDER BY K_O_D"
            << QStringList{"010 1100000"};
        QTest::newRow("whole classifier, names or note")
            << true << true << true << true
            << head + " INTERPRET" + like + "\n or\n PRIM" + like + "\n ORDER BY K_O_D"
            << QStringList{"010 0000000", "010 1100000", "010 1110000", "010 1111000", "010 1112000",
                           "010 1120000", "020 0000000", "020 1100000", "020 1200000"};
        // In the list: the unmarked codes of the top level, 010 0000000 being marked.
        QTest::newRow("in the list, names")
            << false << true << false << true
            << head + " (\n INTERPRET" + like +
                   "\n) and\n K_O_D IN (SELECT value FROM json_each(?))\n ORDER BY K_O_D"
            << QStringList{"020 0000000"};
        // With the list in scope the region condition is wrapped in parentheses and ANDed with a
        // second parameter, the unselected codes as a JSON array, so a union of regions cannot
        // escape the list.
        QTest::newRow("in the list, note")
            << false << false << true << true
            << head + " (\n PRIM" + like +
                   "\n) and\n K_O_D IN (SELECT value FROM json_each(?))\n ORDER BY K_O_D"
            << QStringList{};
        // clang-format on
    }
    // The statement is checked as text first, then search() runs it; both must agree on what is
    // found.
    void statements()
    {
        QFETCH(bool, whole);
        QFETCH(bool, names);
        QFETCH(bool, note);
        QFETCH(bool, unionMethod);
        QFETCH(QString, sql);
        QFETCH(QStringList, found);
        SearchWorkspace s(searchClassifierRows());
        markAndCapture(s, {"010 0000000"});
        ContextSearch cs(s.ws);
        cs.open(whole);
        // Note is checked before GroupNames is toggled off: when only one region is checked it
        // stays checked, so the other order would leave GroupNames on.
        if (note)
            cs.toggleRegion(ContextSearch::Note);
        if (!names)
            cs.toggleRegion(ContextSearch::GroupNames);
        cs.setUnionMethod(unionMethod);
        // statement() only builds the SQL; the first parameter is the text wrapped in "%" for a
        // substring match.
        const ContextSearch::Statement st = cs.statement("трактор");
        QCOMPARE(st.sql, sql);
        QCOMPARE(st.params.first().toString(), QStringLiteral("%трактор%"));
        // The blanks around the word are trimmed: the codes found equal those expected for
        // "трактор".
        const auto result = cs.search("  трактор ");
        QCOMPARE(cs.found(), found);
        QCOMPARE(result, found.isEmpty() ? ContextSearch::SearchResult::NothingFound
                                         : ContextSearch::SearchResult::Found);
        // take() returns and clears the collected messages; the "nothing found" info is the only
        // message, and only when the list is empty.
        QCOMPARE(s.ui.take(), found.isEmpty()
                                  ? QStringList{"info: Нет кодов, соответствующих заданным условиям поиска"}
                                  : QStringList{});
        // Execute is enabled exactly when the last search found something.
        QCOMPARE(cs.executeEnabled(), !found.isEmpty());
    }

    void regionRules()
    {
        SearchWorkspace s(searchClassifierRows());
        ContextSearch cs(s.ws);
        cs.open(true);
        // open(true) leaves GroupNames as the only checked region.
        QCOMPARE(cs.countCheckedRegions(), 1);
        // The last checked region stays checked.
        cs.toggleRegion(ContextSearch::GroupNames);
        QVERIFY(cs.isChecked(ContextSearch::GroupNames));
        // Once Note is checked, GroupNames is no longer the last one and can be unchecked.
        cs.toggleRegion(ContextSearch::Note);
        cs.toggleRegion(ContextSearch::GroupNames);
        QVERIFY(!cs.isChecked(ContextSearch::GroupNames));
        QVERIFY(cs.isChecked(ContextSearch::Note));
        cs.toggleRegion(ContextSearch::Note);
        QVERIFY(cs.isChecked(ContextSearch::Note));
        // All fields, then both visible ones off: only hidden regions remain, and nothing can be found.
        cs.checkAllRegions();
        QCOMPARE(cs.countCheckedRegions(), ContextSearch::kRegionCount);
        cs.toggleRegion(ContextSearch::GroupNames);
        cs.toggleRegion(ContextSearch::Note);
        QCOMPARE(cs.countCheckedRegions(), 3);
        // With only hidden regions left there is no condition to search by, so search() runs no
        // statement, reports nothing found and writes no error log.
        QVERIFY(!cs.statement("трактор").hasCondition);
        const int statements = s.ws.classifierDb.statementCount();
        QCOMPARE(cs.search("трактор"), ContextSearch::SearchResult::NothingFound);
        QCOMPARE(s.ws.classifierDb.statementCount(), statements);
        QCOMPARE(s.ui.take(), QStringList{"info: Нет кодов, соответствующих заданным условиям поиска"});
        QVERIFY(!QFile::exists(s.errorLog()));
        // Each opening starts again with the names only; the method is kept.
        cs.setUnionMethod(false);
        cs.open(true);
        QCOMPARE(cs.countCheckedRegions(), 1);
        QVERIFY(cs.isChecked(ContextSearch::GroupNames));
        QVERIFY(!cs.unionMethod());
    }

    // A text longer than every name or note it could be found in (by the regions and the method) is
    // answered without a pass over the table: a pasted page of text never holds the window.
    void textLongerThanEveryValue_data()
    {
        QTest::addColumn<bool>("names");
        QTest::addColumn<bool>("note");
        QTest::addColumn<bool>("unionMethod");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::addColumn<bool>("searched");                                   // a statement ran
        // The longest name in the fixture; a text one character longer cannot be a substring of
        // any name.
        const QString longestName = "ЛЕСНАЯ ПРОДУКЦИЯ, ТРАКТОРЫ ТРЕЛЕВОЧНЫЕ"; // notes are 26 at most
        // 31 characters: longer than every note (26 at most) yet within the longest name, so with
        // an intersection it can match no note, while with a union it can still match a name.
        const QString name31 = longestName.left(31);
        // "трактор " is 8 characters, repeated 131072 times: 1048576 characters, longer than any
        // name or note.
        const QString pasted = QString("трактор ").repeated(128 * 1024);
        // clang-format off
        QTest::newRow("names, the longest name") << true << false << true << longestName << QStringList{"020 0000000"} << true;
        QTest::newRow("names, one longer")       << true << false << true << longestName + "Ы" << QStringList{} << false;
        QTest::newRow("names, a pasted 1 MB")    << true << false << true << pasted << QStringList{} << false;
        QTest::newRow("note, longer than notes") << false << true << true << name31 << QStringList{} << false;
        QTest::newRow("names or note, fits a name") << true << true << true << name31 << QStringList{"020 0000000"} << true;
        QTest::newRow("names and note, longer than notes") << true << true << false << name31 << QStringList{} << false;
        QTest::newRow("names or note, a pasted 1 MB") << true << true << true << pasted << QStringList{} << false;
        // clang-format on
    }
    void textLongerThanEveryValue()
    {
        QFETCH(bool, names);
        QFETCH(bool, note);
        QFETCH(bool, unionMethod);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QFETCH(bool, searched);
        SearchWorkspace s(searchClassifierRows());
        ContextSearch cs(s.ws);
        cs.open(true);
        if (note)
            cs.toggleRegion(ContextSearch::Note);
        if (!names)
            cs.toggleRegion(ContextSearch::GroupNames);
        cs.setUnionMethod(unionMethod);
        (void)s.ws.classifier->longest(); // read once per classifier, before the count
        const int statements = s.ws.classifierDb.statementCount();
        QCOMPARE(cs.search(text), found.isEmpty() ? ContextSearch::SearchResult::NothingFound
                                                  : ContextSearch::SearchResult::Found);
        // searched is false in each row where the text is too long for the chosen regions and
        // method: the answer comes without a statement.
        QCOMPARE(s.ws.classifierDb.statementCount() > statements, searched);
        QCOMPARE(cs.found(), found);
        QCOMPARE(s.ui.take(), found.isEmpty()
                                  ? QStringList{"info: Нет кодов, соответствующих заданным условиям поиска"}
                                  : QStringList{});
    }

    // Every code of the list marked: nothing is left to search in, and no statement is refused.
    void searchInListWithEveryCodeMarked()
    {
        SearchWorkspace s(searchClassifierRows());
        markAndCapture(s, s.codes());
        // With all codes marked the unselected set is empty, so the search has no codes to look
        // in.
        QVERIFY(s.ws.list.unselectedCodes().isEmpty());
        ContextSearch cs(s.ws);
        cs.open(false);
        // An empty set still gives the ordinary "nothing found" answer and no error log.
        QCOMPARE(cs.search("трактор"), ContextSearch::SearchResult::NothingFound);
        QCOMPARE(s.ui.take(), QStringList{"info: Нет кодов, соответствующих заданным условиям поиска"});
        QVERIFY(!QFile::exists(s.errorLog()));
    }

    void emptyAndOddTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("found");
        const QStringList nothing{"info: Нет кодов, соответствующих заданным условиям поиска"};
        // clang-format off
        QTest::newRow("empty") << "" << QStringList{"info: Строка поиска пуста..."} << QStringList{};
        QTest::newRow("blank") << "   " << QStringList{"info: Строка поиска пуста..."} << QStringList{};
        QTest::newRow("percent") << "%" << QStringList{} << QStringList{"030 0000000"};
        QTest::newRow("underscore") << "_" << QStringList{} << QStringList{"030 1100000"};
        // A single quote is bound as a parameter: it finds nothing and raises no error.
        QTest::newRow("quote") << "'" << nothing << QStringList{};
        QTest::newRow("1000 characters") << QString(1000, QLatin1Char('x')) << nothing << QStringList{};
        QTest::newRow("control characters") << QStringLiteral("a\x01\x02z") << nothing << QStringList{};
        // clang-format on
    }
    void emptyAndOddTexts()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, found);
        SearchWorkspace s(searchClassifierRows());
        ContextSearch cs(s.ws);
        cs.open(true);
        (void)cs.search(text); // the outcome is checked by what was shown and found
        QCOMPARE(s.ui.take(), shown);
        QCOMPARE(cs.found(), found);
        QVERIFY(!QFile::exists(s.errorLog()));
        // feedback.depth is back at 0 after each text, whether the search ran, was skipped as
        // empty or found nothing.
        QCOMPARE(s.feedback.depth, 0);
    }

    // With both regions: the quote of a note is found like any character.
    void quoteInNoteIsFound()
    {
        SearchWorkspace s(searchClassifierRows());
        ContextSearch cs(s.ws);
        cs.open(true);
        cs.toggleRegion(ContextSearch::Note);
        // The single quotes in the text are part of the note's value and match it as ordinary
        // characters.
        QCOMPARE(cs.search("'под ключ'"), ContextSearch::SearchResult::Found);
        QCOMPARE(cs.found(), QStringList{"030 1100000"});
    }

    // A refused statement: said so, logged, and the earlier results kept.
    void failedSearchKeepsResults()
    {
        SearchWorkspace s(searchClassifierRows());
        ContextSearch cs(s.ws);
        cs.open(true);
        // The first search succeeds and fills the results that the failed one must not replace.
        QCOMPARE(cs.search("трелев"), ContextSearch::SearchResult::Found);
        // setFailureInjection(0) makes the next search fail; -1 is set again before the checks.
        s.ws.classifierDb.setFailureInjection(0);
        QCOMPARE(cs.search("трактор"), ContextSearch::SearchResult::Failed);
        s.ws.classifierDb.setFailureInjection(-1);
        // found() still holds the two codes of the earlier "трелев" search.
        QCOMPARE(cs.found(), (QStringList{"020 0000000", "020 1200000"}));
        // The failure gives exactly one message and writes the error log.
        QCOMPARE(s.ui.take().size(), 1);
        QVERIFY(QFile::exists(s.errorLog()));
        QCOMPARE(s.feedback.depth, 0);
    }

    void combine_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<bool>("done");
        // clang-format off
        // The list: the top level with 030 0000000 marked.
        QTest::newRow("unite") << "unite"
                               << "трелев"
                               << QStringList{"010 0000000", "020 0000000", "020 1200000", "030 0000000"}
                               << QStringList{"030 0000000"} << true;
        // Replace makes the found codes the whole list, and the mark on 030 0000000 goes with the
        // old list.
        QTest::newRow("replace") << "replace"
                                 << "трелев" << QStringList{"020 0000000", "020 1200000"} << QStringList{}
                                 << true;
        QTest::newRow("intersect") << "intersect"
                                   << "трактор" << QStringList{"010 0000000", "020 0000000"} << QStringList{}
                                   << true;
        QTest::newRow("intersect keeps marks")
            << "intersect"
            << "услуги" << QStringList{"030 0000000"} << QStringList{"030 0000000"} << true;
        // No code found for this word is in the list, so the result is empty: done is false and
        // the list and its mark are restored.
        QTest::newRow("intersect, nothing common")
            << "intersect"
            << "мотоблок" << QStringList{"010 0000000", "020 0000000", "030 0000000"}
            << QStringList{"030 0000000"} << false;
        // Exclude removes the found codes 010 0000000 and 020 0000000, leaving the marked 030
        // 0000000.
        QTest::newRow("exclude") << "exclude"
                                 << "трактор" << QStringList{"030 0000000"} << QStringList{"030 0000000"}
                                 << true;
        // An empty results list: both sets emptied, the top level.
        QTest::newRow("replace with nothing")
            << "replace"
            << "" << QStringList{"010 0000000", "020 0000000", "030 0000000"} << QStringList{} << true;
        // clang-format on
    }
    void combine()
    {
        QFETCH(QString, operation);
        QFETCH(QString, text);
        QFETCH(QStringList, list);
        QFETCH(QStringList, marked);
        QFETCH(bool, done);
        SearchWorkspace s(searchClassifierRows());
        // The hooks count undo snapshots and list refreshes; each combine must make exactly one of
        // each, the refused one included.
        int snapshots = 0;
        int refreshes = 0;
        s.ws.hooks.saveUndo = [&]() { ++snapshots; };
        s.ws.hooks.listReplaced = [&]() { ++refreshes; };
        markAndCapture(s, {"030 0000000"});
        ContextSearch cs(s.ws);
        cs.open(true);
        // The empty text of "replace with nothing" skips the search, so found() stays empty for
        // the combine.
        if (!text.isEmpty())
            QCOMPARE(cs.search(text), ContextSearch::SearchResult::Found);
        // The search's messages are dropped here so the check at the end sees only what the
        // combine showed.
        s.ui.take();
        // Maps each row's operation name to the TOperation member that executeCombine() applies.
        const QHash<QString, TOperation::Combine> ops{{"replace", &TOperation::replace},
                                                      {"unite", &TOperation::unite},
                                                      {"intersect", &TOperation::intersect},
                                                      {"exclude", &TOperation::exclude}};
        const auto result = cs.executeCombine(ops.value(operation));
        QCOMPARE(result,
                 done ? ContextSearch::CombineResult::Done : ContextSearch::CombineResult::EmptyResult);
        QCOMPARE(s.codes(), list);
        QStringList nowMarked;
        for (int r = 0; r < s.ws.list.count(); ++r)
            if (s.ws.list.isMarked(r))
                nowMarked << s.ws.list.codeAt(r);
        QCOMPARE(nowMarked, marked);
        QCOMPARE(snapshots, 1);
        QCOMPARE(refreshes, 1);
        // After any combine the results are cleared and Execute is disabled until the next search.
        QVERIFY(cs.found().isEmpty());
        QVERIFY(!cs.executeEnabled());
        QCOMPARE(s.ui.take(),
                 done ? QStringList{}
                      : QStringList{"info: Результирующий список пуст.\nБудет восстановлен текущий"});
    }

    void saveFound()
    {
        SearchWorkspace s(searchClassifierRows());
        // Nothing is marked, so the captured sets hold every code as unmarked.
        s.ws.list.captureCodeSets();
        ContextSearch cs(s.ws);
        cs.open(true);
        QCOMPARE(cs.search("трелев"), ContextSearch::SearchResult::Found);
        // No way to save lists: said so, the results stay.
        QVERIFY(!cs.saveFound());
        QCOMPARE(s.ui.take().size(), 1);
        QCOMPARE(cs.found().size(), 2);
        // The save is offered the codes found as unmarked codes; a cancelled dialog still ends the window.
        CodeSet savedUnselected, savedSelected{"x"};
        s.ws.hooks.saveListToFile = [&](const CodeSet &u, const CodeSet &sel) {
            savedUnselected = u;
            savedSelected = sel;
            // Returning false acts as a cancelled dialog; saveFound() still returns true and
            // clears the results.
            return false;
        };
        QVERIFY(cs.saveFound());
        QCOMPARE(savedUnselected.codes(), (QStringList{"020 0000000", "020 1200000"}));
        QVERIFY(savedSelected.isEmpty());
        // Saving leaves the workspace list as it was.
        QCOMPARE(s.codes(), (QStringList{"010 0000000", "020 0000000", "030 0000000"}));
        QVERIFY(cs.found().isEmpty());
        QVERIFY(s.ui.take().isEmpty());
    }
};

// Runs the tests without a GUI; the moc include supplies the Q_OBJECT code of the class defined in
// this file.
QTEST_GUILESS_MAIN(TestContextSearch)
#include "tst_contextsearch.moc"

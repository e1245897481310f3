#include "prefixrule.h"
#include "search/codesearch.h"
#include "searchfixture.h"
#include "searchworkspace.h"
#include "verifyok.h"

#include <QTest>

using namespace vorn;
using namespace vorn::test;

class TestCodeSearch : public QObject
{
    Q_OBJECT

    static QStringList matchCodes(const CodeSearch &search)
    {
        QStringList codes;
        const RowSet &m = search.classifierMatches();
        for (int r = 0; r < m.recordCount(); ++r)
            codes << m.valueAt(r, 0).toString();
        return codes;
    }

private slots:
    // Found by the search below a code: its matches, or the reason it failed.
    static QStringList below(CodeSearch &search, const QString &text)
    {
        const vorn::Result<bool> found = search.queryGroupNames(text, false);
        if (!found.ok())
            return {QStringLiteral("failed: ") + found.error()};
        if (found.value() != !search.classifierMatches().isEmpty())
            return {QStringLiteral("found, but no match kept")};
        return matchCodes(search);
    }

    // The prefix rule as the search below a code had it, which the demo comparison below holds the walk to.
    void levelCodePrefix_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("prefix");
        // clang-format off
        QTest::newRow("level 1 keeps 4") << "010 1234567" << 1 << "010 ";
        QTest::newRow("level 2 keeps 6") << "010 1234567" << 2 << "010 12";
        QTest::newRow("level 3 keeps 7") << "010 1234567" << 3 << "010 123";
        QTest::newRow("level 6 keeps 10") << "010 1234567" << 6 << "010 123456";
        QTest::newRow("level 7 keeps all") << "010 1234567" << 7 << "010 1234567";
        QTest::newRow("level 9 keeps all") << "010 1234567" << 9 << "010 1234567";
        QTest::newRow("beyond 11 stays") << "010 1234567XYZ" << 1 << "010 XYZ";
        QTest::newRow("short code") << "A.01" << 2 << "A.01";
        QTest::newRow("shorter than the cut") << "A" << 1 << "A";
        QTest::newRow("cut reaches the end") << "C.28.41" << 1 << "C.28";
        // clang-format on
    }
    void levelCodePrefix()
    {
        QFETCH(QString, code);
        QFETCH(int, level);
        QFETCH(QString, prefix);
        QCOMPARE(prefixrule::levelCodePrefix(code, level), prefix);
    }

    void insertCodeBlank_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("searched");
        // clang-format off
        QTest::newRow("ten characters") << "0101100000"
                                        << "010 1100000";
        QTest::newRow("seven characters") << "0101100"
                                          << "010 1100";
        QTest::newRow("four characters") << "0101"
                                         << "010 1";
        QTest::newRow("three characters") << "010"
                                          << "010 ";
        QTest::newRow("two characters") << "01"
                                        << "01 ";
        QTest::newRow("empty") << ""
                               << " ";
        QTest::newRow("with a blank") << "01 01100"
                                      << "01 01100";
        QTest::newRow("blank at the end") << "0101100 "
                                          << "0101100 ";
        // clang-format on
    }
    void insertCodeBlank()
    {
        QFETCH(QString, typed);
        QFETCH(QString, searched);
        QCOMPARE(CodeSearch::insertCodeBlank(typed), searched);
    }

    // The blank goes in only where the classifier writes its codes that way.
    void normalizeFollowsTheClassifier()
    {
        SearchWorkspace blank(searchClassifierRows());
        CodeSearch a(blank.ws);
        QVERIFY(a.codesHaveBlankForm());
        QCOMPARE(a.normalizeCodeText("0101100000"), QStringLiteral("010 1100000"));

        SearchWorkspace dotted(smallClassifierRows(), "OKVED");
        CodeSearch b(dotted.ws);
        QVERIFY(!b.codesHaveBlankForm());
        QCOMPARE(b.normalizeCodeText("A.01"), QStringLiteral("A.01"));
        QCOMPARE(b.normalizeCodeText("C.28.41"), QStringLiteral("C.28.41"));
    }

    // The subtree of the current code: children only on the level above the last for the classifiers
    // searched that way, the code itself and every code below it otherwise.
    void groupNamesBelowTheCurrentCode_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("path"); // codes whose children are shown, then the current code
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("matches");
        // clang-format off
        QTest::newRow("level 1 by prefix")
            << "REVO_VI" << QStringList{"010 0000000"} << "трактор"
            << QStringList{"010 0000000", "010 1100000", "010 1110000", "010 1111000", "010 1120000"};
        QTest::newRow("level 2 by prefix")
            << "REVO_VI" << QStringList{"010 0000000", "010 1100000"} << "колесные"
            << QStringList{"010 1100000", "010 1110000", "010 1120000"};
        QTest::newRow("above the last level: children only")
            << "REVO_VI" << QStringList{"010 0000000", "010 1100000", "010 1110000"} << "трактор"
            << QStringList{"010 1111000"};
        // OKVED has no children rule: the subtree of A.01 holds A.01 itself.
        QTest::newRow("other classifier above the last level")
            << "OKVED" << QStringList{"A", "A.01"} << "А.01" << QStringList{"A.01", "A.01.1", "A.01.2"};
        // clang-format on
    }
    void groupNamesBelowTheCurrentCode()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, path);
        QFETCH(QString, text);
        QFETCH(QStringList, matches);
        SearchWorkspace s(key == "OKVED" ? smallClassifierRows() : searchClassifierRows(), key);
        for (int i = 0; i + 1 < path.size(); ++i)
            s.showChildren(path.at(i));
        s.moveTo(path.last());
        CodeSearch search(s.ws);
        QCOMPARE(below(search, text), matches);
        // From the top, the whole classifier.
        const vorn::Result<bool> fromTop = search.queryGroupNames(text, true);
        VORN_VERIFY_OK(fromTop);
        QVERIFY(fromTop.value());
        QVERIFY(matchCodes(search).size() >= matches.size());
    }

    // A classifier whose deep codes do not begin with their parent's: every code below by the parent link.
    void groupNamesBelowDeepCodes_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("matches");
        // clang-format off
        QTest::newRow("level 1") << "A" << "элитные" << QStringList{"01.11.11.112", "01.2"};
        QTest::newRow("level 5, a name on level 8") << "01.11.1" << "элитные" << QStringList{"01.11.11.112"};
        QTest::newRow("level 5, names on levels 8 and 9")
            << "01.11.1" << "зерно" << QStringList{"01.11.11.111", "01.11.12.110", "01.11.12.111", "01.11.12.119"};
        QTest::newRow("level 7, its children") << "01.11.11.110" << "пшеницы"
                                               << QStringList{"01.11.11.111", "01.11.11.112"};
        QTest::newRow("level 7, the code itself first") << "01.11.11.110" << "озим"
                                                        << QStringList{"01.11.11.110", "01.11.11.111", "01.11.11.112"};
        QTest::newRow("not above the code") << "01.11.11.110" << "твердая" << QStringList{"01.11.11.110"};
        QTest::newRow("nothing below") << "01.11.2" << "пшеница" << QStringList{};
        // clang-format on
    }
    void groupNamesBelowDeepCodes()
    {
        QFETCH(QString, current);
        QFETCH(QString, text);
        QFETCH(QStringList, matches);
        SearchWorkspace s(deepClassifierRows(), "OKPD");
        s.ws.list.replaceRows(s.ws.classifier->rowsOf({}, CodeSet{current}));
        CodeSearch search(s.ws);
        QCOMPARE(below(search, text), matches);
        QVERIFY(s.ui.shown.isEmpty());
    }

    // Parent links that form a cycle: the search says so, whether or not a name matches, and keeps the list.
    void groupNamesBelowABrokenHierarchy_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("in a cycle, names match") << "A" << "связь";
        QTest::newRow("in a cycle, nothing matches") << "A" << "комбайн";
        QTest::newRow("its own parent") << "E" << "связь";
        // clang-format on
    }
    void groupNamesBelowABrokenHierarchy()
    {
        QFETCH(QString, current);
        QFETCH(QString, text);
        SearchWorkspace s(brokenClassifierRows(), "OKPD");
        s.moveTo(current);
        const QStringList codes = s.codes();
        CodeSearch search(s.ws);
        QCOMPARE(below(search, text),
                 QStringList{"failed: Операция не выполнена: в классификаторе нарушена иерархия кодов"});

        s.ui.texts.enqueue(text);
        search.searchGroupNames(false);
        QCOMPARE(s.ui.take(),
                 (QStringList{"input: Контекст:",
                              "error: Операция не выполнена: в классификаторе нарушена иерархия кодов"}));
        QCOMPARE(s.codes(), codes);
        QCOMPARE(s.ws.list.currentCode(), current);
        QCOMPARE(s.feedback.depth, 0);
        // F3 has nothing to go on.
        search.continueSearch();
        QCOMPARE(s.ui.take(), QStringList{"info: Код не найден"});
        QCOMPARE(s.codes(), codes);
        // The sound branch is searched as ever.
        s.moveTo("D");
        QCOMPARE(below(search, text == "комбайн" ? QStringLiteral("цела") : text), (QStringList{"D", "D.1"}));
    }

    // On the demo classifier, whose codes nest by prefix, the search below each code of each level looks
    // among exactly the codes the prefix rule gave, with or without the children rule.
    void demoAsThePrefixRule_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("key"); // whose rule: OKVED none, REVO_VI children above the last level
        for (int level = 1; level <= 5; ++level)
            for (const char *key : {"OKVED", "REVO_VI"})
                QTest::addRow("level %d, %s", level, key) << level << QString::fromLatin1(key);
    }
    void demoAsThePrefixRule()
    {
        QFETCH(int, level);
        QFETCH(QString, key);
        SearchWorkspace s(QStringList{}, "OKVED");
        s.ws.classifier.reset();
        s.ws.classifierDb.close();
        s.ws.classifierDb.open(QStringLiteral(VORN_DEMO_DB), Database::Mode::ReadOnly);
        s.ws.classifier = std::make_unique<Classifier>(s.ws.classifierDb, QStringLiteral("OKVED"));
        s.ws.maxLevel = s.ws.classifier->readMaxLevel();
        s.ws.config.classifierIndex = findClassifier(key);
        QCOMPARE(s.ws.maxLevel, 6);
        const Classifier &demo = *s.ws.classifier;
        const QStringList codes = prefixrule::codesOf(s.ws.classifierDb.query(
            QStringLiteral("SELECT K_O_D FROM OKVED WHERE NUM_UR = ? ORDER BY K_O_D"), {level}));
        QVERIFY(codes.size() > 20);
        CodeSearch search(s.ws);
        for (const QString &code : codes) {
            s.ws.list.replaceRows(demo.rowsOf({}, CodeSet{code}));
            // Every name holds an empty text: the matches are the whole subtree searched.
            const QStringList now = below(search, QString());
            const QStringList before =
                prefixrule::searchCodes(demo, code, level, key == "REVO_VI", s.ws.maxLevel);
            if (now != before)
                QFAIL(qPrintable(QStringLiteral("%1: %2 codes by the prefix rule, %3 by the walk")
                                     .arg(code)
                                     .arg(before.size())
                                     .arg(now.size())));
        }
    }

    // Typed wildcards, quotes and odd texts are searched as the characters they are.
    void searchTextIsTakenLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("codes");
        // clang-format off
        QTest::newRow("percent") << "%" << QStringList{"030 0000000"} << QStringList{};
        QTest::newRow("underscore") << "_" << QStringList{"030 1100000"} << QStringList{};
        QTest::newRow("percent in a word") << "100%-" << QStringList{"030 0000000"} << QStringList{};
        QTest::newRow("quote") << "'" << QStringList{} << QStringList{};
        QTest::newRow("backslash") << "\\" << QStringList{} << QStringList{};
        QTest::newRow("1000 characters") << QString(1000, QLatin1Char('0')) << QStringList{} << QStringList{};
        QTest::newRow("control characters") << QStringLiteral("\t\x01\n") << QStringList{} << QStringList{};
        QTest::newRow("blank of a code")
            << "0 1" << QStringList{}
            << QStringList{"010 1100000", "010 1110000", "010 1111000", "010 1112000", "010 1120000",
                           "010 1200000", "020 1100000", "020 1200000", "030 1100000"};
        // clang-format on
    }
    void searchTextIsTakenLiterally()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, codes);
        SearchWorkspace s(searchClassifierRows());
        CodeSearch search(s.ws);
        const vorn::Result<bool> found = search.queryGroupNames(text, true);
        VORN_VERIFY_OK(found);
        QCOMPARE(found.value(), !names.isEmpty());
        QCOMPARE(matchCodes(search), names);
        QCOMPARE(search.queryClassifierCodes(text, false), !codes.isEmpty());
        QCOMPARE(matchCodes(search), codes);
        QVERIFY(!search.queryClassifierCodes(text, true));
        QVERIFY(s.ui.shown.isEmpty());
        QVERIFY(!QFile::exists(s.errorLog()));
    }

    // A text longer than every code or name it could be found in is answered without a pass over the
    // table: a pasted page of text never holds the window. One as long as the longest is still found.
    void textLongerThanEveryValue_data()
    {
        QTest::addColumn<int>("command"); // 0 code, 1 part of code, 2 names from the top
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("added"); // the code added to the list, or empty when none is found
        QTest::addColumn<bool>("searched"); // a statement ran
        QTest::addColumn<QString>("told");  // what the user is told after the question, if anything
        const QString pasted = QString("0201100000 ").repeated(96 * 1024);
        const QString longestName = "ЛЕСНАЯ ПРОДУКЦИЯ, ТРАКТОРЫ ТРЕЛЕВОЧНЫЕ";
        const QString noCode = "info: Код не найден";
        const QString noContext = "info: Контекст не найден";
        // clang-format off
        QTest::newRow("code, as long as the longest") << 0 << "020 1100000" << "020 1100000" << true << "";
        QTest::newRow("code, one longer")             << 0 << "020 11000000" << "" << false << noCode;
        QTest::newRow("code, a pasted 1 MB")          << 0 << pasted << "" << false << noCode;
        // Characters outside the basic plane take two units each and count as one (with the blank the
        // codes are written with, ten are as long as the longest code).
        QTest::newRow("code, longest in wide letters") << 0 << QString("𝟘").repeated(10) << "" << true << noCode;
        QTest::newRow("code, one wide letter more")   << 0 << QString("𝟘").repeated(12) << "" << false << noCode;
        QTest::newRow("part of code, the longest")    << 1 << "020 1100000" << "020 1100000" << true << "";
        QTest::newRow("part of code, one longer")     << 1 << "020 11000000" << "" << false << noCode;
        QTest::newRow("part of code, a pasted 1 MB")  << 1 << pasted << "" << false << noCode;
        QTest::newRow("names, the longest name")      << 2 << longestName << "" << true << "";
        QTest::newRow("names, one longer")            << 2 << longestName + "Ы" << "" << false << noContext;
        QTest::newRow("names, a pasted 1 MB")         << 2 << pasted << "" << false << noContext;
        // clang-format on
    }
    void textLongerThanEveryValue()
    {
        QFETCH(int, command);
        QFETCH(QString, text);
        QFETCH(QString, added);
        QFETCH(bool, searched);
        QFETCH(QString, told);
        SearchWorkspace s(searchClassifierRows());
        CodeSearch search(s.ws);
        s.ui.texts.enqueue(text);
        // Read once per classifier, before the count.
        (void)search.codesHaveBlankForm();
        (void)s.ws.classifier->longest();
        const int statements = s.ws.classifierDb.statementCount();
        if (command == 0)
            search.findCode();
        else if (command == 1)
            search.findPartOfCode();
        else
            search.searchGroupNames(true);
        QCOMPARE(s.ws.classifierDb.statementCount() > statements, searched);
        const QStringList shown = s.ui.take();
        QCOMPARE(shown.mid(1), told.isEmpty() ? QStringList() : QStringList{told});
        if (!added.isEmpty())
            QVERIFY(s.codes().contains(added));
        // F3 finds nothing more either.
        if (!searched) {
            search.continueSearch();
            QCOMPARE(s.ws.classifierDb.statementCount(), statements);
        }
        QCOMPARE(s.feedback.depth, 0);
    }

    // The exact search finds a code typed in other letter case and keeps the classifier's spelling.
    void exactCodeIgnoresCase()
    {
        SearchWorkspace s(smallClassifierRows(), "OKVED");
        CodeSearch search(s.ws);
        QVERIFY(search.queryClassifierCodes("a.01", true));
        QCOMPARE(matchCodes(search), QStringList{"A.01"});
    }

    // A refused statement: an error box, the error log, the list as it was and the wait cursor given back.
    void databaseFailureIsReported_data()
    {
        QTest::addColumn<int>("command");
        // clang-format off
        QTest::newRow("code") << 0;
        QTest::newRow("part of code") << 1;
        QTest::newRow("group names") << 2;
        // clang-format on
    }
    void databaseFailureIsReported()
    {
        QFETCH(int, command);
        SearchWorkspace s(searchClassifierRows());
        CodeSearch search(s.ws);
        s.ui.texts.enqueue(QStringLiteral("0201100000"));
        s.moveTo("020 0000000");
        const QStringList before = s.codes();
        s.ws.classifierDb.setFailureInjection(0);
        if (command == 0)
            search.findCode();
        else if (command == 1)
            search.findPartOfCode();
        else
            search.searchGroupNames(true);
        s.ws.classifierDb.setFailureInjection(-1);
        const QStringList shown = s.ui.take();
        QCOMPARE(shown.size(), 2);
        QVERIFY(shown.at(0).startsWith("input: "));
        QVERIFY(shown.at(1).startsWith("error: Поиск не выполнен"));
        QVERIFY(QFile::exists(s.errorLog()));
        QCOMPARE(s.codes(), before);
        QCOMPARE(s.ws.list.currentCode(), QStringLiteral("020 0000000"));
        QVERIFY(s.feedback.pushes > 0);
        QCOMPARE(s.feedback.depth, 0);
    }

    // The rebuild of the list refused while a code is added: the list's own message and the rollback.
    void refusedRebuildRollsBack()
    {
        SearchWorkspace s(searchClassifierRows());
        int rollbacks = 0;
        s.ws.hooks.rollback = [&]() { ++rollbacks; };
        CodeSearch search(s.ws);
        s.ui.texts.enqueue(QStringLiteral("0201100000"));
        s.ws.classifierDb.setFailureInjection(3); // the lookups pass, the rebuild fails
        search.findCode();
        s.ws.classifierDb.setFailureInjection(-1);
        QCOMPARE(s.ui.take(),
                 (QStringList{"input: Код:", "error: Операции с таким большим списком невозможны..."}));
        QCOMPARE(rollbacks, 1);
        QCOMPARE(s.feedback.depth, 0);
    }
};

QTEST_GUILESS_MAIN(TestCodeSearch)
#include "tst_codesearch.moc"

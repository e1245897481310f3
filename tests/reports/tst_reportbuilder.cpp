/*
 * Tests the report path from settings to workbook. ReportBuilder turns ReportSettings and the
 * workspace's working list into rows and report text. ReportGenerator writes an .xlsx into its
 * reports folder and hands the file to its openFile callback, which each test replaces so that it
 * records the path instead of opening anything. Each test builds its own fixture Environment and a
 * CoreWorkspace over it, and sets the list and marks with setList. It then checks the rows, the
 * statement text, the messages taken from the scripted interaction, the feedback state and the
 * files left in the folder. Every test calls buildReportQuery before it reads rows, statement,
 * buildText or buildReportRow.
 */
#include "reports/reportbuilder.h"
#include "reports/reportgenerator.h"
#include "reports/reportworkbook.h"
#include "reporttestutil.h"
#include "verifyok.h"
#include "xlsxreader.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

namespace {
// Settings whose column titles equal the parameter names, so a test that passes only parameters
// gets a header of those same names; codes, levels and note choice keep the ReportSettings
// defaults.
ReportSettings columns(const QStringList &parameters)
{
    ReportSettings s;
    s.parameters = parameters;
    s.titles = parameters;
    return s;
}

// The value in column 0 of each record, read as a string in record order; the tests compare these
// with expected codes.
QStringList codesOf(const RowSet &rows)
{
    QStringList result;
    for (int r = 0; r < rows.recordCount(); ++r)
        result << rows.valueAt(r, 0).toString();
    return result;
}

// QDir::Hidden is included so that a leftover dot file still counts and makes an otherwise empty
// folder non-empty.
QStringList reportsIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The sheet of a workbook as the file holds it; empty when it cannot be read.
QByteArray sheetXml(const QString &workbook)
{
    // Runs python3 with its zipfile module to copy the first worksheet's XML out of the .xlsx
    // archive, so two workbooks are compared on that sheet alone and not on the archive's other
    // parts.
    QProcess p;
    p.start(QStandardPaths::findExecutable("python3"),
            {"-c",
             "import sys, zipfile; "
             "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))",
             workbook});
    // No interpreter found, no finish within 60 seconds, a crash or a nonzero exit code all give
    // an empty array, and the callers then fail on their contains check.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}
} // namespace

// Each slot makes its own Environment, so no two tests share a classifier file.
class TestReportBuilder : public QObject
{
    Q_OBJECT

private slots:
    // Which rows a report takes, by codes choice and levels, on a list of codes of three levels.
    void reportRows_data()
    {
        // ReportCodes values are carried as int in the data rows and cast back in the test.
        QTest::addColumn<int>("codes");
        QTest::addColumn<QString>("levels"); // the checked levels among 1 to 6
        QTest::addColumn<bool>("allCodesOption");
        QTest::addColumn<QStringList>("expected");
        // Whether the builder hands back the working list's own row set instead of running a
        // statement.
        QTest::addColumn<bool>("shared");
        // The six codes of the list in sorted order; reportRows marks A.01 and C, so the unmarked
        // ones are A, A.01.1, B.05 and B.06.
        const QStringList everything{"A", "A.01", "A.01.1", "B.05", "B.06", "C"};
        // clang-format off
        QTest::newRow("all codes, all levels: the list itself")
            << int(ReportCodes::All) << "123456" << false << everything << true;
        // Level 2 alone gives A.01, B.05 and B.06, so in the fixture A and C sit at level 1 and
        // A.01.1 at level 3.
        QTest::newRow("all codes, level 2")
            << int(ReportCodes::All) << "2" << false << QStringList{"A.01", "B.05", "B.06"} << false;
        QTest::newRow("all codes, levels 1 and 3")
            << int(ReportCodes::All) << "13" << false << QStringList{"A", "A.01.1", "C"} << false;
        // Marked rows are a subset of the list, so they are read by a statement even with every
        // level checked.
        QTest::newRow("marked, all levels")
            << int(ReportCodes::Marked) << "123456" << false << QStringList{"A.01", "C"} << false;
        QTest::newRow("unmarked, level 1")
            << int(ReportCodes::Unmarked) << "1" << false << QStringList{"A"} << false;
        QTest::newRow("unmarked, levels 2 and 3")
            << int(ReportCodes::Unmarked) << "23" << false << QStringList{"A.01.1", "B.05", "B.06"} << false;
        // With the workspace's reportAllCodes flag set, an empty level string still gives every
        // row and the shared list.
        QTest::newRow("option of all codes overrides the levels")
            << int(ReportCodes::All) << "" << true << everything << true;
        // No level is checked and the flag is off, so buildReportQuery returns false and rows() is
        // empty.
        QTest::newRow("no level: nothing") << int(ReportCodes::All) << "" << false << QStringList{} << false;
        // clang-format on
    }
    void reportRows()
    {
        QFETCH(int, codes);
        QFETCH(QString, levels);
        QFETCH(bool, allCodesOption);
        QFETCH(QStringList, expected);
        QFETCH(bool, shared);
        Environment env;
        CoreWorkspace core(env);
        // Six codes across three levels, with A.01 and C marked.
        core.setList({"A", "A.01", "A.01.1", "B.05", "B.06", "C"}, {"A.01", "C"});
        core.ws.reportAllCodes = allCodesOption;
        ReportSettings s = columns({kParameterCode});
        s.codes = ReportCodes(codes);
        // Level i+1 is checked when its digit is in the string; for example, "13" sets indices 0
        // and 2 and clears all the others.
        for (int i = 0; i < s.levels.size(); ++i)
            s.levels[i] = levels.contains(QString::number(i + 1));
        ReportBuilder builder(core.ws, s);
        // The count is taken before building, so the difference covers only statements the builder
        // runs.
        const int before = core.ws.classifierDb.statementCount();
        // buildReportQuery reports whether any row was found, so it is false exactly for the empty
        // expectations.
        QCOMPARE(builder.buildReportQuery(), !expected.isEmpty());
        QCOMPARE(codesOf(builder.rows()), expected);
        QCOMPARE(builder.sharedWorkingList(), shared);
        // The list's own rows are shared, not read again.
        QCOMPARE(core.ws.classifierDb.statementCount() - before, shared ? 0 : 1);
        // Sharing means the very same data pointer as the list's rows, not an equal copy.
        if (shared)
            QCOMPARE(builder.rows().data(), core.ws.list.rows().data());
    }

    // On a classifier of nine levels every level can be reported, and leaving some out leaves out exactly
    // those: neither the deep levels lost to a filter of six nor rows of unwanted levels shared with the
    // working list.
    void deepLevelsReported_data()
    {
        QTest::addColumn<int>("codes");
        QTest::addColumn<QString>("levels"); // the checked levels among 1 to 9
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("shared");
        // Sorted codes of a nine-level fixture: A and 01.11.11 lie within the first six levels,
        // and the four longer codes lie at levels 7 to 9.
        const QStringList everything{"01.11.11",     "01.11.11.110", "01.11.11.111",
                                     "01.11.12.110", "01.11.12.111", "A"};
        // clang-format off
        QTest::newRow("all levels: the list itself")
            << int(ReportCodes::All) << "123456789" << everything << true;
        // Six of nine levels checked is not "all levels", so the list is not shared and no row of
        // levels 7 to 9 gets in.
        QTest::newRow("the first six: none deeper")
            << int(ReportCodes::All) << "123456" << QStringList{"01.11.11", "A"} << false;
        QTest::newRow("levels 7 to 9")
            << int(ReportCodes::All) << "789"
            << QStringList{"01.11.11.110", "01.11.11.111", "01.11.12.110", "01.11.12.111"} << false;
        QTest::newRow("marked, levels 1 and 9")
            << int(ReportCodes::Marked) << "19" << QStringList{"01.11.12.111", "A"} << false;
        QTest::newRow("unmarked, level 8")
            << int(ReportCodes::Unmarked) << "8" << QStringList{"01.11.12.110"} << false;
        // clang-format on
    }
    void deepLevelsReported()
    {
        QFETCH(int, codes);
        QFETCH(QString, levels);
        QFETCH(QStringList, expected);
        QFETCH(bool, shared);
        // deepClassifierRows gives a classifier whose maxLevel reads as 9; this is checked first,
        // before the level flags are filled below.
        Environment env(deepClassifierRows());
        CoreWorkspace core(env);
        QCOMPARE(core.ws.maxLevel, 9);
        core.setList({"A", "01.11.11", "01.11.11.110", "01.11.11.111", "01.11.12.110", "01.11.12.111"},
                     {"A", "01.11.11.111", "01.11.12.111"});
        ReportSettings s = columns({kParameterCode});
        s.codes = ReportCodes(codes);
        for (int i = 0; i < s.levels.size(); ++i)
            s.levels[i] = levels.contains(QString::number(i + 1));
        ReportBuilder builder(core.ws, s);
        QCOMPARE(builder.buildReportQuery(), !expected.isEmpty());
        // The expected lists are sorted; rows read by a statement must already match them, while
        // shared rows keep setList's order and are sorted first.
        QStringList got = codesOf(builder.rows());
        if (shared)
            got.sort(); // the list's own order
        QCOMPARE(got, expected);
        QCOMPARE(builder.sharedWorkingList(), shared);
    }

    // With every level flag cleared the builder still makes a statement, whose level condition
    // tests for zero as the exact fragment below shows, and it finds nothing.
    void noLevelEndsInLevelZero()
    {
        Environment env;
        CoreWorkspace core(env);
        core.setList({"A", "B", "C"});
        ReportSettings s = columns({kParameterCode});
        s.levels.fill(false);
        ReportBuilder builder(core.ws, s);
        QVERIFY(!builder.buildReportQuery());
        // QVERIFY2 prints the whole statement when the fragment is missing.
        QVERIFY2(builder.statement().contains("(\nNUM_UR = 0\n)"), qPrintable(builder.statement()));
        // The codes are bound, never part of the statement.
        QVERIFY(!builder.statement().contains("'A'"));
    }

    // A Marked choice with no row marked ends in the same zero condition; the generator then
    // reports an empty report, opens nothing and leaves the folder empty.
    void markedWithoutMarksIsEmpty()
    {
        Environment env;
        CoreWorkspace core(env);
        core.setList({"A", "B", "C"});
        ReportSettings s = columns({kParameterCode});
        s.codes = ReportCodes::Marked;
        ReportBuilder builder(core.ws, s);
        QVERIFY(!builder.buildReportQuery());
        QVERIFY(builder.statement().contains("NUM_UR = 0"));

        ReportGenerator generator(core.ws);
        QStringList opened;
        // openFile is replaced so that no application is started; the list records what would have
        // been opened.
        generator.openFile = [&opened](const QString &f) {
            opened << f;
            return Status::success();
        };
        QVERIFY(!generator.generate(s));
        // take returns the messages shown through the scripted interaction, each prefixed with its
        // kind.
        QCOMPARE(core.ui.take(), QStringList{"info: Отчет пустой... Проверьте Ваши установки."});
        QVERIFY(opened.isEmpty());
        QVERIFY(reportsIn(generator.reportsFolder()).isEmpty());
    }

    // A code holding a single quote must come through the query intact, which holds because codes
    // are bound and not written into the statement.
    void codeWithQuoteIsBound()
    {
        QStringList rows = smallClassifierRows();
        // Fixture rows are pipe-separated, with the code first, the name second, the level fourth
        // and the note last.
        rows << "D'1|Код с кавычкой||1|";
        Environment env(rows);
        CoreWorkspace core(env);
        core.setList({"A", "D'1"}, {"D'1"});
        ReportSettings s = columns({kParameterCode, kParameterName});
        s.codes = ReportCodes::Marked;
        ReportBuilder builder(core.ws, s);
        QVERIFY(builder.buildReportQuery());
        // buildText gives a header of titles, then one line per row, with fields split by tabs and
        // lines ended by CR LF.
        QCOMPARE(builder.buildText(), QString("Код\tНаименование группировки\r\nD'1\tКод с кавычкой\r\n"));
    }

    // The fields of a row as they go into the report line.
    void reportRow_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("noteChecked");
        QTest::addColumn<QString>("line");
        // clang-format off
        QTest::newRow("plain") << "Тракторы"
                               << "Прим" << true << "X\tТракторы\tПрим\r\n";
        // A name starting with a dash gets a leading space, so "-прочие" becomes " -прочие"; a
        // dash anywhere else is left alone.
        QTest::newRow("name beginning with a dash") << "-прочие"
                                                    << "" << true << "X\t -прочие\t\r\n";
        QTest::newRow("dash inside") << "а-б"
                                     << "" << true << "X\tа-б\t\r\n";
        // Each tab and each CR LF pair inside a field becomes one space, so "раз\tдва\r\nтри"
        // gives "раз два три" and cannot split fields or lines.
        QTest::newRow("note with a tab and a line break")
            << "Имя"
            << "раз\tдва\r\nтри" << true << "X\tИмя\tраз два три\r\n";
        // A bare LF is kept as it is, inside its field.
        QTest::newRow("a lone line feed stays in its field") << "Имя"
                                                             << "раз\nдва" << true << "X\tИмя\tраз\nдва\r\n";
        QTest::newRow("tab in a name") << "a\tb"
                                       << "" << true << "X\ta b\t\r\n";
        // With noteChecked false the note column is still there, but empty.
        QTest::newRow("note not offered") << "Имя"
                                          << "Прим" << false << "X\tИмя\t\r\n";
        // clang-format on
    }
    void reportRow()
    {
        QFETCH(QString, name);
        QFETCH(QString, note);
        QFETCH(bool, noteChecked);
        QFETCH(QString, line);
        // A one-row classifier whose only code, X, carries this row's name and note.
        Environment env({"X|" + name + "||1|" + note});
        CoreWorkspace core(env);
        ReportSettings s = columns({kParameterCode, kParameterName, kParameterNote});
        s.noteChecked = noteChecked;
        ReportBuilder builder(core.ws, s);
        QVERIFY(builder.buildReportQuery());
        QCOMPARE(builder.buildReportRow(), line);
        // Exactly two tabs for three columns, whatever the name and the note contained.
        QVERIFY(builder.buildReportRow().count('\t') == 2);
    }

    // The workbook is written from the rows as they are read. It holds exactly what the report text
    // written as a workbook holds, whatever the classifier stores: tabs and line breaks, a leading dash,
    // text too long for a cell, bytes that are not UTF-8, blobs, nothing.
    void workbookHoldsTheReportText_data()
    {
        QTest::addColumn<int>("codes");
        QTest::addColumn<QString>("levels");
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QStringList>("titles"); // empty: the parameters
        QTest::addColumn<bool>("noteChecked");
        const QStringList all{kParameterCode, kParameterName, kParameterNote};
        // clang-format off
        QTest::newRow("the list's own rows")
            << int(ReportCodes::All) << "123456" << all << QStringList{} << true;
        // Only levels 1 and 3 are checked, so the rows come from a statement and not from the
        // shared list.
        QTest::newRow("all codes read again by level")
            << int(ReportCodes::All) << "13" << all << QStringList{} << true;
        QTest::newRow("marked")
            << int(ReportCodes::Marked) << "123456" << all << QStringList{} << true;
        // Parameters may come in any order and may repeat; each occurrence is a column of its own.
        QTest::newRow("unmarked, name first, note twice")
            << int(ReportCodes::Unmarked) << "123"
            << QStringList{kParameterName, kParameterCode, kParameterNote, kParameterNote} << QStringList{}
            << true;
        QTest::newRow("note not offered")
            << int(ReportCodes::Marked) << "123" << all << QStringList{} << false;
        // Fewer titles than columns, and one title that itself contains a tab.
        QTest::newRow("titles: one with a tab, fewer than the columns")
            << int(ReportCodes::Marked) << "123" << all << QStringList{"Код\tкод", "Имя"} << true;
        QTest::newRow("more titles than columns, list's own rows")
            << int(ReportCodes::All) << "123456" << QStringList{kParameterName}
            << QStringList{"Имя", "Код", "Прим"} << true;
        // clang-format on
    }
    void workbookHoldsTheReportText()
    {
        QFETCH(int, codes);
        QFETCH(QString, levels);
        QFETCH(QStringList, parameters);
        QFETCH(QStringList, titles);
        QFETCH(bool, noteChecked);
        QStringList rows = smallClassifierRows();
        // D1 to D7 add hard cases: tabs, CR LF and bare CRs in name and note, a name with a
        // leading dash, an empty name, a name beginning with =, and D7, whose name is 200
        // characters over kMaxCellText and whose note is 20000 characters.
        rows << "D1|-прочие\tи\r\nдругие||1|раз\tдва\r\nтри\rчетыре\r"
             << "D2|Имя||2|"
             << "D3|Имя||1|"
             << "D4|||2|"
             << "D5|Имя||1|"
             << "D6|=1+1||3|"
             << "D7|" + QString(kMaxCellText + 200, QChar(0x416)) + "||1|" + QString(20000, QChar(0x416));
        Environment env(rows);
        {
            // Values no program of ours stores, as another program may have.
            Database db;
            // The file is opened writable in an inner scope, so this Database is destroyed before
            // the workspace opens the same file read-only.
            db.open(env.classifierFile(), Database::Mode::ReadWrite);
            const QString table = Classifier(db, env.classifierKey).sqlTable();
            // Sets one column of the row with the given code; with text true the bound value is
            // cast to TEXT in SQL, otherwise it is stored as bound.
            const auto set = [&](const QString &code, const QString &column, const QVariant &value,
                                 bool text) {
                db.exec("UPDATE " + table + " SET " + column + (text ? " = CAST(? AS TEXT)" : " = ?") +
                            " WHERE K_O_D = ?",
                        {value, code});
            };
            set("D2", "PRIM",
                QByteArray("\xef\xbb\xbf"
                           "BOM first"),
                true);
            set("D3", "INTERPRET", QByteArray("\xff not \xd0 UTF-8 \xed\xa0\x80"), true);
            set("D3", "PRIM", QByteArray("blob \xd0\x96"), false);
            set("D4", "INTERPRET", QVariant(), false);
            set("D4", "PRIM", QByteArray("\xfe"), false);
            set("D5", "PRIM", QByteArray("nul\0inside", 11), true);
        }
        CoreWorkspace core(env);
        // Every fixture code goes into the list, taken as the first pipe field of its row.
        QStringList list;
        for (const QString &row : rows)
            list << row.section('|', 0, 0);
        // A.01 and all seven added rows are marked, so the Marked choice reaches every odd value.
        core.setList(list, {"A.01", "D1", "D2", "D3", "D4", "D5", "D6", "D7"});
        ReportSettings s;
        s.codes = ReportCodes(codes);
        for (int i = 0; i < s.levels.size(); ++i)
            s.levels[i] = levels.contains(QString::number(i + 1));
        s.parameters = parameters;
        // An empty titles column means the titles are the parameters.
        s.titles = titles.isEmpty() ? parameters : titles;
        s.noteChecked = noteChecked;

        // What the report text gives.
        ReportBuilder builder(core.ws, s);
        // The builder's text, written with writeReportWorkbook, is the reference the generator's
        // sheet must equal.
        QVERIFY(builder.buildReportQuery());
        const QString expectedFile = env.path("expected.xlsx");
        // The number returned here is checked against the generator's messages below: a single
        // message ending in it when it is above zero, and none otherwise.
        const Result<int> expectedCut =
            writeReportWorkbook(expectedFile, builder.buildText(), int(s.titles.size()));
        VORN_VERIFY_OK(expectedCut);
        const QByteArray expected = sheetXml(expectedFile);
        // Requiring a second row keeps an empty or unreadable extraction from making both sides
        // agree trivially.
        QVERIFY(expected.contains("<row r=\"2\""));

        ReportGenerator generator(core.ws);
        QStringList opened;
        generator.openFile = [&opened](const QString &f) {
            opened << f;
            return Status::success();
        };
        QVERIFY(generator.generate(s));
        // The generator's data row count must equal the builder's.
        QCOMPARE(generator.reportRowCount(), builder.rowCount());
        QCOMPARE(opened.size(), 1);
        const QByteArray got = sheetXml(opened.at(0));
        if (got != expected) {
            // The first difference, to be read.
            qsizetype at = 0;
            while (at < got.size() && at < expected.size() && got.at(at) == expected.at(at))
                ++at;
            QFAIL(qPrintable(QString("the sheets differ at byte %1:\n%2\nnot\n%3")
                                 .arg(at)
                                 .arg(QString::fromUtf8(got.mid(qMax<qsizetype>(0, at - 80), 200)),
                                      QString::fromUtf8(expected.mid(qMax<qsizetype>(0, at - 80), 200)))));
        }
        const QStringList told = core.ui.take();
        if (expectedCut.value() > 0)
            QVERIFY2(told.size() == 1 && told.at(0).endsWith(": " + QString::number(expectedCut.value())),
                     qPrintable(told.join('\n')));
        else
            QCOMPARE(told, QStringList{});
        // The opened workbook is the only file left in the reports folder.
        QCOMPARE(reportsIn(generator.reportsFolder()), QStringList{QFileInfo(opened.at(0)).fileName()});
    }

    // Without setList the list is the top level that CoreWorkspace loaded (A, B and C); the header
    // uses the edited titles, and the columns follow the order of the parameters.
    void headerHoldsTheEditedTitles()
    {
        Environment env;
        CoreWorkspace core(env);
        ReportSettings s;
        s.parameters = QStringList{kParameterName, kParameterCode};
        s.titles = QStringList{"Наименование", "Код ОКВЭД"};
        ReportBuilder builder(core.ws, s);
        QVERIFY(builder.buildReportQuery());
        QCOMPARE(builder.buildText(), QString("Наименование\tКод ОКВЭД\r\n"
                                              "РАЗДЕЛ А ТРАКТОРЫ\tA\r\n"
                                              "РАЗДЕЛ Б\tB\r\n"
                                              "РАЗДЕЛ В без подразделов\tC\r\n"));
    }

    // Level 1 is unchecked so that the builder must run a statement; failure injection is on only
    // for this generate call and is turned off with -1. The refusal is shown as an error, and the
    // report then counts as empty.
    void refusedStatementIsTold()
    {
        Environment env;
        CoreWorkspace core(env);
        core.setList({"A", "B", "C"});
        ReportSettings s = columns({kParameterCode});
        s.levels[0] = false;
        ReportGenerator generator(core.ws);
        generator.openFile = [](const QString &) { return Status::success(); };
        core.ws.classifierDb.setFailureInjection(0);
        QVERIFY(!generator.generate(s));
        core.ws.classifierDb.setFailureInjection(-1);
        QCOMPARE(core.ui.take(), (QStringList{"error: Операции с таким большим списком невозможны...",
                                              "info: Отчет пустой... Проверьте Ваши установки."}));
        // Every pushBusyCursor was matched by a pop, and the wait text is back to the empty text
        // it started with.
        QCOMPARE(core.feedback.busy, 0);
        QCOMPARE(core.feedback.text, QString());
    }

    // A sheet holds 65536 rows: the header and 65534 data rows are the most a report may have.
    void rowLimit_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("accepted");
        // clang-format off
        QTest::newRow("65534 rows") << 65534 << true;
        QTest::newRow("65535 rows") << 65535 << false;
        // clang-format on
    }
    void rowLimit()
    {
        QFETCH(int, rows);
        QFETCH(bool, accepted);
        QStringList lines;
        lines.reserve(rows);
        // Codes are zero-padded to six digits, for example K000042, so ordering by code keeps
        // numeric order.
        for (int i = 0; i < rows; ++i)
            lines << QStringLiteral("K%1|Наименование %1||1|").arg(i, 6, 10, QLatin1Char('0'));
        Environment env(lines);
        CoreWorkspace core(env);
        // The list is loaded straight from the whole table ordered by code, without setList, so
        // every level-1 row is in it.
        core.ws.list.replaceRows(core.ws.classifierDb.query(
            "SELECT * FROM " + core.ws.classifier->sqlTable() + " ORDER BY K_O_D"));
        // A preset wait text checks that the generator puts back the text it found, not an empty
        // one.
        core.feedback.text = "ед. изм.";
        ReportGenerator generator(core.ws);
        QStringList opened;
        generator.openFile = [&opened](const QString &f) {
            opened << f;
            return Status::success();
        };
        const ReportSettings s = columns({kParameterCode, kParameterName, kParameterNote});
        QCOMPARE(generator.generate(s), accepted);
        // The row count is known even when the report is refused.
        QCOMPARE(generator.reportRowCount(), rows);
        if (accepted) {
            QVERIFY(core.ui.take().isEmpty());
            QCOMPARE(opened.size(), 1);
            QCOMPARE(reportsIn(generator.reportsFolder()), QStringList{QFileInfo(opened.at(0)).fileName()});
            // The progress runs up to 100 and the bar is cleared at the end.
            QCOMPARE(core.feedback.progress.value(core.feedback.progress.size() - 2), 100);
            QCOMPARE(core.feedback.progress.last(), 0);
        } else {
            QCOMPARE(core.ui.take(),
                     QStringList{"error: Excel не может работать с отчетами из более чем 65536 строк."});
            QVERIFY(opened.isEmpty());
            QVERIFY(reportsIn(generator.reportsFolder()).isEmpty());
        }
        QCOMPARE(core.feedback.busy, 0);
        QCOMPARE(core.feedback.text, QString("ед. изм."));
    }

    // Rows read by the statement go into the workbook as they come: past the limit the report is refused
    // all the same, and nothing is left in the folder.
    void rowLimitOfRowsReadAgain()
    {
        QStringList lines;
        // kMaxDataRows + 1 first-level rows, one more than allowed.
        for (int i = 0; i < ReportBuilder::kMaxDataRows + 1; ++i)
            lines << QStringLiteral("K%1|Наименование %1||1|").arg(i, 6, 10, QLatin1Char('0'));
        // A second level, so that the first alone is read again rather than the list's own rows.
        lines << "Z|Второй уровень|K000000|2|";
        Environment env(lines);
        CoreWorkspace core(env);
        core.ws.list.replaceRows(core.ws.classifierDb.query(
            "SELECT * FROM " + core.ws.classifier->sqlTable() + " ORDER BY K_O_D"));
        // maxLevel 2 confirms that the extra row made a second level.
        QCOMPARE(core.ws.maxLevel, 2);
        ReportGenerator generator(core.ws);
        QStringList opened;
        generator.openFile = [&opened](const QString &f) {
            opened << f;
            return Status::success();
        };
        ReportSettings s = columns({kParameterCode, kParameterName});
        // Only level 1 is checked, so the rows come from a statement, and the limit must be caught
        // as they come in.
        s.levels.fill(false);
        s.levels[0] = true;
        QVERIFY(!generator.generate(s));
        QCOMPARE(generator.reportRowCount(), ReportBuilder::kMaxDataRows + 1);
        QCOMPARE(core.ui.take(),
                 QStringList{"error: Excel не может работать с отчетами из более чем 65536 строк."});
        QVERIFY(opened.isEmpty());
        QVERIFY(reportsIn(generator.reportsFolder()).isEmpty());
        QCOMPARE(core.feedback.busy, 0);
    }

    void workbookIsOpenedOrRefused_data()
    {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<bool>("openerWorks");
        QTest::addColumn<bool>("done");
        // clang-format off
        QTest::newRow("written and opened") << true << true << true;
        // The workbook is written, but the opener fails.
        QTest::newRow("no application opens it") << true << false << false;
        // The reports folder cannot be created.
        QTest::newRow("folder cannot be made") << false << true << false;
        // clang-format on
    }
    void workbookIsOpenedOrRefused()
    {
        QFETCH(bool, folderWritable);
        QFETCH(bool, openerWorks);
        QFETCH(bool, done);
        Environment env;
        CoreWorkspace core(env);
        ReportGenerator generator(core.ws);
        if (!folderWritable)
            writeFile(generator.reportsFolder(), "a file where the folder should be");
        QStringList opened;
        // openerWorks is captured by reference, so each data row decides the opener's answer.
        generator.openFile = [&](const QString &f) {
            opened << f;
            return openerWorks ? Status::success() : Status::failure("no application");
        };
        QCOMPARE(generator.generate(columns({kParameterCode})), done);
        // A workbook that was written but not opened is named in full.
        const QString unopened = folderWritable ? "\n" + opened.value(0) : QString();
        QCOMPARE(core.ui.take(),
                 done ? QStringList{} : QStringList{"error: Невозможно запустить MS Excel" + unopened});
        QCOMPARE(opened.size(), folderWritable ? 1 : 0);
        if (folderWritable) {
            const XlsxSheet sheet = readXlsx(opened.at(0));
            QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
            // The header plus the three top-level rows of the fixture.
            QCOMPARE(sheet.rows, 4);
        }
    }

    // Three runs in a row must give three distinct .xlsx paths, and all three files must stay in
    // the folder.
    void reportsNeverOverwriteEachOther()
    {
        Environment env;
        CoreWorkspace core(env);
        ReportGenerator generator(core.ws);
        QStringList opened;
        generator.openFile = [&opened](const QString &f) {
            opened << f;
            return Status::success();
        };
        const ReportSettings s = columns({kParameterCode});
        for (int i = 0; i < 3; ++i)
            QVERIFY(generator.generate(s));
        // Distinctness is checked through a set built from the opened paths.
        QCOMPARE(QSet<QString>(opened.begin(), opened.end()).size(), 3);
        QCOMPARE(reportsIn(generator.reportsFolder()).size(), 3);
        for (const QString &f : opened)
            QVERIFY(f.endsWith(".xlsx"));
    }
};

// QTEST_GUILESS_MAIN starts a QCoreApplication, since this path uses no widgets.
QTEST_GUILESS_MAIN(TestReportBuilder)
#include "tst_reportbuilder.moc"

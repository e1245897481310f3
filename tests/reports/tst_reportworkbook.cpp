/*
 * Checks the report workbook writer and the RTF helpers, each test slot in its own QTemporaryDir
 * so nothing carries over between them. The workbook tests save tab-separated, CRLF-ended text
 * with saveNewReportWorkbook and read the file back through readXlsx, which runs an external
 * Python with openpyxl. They check cell text, the text number format, a new file for every save,
 * and that a failed save leaves nothing behind. The RTF tests are data-driven:
 * looksLikeCompleteRtf is given raw bytes, and rtfToHtml is given a file path whose result is
 * either HTML or an error message.
 */
#include "fixture.h"
#include "reports/reportworkbook.h"
#include "reports/rtfdocument.h"
#include "verifyok.h"
#include "xlsxreader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

class TestReportWorkbook : public QObject
{
    Q_OBJECT

private slots:
    // Every line is a row and every field a cell, from the first cell, all of them text, so that a
    // reader keeps codes and names exactly as written.
    void cellsReadBackAsText()
    {
        // The workbook goes into a subfolder that does not exist in this fresh directory, so the
        // save has to create it before the later folder-name check can pass.
        QTemporaryDir dir;
        // The rows hold a dotted code, a code with leading zeros, a value starting with "=", one
        // shaped like an exponent number, a field containing a bare newline, and a row of empty
        // fields; each must come back exactly as written.
        const QStringList lines{
            "Код\tНаименование\tПримечание",
            "01.11\tПшеница\t",
            "0012\t -прочие\t=1+1",
            "1E5\t\tстрока\nвторая",
            "\t\t",
        };
        // Rows end with CRLF, including the last one, yet the sheet must have 5 rows, so the final
        // terminator must not start a sixth row; the bare "\n" inside row 4 must not split it
        // either.
        const QString text = lines.join("\r\n") + "\r\n";
        const Result<SavedWorkbook> saved = saveNewReportWorkbook(dir.filePath("Отчеты"), text, 3);
        VORN_VERIFY_OK(saved);
        const QString path = saved.value().path;
        QCOMPARE(saved.value().cutCells, 0);
        QCOMPARE(QFileInfo(path).dir().dirName(), QString("Отчеты"));
        QVERIFY(QFileInfo(path).fileName().startsWith("Отчет "));

        const XlsxSheet sheet = readXlsx(path);
        QVERIFY2(sheet.error.isEmpty(), qPrintable(sheet.error));
        QCOMPARE(sheet.rows, 5);
        QCOMPARE(sheet.columns, 3);
        QCOMPARE(sheet.cells.size(), 5);
        // Splitting each line on tabs gives three fields even for "\t\t", which yields three empty
        // strings, so every row is compared against exactly three cells.
        for (int r = 0; r < lines.size(); ++r) {
            const QStringList fields = lines.at(r).split('\t');
            QCOMPARE(sheet.cells.at(r).size(), 3);
            for (int c = 0; c < 3; ++c) {
                const XlsxCell &cell = sheet.cells.at(r).at(c);
                const QString where = QStringLiteral("row %1 column %2").arg(r + 1).arg(c + 1);
                // The format check also runs on empty cells, so the text format "@" must be set on
                // every cell of the grid, not only on filled ones.
                QVERIFY2(cell.format == "@", qPrintable(where + ": " + cell.format));
                QCOMPARE(cell.value, fields.at(c));
                QCOMPARE(cell.empty, fields.at(c).isEmpty());
                // Only filled cells are checked for the string type, because an empty cell has no
                // value and so no meaningful data type.
                if (!cell.empty)
                    QVERIFY2(cell.type == "s", qPrintable(where + ": " + cell.type));
            }
        }
        // Only the workbook is left in the folder, readable like any document.
        QCOMPARE(QDir(dir.filePath("Отчеты")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(path).fileName()});
        // The file must be readable by others as well as the owner, judged by the permission bits
        // alone.
        QVERIFY(QFileInfo(path).permissions() & QFile::ReadOther);
    }

    void earlierReportIsNeverOverwritten()
    {
        QTemporaryDir dir;
        // valueOr({}) yields an empty path when the save fails, which the next check catches.
        const QString first = saveNewReportWorkbook(dir.path(), "a\r\n", 1).valueOr({}).path;
        QVERIFY(!first.isEmpty());
        // The first file's bytes are captured before two more saves go into the same folder, so
        // the comparison below would show any overwrite.
        const QByteArray firstBytes = [&] {
            QFile f(first);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        const QString second = saveNewReportWorkbook(dir.path(), "b\r\n", 1).valueOr({}).path;
        const QString third = saveNewReportWorkbook(dir.path(), "c\r\n", 1).valueOr({}).path;
        QVERIFY(!second.isEmpty() && !third.isEmpty());
        // Three distinct paths mean each save chose a fresh name, even though all were made in the
        // same folder one after another.
        QCOMPARE(QSet<QString>({first, second, third}).size(), 3);
        QFile f(first);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), firstBytes);
        QCOMPARE(readXlsx(third).cells.value(0).value(0).value, QString("c"));
    }

    void unwritableFolderLeavesNothing()
    {
        QTemporaryDir dir;
        // A plain file stands where the folder should be, so the save cannot create or use the
        // folder.
        writeFile(dir.filePath("blocked"), "not a folder");
        const Result<SavedWorkbook> saved = saveNewReportWorkbook(dir.filePath("blocked"), "a\r\n", 1);
        QVERIFY(!saved.ok());
        QVERIFY(!saved.error().isEmpty());
        // Only the blocking file remains afterwards, so no partial or temporary workbook is left
        // behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"blocked"});
    }

    void rtfIsRecognised_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("complete");
        // clang-format off
        QTest::newRow("document") << QByteArray("{\\rtf1\\ansi {\\b bold} text\\par}") << true;
        // Escaped braces and an escaped backslash do not count as group delimiters, so this text
        // is balanced.
        QTest::newRow("escaped braces") << QByteArray("{\\rtf1 a \\{ b \\} c\\\\}") << true;
        // The four bytes after \bin4 are raw data that happen to be braces; the row still expects
        // a complete document.
        QTest::newRow("binary data with braces") << QByteArray("{\\rtf1 {\\pict\\bin4 }}{{}}") << true;
        // Bytes and a line break before the opening brace are still accepted.
        QTest::newRow("leading blanks and mark") << QByteArray("\xEF\xBB\xBF\r\n{\\rtf1 x}") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("plain text") << QByteArray("hello world") << false;
        QTest::newRow("cut short") << QByteArray("{\\rtf1\\ansi {\\b bold} text") << false;
        QTest::newRow("too many closing") << QByteArray("{\\rtf1 }}") << true; // readers stop at the end
        // A leading brace alone is not enough; a different control word after it is rejected.
        QTest::newRow("other braces") << QByteArray("{\\rtx1 }") << false;
        // clang-format on
    }
    void rtfIsRecognised()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, complete);
        QCOMPARE(looksLikeCompleteRtf(bytes), complete);
    }

    void rtfBecomesHtml_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // null: no file at all
        QTest::addColumn<QString>("expected"); // in the HTML, or the start of the message
        // clang-format off
        QTest::newRow("cyrillic document")
            << QByteArray(
                   "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0 Arial;}}\\f0 \\'cf\\'eb\\'e0\\'ed plan\\par}")
            << "&#1055;&#1083;&#1072;&#1085; plan";
        // A null array means no file is written, which tests the missing-file message, while the
        // next row's empty but non-null array writes an empty file.
        QTest::newRow("missing") << QByteArray() << "Файл отчета не найден:";
        QTest::newRow("empty") << QByteArray("")
                               << "Файл отчета пуст, поврежден или не является документом RTF:";
        QTest::newRow("not rtf") << QByteArray("PK\x03\x04 zip") << "Файл отчета пуст, поврежден";
        QTest::newRow("damaged") << QByteArray("{\\rtf1 {\\b cut") << "Файл отчета пуст, поврежден";
        // clang-format on
    }
    void rtfBecomesHtml()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("-plan.rtf"); // a name like an option is still a file
        if (!bytes.isNull())
            writeFile(path, bytes);
        const Result<QString> converted = rtfToHtml(path);
        const QString html = converted.valueOr({});
        const QString &error = converted.error();
        // Expected texts beginning with "&#" are numeric character references looked for in the
        // HTML; any other expected text is the beginning of an error message.
        if (expected.startsWith("&#")) {
            QVERIFY2(html.contains(expected), qPrintable(html + error));
            QVERIFY(converted.ok());
        } else {
            QVERIFY(!converted.ok());
            QVERIFY2(error.startsWith(expected), qPrintable(error));
            // Every error message must name the file path it concerns.
            QVERIFY(error.contains(path));
        }
        // The converter leaves nothing next to the document.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), bytes.isNull() ? 0 : 1);
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestReportWorkbook)
#include "tst_reportworkbook.moc"

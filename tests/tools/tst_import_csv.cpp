// vorn-import on classifier CSV files: what goes in comes back out of the database, bad input is refused
// with file and line, and nothing is left on disk by a failed import.
#include "data/database.h"
#include "importer.h"
#include "importtestutil.h"
#include "verifyok.h"

#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// One expected classifier record, used both to write the CSV and to check what was stored; level
// is 64-bit so it compares directly with toLongLong.
struct Row
{
    QString code, name, parent;
    qint64 level;
    QString note;
};

// Quotes a field only when it holds a comma, a double quote, LF or CR, and doubles the inner
// quotes: a,b becomes "a,b" and say "x" becomes "say ""x""".
QString csvField(const QString &s)
{
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    QString q = s;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Repeats a phrase holding a comma, guillemets and Cyrillic until the text is at least n
// characters long, then cuts it to exactly n; fixtureRows asks for 300, more than 255.
QString longText(int n)
{
    const QString word = QStringLiteral("Длинное примечание №1 «в кавычках», ");
    QString s;
    while (s.size() < n)
        s += word;
    s.truncate(n);
    return s;
}

// Holds quotes and commas in a name, blank lines and a CRLF inside notes, long texts, leading and
// trailing blanks, apostrophes in codes, Ё and ё, and empty parents and notes. The rows are listed
// in K_O_D order, which roundTrip relies on when it compares them with ORDER BY K_O_D.
QList<Row> fixtureRows()
{
    return {
        {QStringLiteral("01"), QStringLiteral("Продукция \"растениеводства\", прочая"), QString(), 1,
         QStringLiteral("Эта группировка включает:\n- выращивание\n\nне включает: \"\"")},
        {QStringLiteral("01.1"), longText(300), QStringLiteral("01"), 2, longText(300)},
        {QStringLiteral("01.2"), QStringLiteral("  пробелы по краям  "), QStringLiteral("01"), 2, QString()},
        {QStringLiteral("02'A"), QStringLiteral("Код с апострофом"), QString(), 1, QStringLiteral("a,b,c")},
        {QStringLiteral("02'A.1"), QStringLiteral("ЁЖИК ёжик"), QStringLiteral("02'A"), 2,
         QStringLiteral("строка 1\r\nстрока 2")},
    };
}

// Turns text into the file's bytes: plain UTF-8, UTF-8 with the byte-order mark, or any encoding
// QStringEncoder knows. The assert catches text that encoding cannot hold, in debug builds only.
QByteArray encode(const QString &text, const QByteArray &encoding)
{
    if (encoding == "utf-8")
        return text.toUtf8();
    if (encoding == "utf-8-bom")
        return "\xEF\xBB\xBF" + text.toUtf8();
    QStringEncoder enc(encoding.constData());
    const QByteArray bytes = enc.encode(text);
    Q_ASSERT(!enc.hasError());
    return bytes;
}

// Returns true only when the file opens and every byte is written; the file is closed when f goes
// out of scope.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestImportCsv : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void unitsAndQuotedTableName();
    void fullTextIndex();
    void libraryReportsProgress();
    void badInput_data();
    void badInput();
    void encoding_data();
    void encoding();
    void staleTemporaryFilesRemoved();
    void killedImportLeavesNothingForLong();
    void demoClassifier();

private:
    // One temporary folder for the whole test case; each test and each data row works in a
    // subfolder of its own.
    QTemporaryDir m_dir;
};

// Every test runs the importer executable, so a missing one fails at the start rather than in each
// test.
void TestImportCsv::initTestCase()
{
    QVERIFY2(!importExecutable().isEmpty(), "VORN_IMPORT is not set");
    QVERIFY(QFile::exists(importExecutable()));
    QVERIFY(m_dir.isValid());
}

// Each row writes the same records with a different encoding and line end. The last row also
// reverses the column order, which checks that columns are matched by their header names.
void TestImportCsv::roundTrip_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("eol");
    QTest::addColumn<bool>("reordered");
    QTest::newRow("utf-8 LF") << QByteArray("utf-8") << QStringLiteral("\n") << false;
    QTest::newRow("utf-8 BOM CRLF") << QByteArray("utf-8-bom") << QStringLiteral("\r\n") << false;
    QTest::newRow("windows-1251 CRLF") << QByteArray("windows-1251") << QStringLiteral("\r\n") << false;
    QTest::newRow("windows-1251 LF, columns reordered")
        << QByteArray("windows-1251") << QStringLiteral("\n") << true;
}

void TestImportCsv::roundTrip()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, eol);
    QFETCH(bool, reordered);

    const QList<Row> rows = fixtureRows();
    // The header follows the column order of the records below.
    QString text = reordered ? QStringLiteral("PRIM,NUM_UR,REL_KOD,INTERPRET,K_O_D") + eol
                             : QStringLiteral("K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM") + eol;
    for (const Row &r : rows) {
        const QStringList f = {csvField(r.code), csvField(r.name), csvField(r.parent),
                               QString::number(r.level), csvField(r.note)};
        // Reverses the field order to match the reversed header.
        if (reordered)
            text += QStringList{f[4], f[3], f[2], f[1], f[0]}.join(u',') + eol;
        else
            text += f.join(u',') + eol;
    }
    // A folder per data row, named after its tag with blanks replaced, so rows do not see each
    // other's outputs: "utf-8 LF" becomes "utf-8_LF".
    const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(dir));
    const QString csv = dir + QStringLiteral("/in.csv");
    const QString out = dir + QStringLiteral("/out.sqlite");
    QVERIFY(writeFile(csv, encode(text, encoding)));

    // Only input and output are given, and the checks below read the table REVO_VI.
    const RunResult r = runImport({csv, out});
    QCOMPARE(r.status, 0);
    // Progress is written to standard error and must reach 100%.
    QVERIFY2(r.err.contains(QStringLiteral("100%")), qPrintable(r.err));
    // After success, only the input and the output remain: no temporary or journal files.
    QCOMPARE(leftovers(dir, {QStringLiteral("in.csv"), QStringLiteral("out.sqlite")}), QStringList());

    withDatabase(out, [&](QSqlDatabase &db) {
        // The stored column order is fixed whatever order the CSV used.
        QList<QVariantList> columns = selectAll(db, QStringLiteral("PRAGMA table_info(\"REVO_VI\")"));
        QStringList names;
        for (const QVariantList &c : columns)
            names.append(c.at(1).toString());
        QCOMPARE(names,
                 QStringList({QStringLiteral("K_O_D"), QStringLiteral("INTERPRET"), QStringLiteral("REL_KOD"),
                              QStringLiteral("NUM_UR"), QStringLiteral("PRIM")}));

        const QList<QVariantList> got =
            selectAll(db, QStringLiteral("SELECT K_O_D, INTERPRET, REL_KOD, NUM_UR, PRIM, typeof(NUM_UR) "
                                         "FROM \"REVO_VI\" ORDER BY K_O_D"));
        QCOMPARE(got.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const Row &e = rows.at(i);
            QCOMPARE(got[i][0].toString(), e.code);
            QCOMPARE(got[i][1].toString(), e.name);
            QCOMPARE(got[i][2].toString(), e.parent);
            QCOMPARE(got[i][3].toLongLong(), e.level);
            QCOMPARE(got[i][4].toString(), e.note);
            // NUM_UR must be stored with integer type, not as the text it was read from.
            QCOMPARE(got[i][5].toString(), QStringLiteral("integer"));
        }
        // Empty parents are stored as empty text, so "REL_KOD = ''" finds the top level.
        QCOMPARE(selectAll(db, QStringLiteral("SELECT count(*) FROM \"REVO_VI\" WHERE REL_KOD = ''"))[0][0]
                     .toInt(),
                 2);

        // Expects three indexes, which sort by name to this order: a unique one on K_O_D, and one
        // each on NUM_UR and REL_KOD.
        const QList<QVariantList> indexes = selectAll(
            db, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list('REVO_VI') ORDER BY name"));
        QCOMPARE(indexes.size(), 3);
        QCOMPARE(indexes[0][0].toString(), QStringLiteral("REVO_VI_K_O_D"));
        QCOMPARE(indexes[0][1].toInt(), 1);
        QCOMPARE(indexes[1][0].toString(), QStringLiteral("REVO_VI_NUM_UR"));
        QCOMPARE(indexes[2][0].toString(), QStringLiteral("REVO_VI_REL_KOD"));
        const QList<QVariantList> numUr = selectAll(
            db, QStringLiteral("SELECT name FROM pragma_index_info('REVO_VI_NUM_UR') ORDER BY seqno"));
        // The NUM_UR index has K_O_D as its second column.
        QCOMPARE(numUr.size(), 2);
        QCOMPARE(numUr[0][0].toString(), QStringLiteral("NUM_UR"));
        QCOMPARE(numUr[1][0].toString(), QStringLiteral("K_O_D"));
    });
}

// The optional units file is matched to codes by K_O_D and lands in a table named after the main
// table plus "_UNIT", with a unique index on K_O_D. This units file uses CRLF and a quoted unit
// holding a comma.
void TestImportCsv::unitsAndQuotedTableName()
{
    const QString dir = m_dir.filePath(QStringLiteral("units"));
    QVERIFY(QDir().mkpath(dir));
    const QString csv = dir + QStringLiteral("/in.csv");
    const QString units = dir + QStringLiteral("/units.csv");
    const QString out = dir + QStringLiteral("/out.sqlite");
    QVERIFY(writeFile(csv, "K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\n1,One,,1,\n1.1,One one,1,2,\n"));
    QVERIFY(writeFile(units, QStringLiteral("K_O_D,UNIT\r\n1.1,\"тонна, т\"\r\n1,шт\r\n").toUtf8()));
    // A table name with a quote and a blank must reach SQLite as one quoted identifier.
    const QString table = QStringLiteral("MY \"T");
    const RunResult r =
        runImport({QStringLiteral("--table"), table, QStringLiteral("--units"), units, csv, out});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    withDatabase(out, [&](QSqlDatabase &db) {
        // As an SQL identifier the name is quoted with its inner quote doubled: MY "T becomes "MY
        // ""T".
        QCOMPARE(selectAll(db, QStringLiteral("SELECT count(*) FROM \"MY \"\"T\""))[0][0].toInt(), 2);
        const QList<QVariantList> u =
            selectAll(db, QStringLiteral("SELECT * FROM \"MY \"\"T_UNIT\" ORDER BY K_O_D"));
        QCOMPARE(u.size(), 2);
        QCOMPARE(u[0].size(), 2);
        QCOMPARE(u[0][0].toString(), QStringLiteral("1"));
        QCOMPARE(u[0][1].toString(), QStringLiteral("шт"));
        QCOMPARE(u[1][1].toString(), QStringLiteral("тонна, т"));
        const QList<QVariantList> idx =
            selectAll(db, QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list('MY \"T_UNIT')"));
        QCOMPARE(idx.size(), 1);
        QCOMPARE(idx[0][0].toString(), QStringLiteral("MY \"T_UNIT_K_O_D"));
        QCOMPARE(idx[0][1].toInt(), 1);
    });

    // Re-importing replaces the output in one piece.
    QVERIFY(writeFile(csv, "K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\n9,Nine,,1,\n"));
    // This run has no --units, so the units table from the first run must be gone afterwards.
    QCOMPARE(runImport({QStringLiteral("--table"), table, csv, out}).status, 0);
    withDatabase(out, [&](QSqlDatabase &db) {
        QCOMPARE(selectAll(db, QStringLiteral("SELECT K_O_D FROM \"MY \"\"T\""))[0][0].toString(),
                 QStringLiteral("9"));
        QCOMPARE(selectAll(db, QStringLiteral(
                                   "SELECT count(*) FROM sqlite_master WHERE name = 'MY \"T_UNIT'"))[0][0]
                     .toInt(),
                 0);
    });
}

// The importer writes the full-text index of names and notes beside the table, under the table's name, and
// the program's connection finds rows through it by any form of a word.
void TestImportCsv::fullTextIndex()
{
    const QString dir = m_dir.filePath(QStringLiteral("fts"));
    QVERIFY(QDir().mkpath(dir));
    const QString csv = dir + QStringLiteral("/in.csv");
    const QString out = dir + QStringLiteral("/out.sqlite");
    // The input lists code 2 before 1 and 1.1; the checks below show that the index still numbers
    // its rows in code order.
    QVERIFY(writeFile(csv, QStringLiteral("K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\n"
                                          "2,Tyres,,1,\"йод, не иод\"\n"
                                          "1,Шины для тракторов,,1,\n"
                                          "1.1,Ёлки искусственные,1,2,см. также шину\n")
                               .toUtf8()));
    // The table name holds both an apostrophe and a double quote, so every table beside the index
    // must be named and quoted correctly for both.
    const QString table = QStringLiteral("MY 'T\"");
    const RunResult r = runImport({QStringLiteral("--table"), table, csv, out});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    vorn::Database db;
    // Opened through the program's own Database class rather than withDatabase.
    db.open(out, vorn::Database::Mode::ReadOnly);
    const QString fts = vorn::Database::quoteIdentifier(table + QStringLiteral("_FTS"));
    QVERIFY(db.tableExists(table + QStringLiteral("_FTS")));
    // One index row for each classifier row.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM ") + fts).toInt(), 3);
    // Returns the codes matching a full-text MATCH expression, sorted by code.
    const auto codes = [&](const QString &match) {
        QStringList out;
        const vorn::RowSet rows =
            db.query(QStringLiteral("SELECT K_O_D FROM ") + fts + QStringLiteral(" WHERE ") + fts +
                         QStringLiteral(" MATCH ? ORDER BY K_O_D"),
                     {match});
        for (int i = 0; i < rows.recordCount(); ++i)
            out << rows.valueAt(i, 0).toString();
        return out;
    };
    // "шин" restricted to INTERPRET finds only 1, while without the filter 1.1 also matches
    // through "шину" in its note. "елк" finds "Ёлки", so Ё matches е. "трак"* is a prefix match,
    // "tyre" finds "Tyres", and "йод" in PRIM finds 2, whose note says "йод, не иод".
    QCOMPARE(codes(QStringLiteral("INTERPRET : \"шин\"")), QStringList{QStringLiteral("1")});
    QCOMPARE(codes(QStringLiteral("\"шин\"")), (QStringList{QStringLiteral("1"), QStringLiteral("1.1")}));
    QCOMPARE(codes(QStringLiteral("\"елк\"")), QStringList{QStringLiteral("1.1")});
    QCOMPARE(codes(QStringLiteral("\"трак\"*")), QStringList{QStringLiteral("1")});
    QCOMPARE(codes(QStringLiteral("\"tyre\"")), QStringList{QStringLiteral("2")});
    QCOMPARE(codes(QStringLiteral("PRIM : \"йод\"")), QStringList{QStringLiteral("2")});
    // Codes are found by their keys, and a code's row by the code, through the tables beside the index.
    const QString keys = vorn::Database::quoteIdentifier(table + QStringLiteral("_FTS_KEYS"));
    const QString byCode = vorn::Database::quoteIdentifier(table + QStringLiteral("_FTS_CODES"));
    // The key "11" in the keys table leads through the index rowid to code 1.1.
    QCOMPARE(db.scalar(QStringLiteral("SELECT f.K_O_D FROM ") + keys + QStringLiteral(" k JOIN ") + fts +
                           QStringLiteral(" f ON f.rowid = k.ID WHERE k.KEY = ?"),
                       {QStringLiteral("11")})
                 .toString(),
             QStringLiteral("1.1"));
    // The codes table leads from code 2 to its own index row.
    QCOMPARE(db.scalar(QStringLiteral("SELECT f.K_O_D FROM ") + byCode + QStringLiteral(" c JOIN ") + fts +
                           QStringLiteral(" f ON f.rowid = c.ID WHERE c.K_O_D = ?"),
                       {QStringLiteral("2")})
                 .toString(),
             QStringLiteral("2"));
    // The descendants of a code, as the span of rows kept beside the code's row: "1.1" alone below "1".
    const QString spans = vorn::Database::quoteIdentifier(table + QStringLiteral("_FTS_SPANS"));
    // Only code 1 has descendants, so the spans table has one row: LO and HI are the index rowids
    // of the first and last descendant, both 1.1, and DEEPEST reads 1.
    const vorn::RowSet spanned = db.query(
        QStringLiteral("SELECT c.K_O_D, lo.K_O_D, hi.K_O_D, s.DEEPEST FROM ") + spans +
        QStringLiteral(" s JOIN ") + byCode + QStringLiteral(" c ON c.ID = s.ID JOIN ") + fts +
        QStringLiteral(" lo ON lo.rowid = s.LO JOIN ") + fts + QStringLiteral(" hi ON hi.rowid = s.HI"));
    QCOMPARE(spanned.recordCount(), 1);
    QCOMPARE(spanned.valueAt(0, 0).toString(), QStringLiteral("1"));
    QCOMPARE(spanned.valueAt(0, 1).toString(), QStringLiteral("1.1"));
    QCOMPARE(spanned.valueAt(0, 2).toString(), QStringLiteral("1.1"));
    QCOMPARE(spanned.valueAt(0, 3).toInt(), 1);
    // The index numbers its rows in code order, which its ranking relies on for ties.
    QCOMPARE(codes(QStringLiteral("\"шин\" OR \"tyre\" OR \"елк\"")),
             (QStringList{QStringLiteral("1"), QStringLiteral("1.1"), QStringLiteral("2")}));
    // Rowid order is code order (1, 1.1, 2) although the CSV listed 2 first.
    const vorn::RowSet order =
        db.query(QStringLiteral("SELECT K_O_D FROM ") + fts + QStringLiteral(" ORDER BY rowid"));
    QCOMPARE(order.recordCount(), 3);
    QCOMPARE(order.valueAt(0, 0).toString(), QStringLiteral("1"));
    QCOMPARE(order.valueAt(1, 0).toString(), QStringLiteral("1.1"));
    QCOMPARE(order.valueAt(2, 0).toString(), QStringLiteral("2"));
}

// Calls the importer's library function in-process instead of the executable, on 5000 rows with
// zero-padded codes from "00000" to "04999", and records every percentage passed to the callback.
void TestImportCsv::libraryReportsProgress()
{
    const QString dir = m_dir.filePath(QStringLiteral("progress"));
    QVERIFY(QDir().mkpath(dir));
    QString text = QStringLiteral("K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\n");
    for (int i = 0; i < 5000; ++i)
        text += QStringLiteral("%1,Name %1,,1,\n").arg(i, 5, 10, QLatin1Char('0'));
    QVERIFY(writeFile(dir + QStringLiteral("/in.csv"), text.toUtf8()));

    QList<int> seen;
    // The arguments are the CSV, no units file, the table name, the output, and the progress
    // callback.
    const vorn::import::ImportStatus imported = vorn::import::importClassifierCsv(
        dir + QStringLiteral("/in.csv"), {}, QStringLiteral("OKP"), dir + QStringLiteral("/out.sqlite"),
        [&](int p) { seen.append(p); });
    VORN_VERIFY_OK(imported);
    // A success still carries an error value, and its reason must be empty.
    QVERIFY(imported.error().reason.isEmpty());
    // Progress must report at least three values, start at 0, end at 100, and rise strictly, so no
    // value repeats.
    QVERIFY(seen.size() >= 3);
    QCOMPARE(seen.first(), 0);
    QCOMPARE(seen.last(), 100);
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY(seen[i] > seen[i - 1]);
}

void TestImportCsv::badInput_data()
{
    QTest::addColumn<QByteArray>("csv");   // content of in.csv; "-" for no file at all
    QTest::addColumn<QByteArray>("units"); // content of units.csv, or empty for no units file
    QTest::addColumn<QString>("where");    // expected "file:line" (file name only)
    QTest::addColumn<QString>("reason");   // a part of the reason

    const QByteArray header = "K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\r\n";
    QTest::newRow("missing column") << QByteArray("K_O_D,INTERPRET,REL_KOD,PRIM\r\nA,a,,x\r\n")
                                    << QByteArray() << QStringLiteral("in.csv:1:")
                                    << QStringLiteral("NUM_UR");
    // The first record spans lines 2-3, so the duplicate stands on line 5.
    QTest::newRow("duplicate code") << header + "A,a,,1,\"x\ny\"\r\nB,b,,1,\r\nA,c,,1,\r\n"
                                    << QByteArray() << QStringLiteral("in.csv:5:")
                                    << QStringLiteral("duplicate code \"A\"");
    QTest::newRow("level not a number")
        << header + "A,a,,1,\r\nB,b,A,два,\r\n"
        << QByteArray() << QStringLiteral("in.csv:3:") << QStringLiteral("NUM_UR");
    QTest::newRow("empty level") << header + "A,a,,,\r\n"
                                 << QByteArray() << QStringLiteral("in.csv:2:") << QStringLiteral("NUM_UR");
    // clang-format off
    QTest::newRow("level 0") << header + "A,a,,1,\r\nB,b,,0,\r\n"
                             << QByteArray() << QStringLiteral("in.csv:3:") << QStringLiteral("(NUM_UR) 0 is outside 1..9");
    QTest::newRow("level 10") << header + "A,a,,10,\r\n"
                              << QByteArray() << QStringLiteral("in.csv:2:") << QStringLiteral("(NUM_UR) 10 is outside 1..9");
    QTest::newRow("level -1") << header + "A,a,,-1,\r\n"
                              << QByteArray() << QStringLiteral("in.csv:2:") << QStringLiteral("outside 1..9");
    QTest::newRow("child two below") << header + "A,a,,1,\r\nB,b,A,2,\r\nC,c,A,3,\r\n"
                                     << QByteArray() << QStringLiteral("in.csv:4:")
                                     << QStringLiteral("level (NUM_UR) 3 is not one below the level 1 of the parent \"A\"");
    QTest::newRow("child on its parent's level") << header + "A,a,,2,\r\nB,b,A,2,\r\n"
                                                 << QByteArray() << QStringLiteral("in.csv:3:")
                                                 << QStringLiteral("not one below the level 2");
    QTest::newRow("child before its parent") << header + "B,b,A,3,\r\nA,a,,1,\r\n"
                                             << QByteArray() << QStringLiteral("in.csv:2:")
                                             << QStringLiteral("not one below the level 1 of the parent \"A\"");
    QTest::newRow("line break in a code") << header + "A,a,,1,\"x\ny\"\r\n\"A\nB\",b,A,2,\r\n"
                                          << QByteArray() << QStringLiteral("in.csv:4:")
                                          << QStringLiteral("the code (K_O_D) holds a control character (U+000A) at position 2");
    QTest::newRow("tab in a code") << header + "A,\"a\r\nb\",,1,\r\nA\tB,b,A,2,\r\n"
                                   << QByteArray() << QStringLiteral("in.csv:4:")
                                   << QStringLiteral("control character (U+0009)");
    // The explicit length keeps the NUL byte; a plain string literal would end at it.
    QTest::newRow("NUL in a code") << header + QByteArray("A\0,a,,1,\r\n", 10)
                                   << QByteArray() << QStringLiteral("in.csv:2:")
                                   << QStringLiteral("control character (U+0000) at position 2");
    // A units file with LF line ends and a CR inside a quoted code.
    QTest::newRow("unit code with a line break") << header + "A,a,,1,\r\n"
                                                 << QByteArray("K_O_D,UNIT\n\"A\r\",kg\n") << QStringLiteral("units.csv:2:")
                                                 << QStringLiteral("control character (U+000D)");
    // clang-format on
    QTest::newRow("empty code") << header + "A,a,,1,\r\n,b,A,2,\r\n"
                                << QByteArray() << QStringLiteral("in.csv:3:") << QStringLiteral("empty");
    // The last field is missing entirely, not empty: four fields where the header has five.
    QTest::newRow("too few fields") << header + "A,a,,1\r\n"
                                    << QByteArray() << QStringLiteral("in.csv:2:")
                                    << QStringLiteral("fields");
    QTest::newRow("quote not closed")
        << header + "A,a,,1,\r\nB,\"b,,1,\r\n"
        << QByteArray() << QStringLiteral("in.csv:3:") << QStringLiteral("quoted");
    QTest::newRow("empty file") << QByteArray() << QByteArray() << QStringLiteral("in.csv:1:")
                                << QStringLiteral("empty");
    QTest::newRow("header only") << header << QByteArray() << QStringLiteral("in.csv:2:")
                                 << QStringLiteral("no codes");
    // "-" writes no in.csv, so the importer is given a path that does not exist, and no line
    // number follows the file name.
    QTest::newRow("unreadable file") << QByteArray("-") << QByteArray() << QStringLiteral("in.csv:")
                                     << QStringLiteral("cannot read");
    QTest::newRow("duplicate unit") << header + "A,a,,1,\r\n"
                                    << QByteArray("K_O_D,UNIT\nA,kg\nA,t\n") << QStringLiteral("units.csv:3:")
                                    << QStringLiteral("duplicate");
    // A units file whose second column is not named UNIT is refused at its header.
    QTest::newRow("units without UNIT")
        << header + "A,a,,1,\r\n"
        << QByteArray("K_O_D,EI\nA,kg\n") << QStringLiteral("units.csv:1:") << QStringLiteral("UNIT");
}

// Runs each bad input twice: first with no output file, which must not appear, then over an
// existing output, which must keep its bytes.
void TestImportCsv::badInput()
{
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, units);
    QFETCH(QString, where);
    QFETCH(QString, reason);

    const QString dir = m_dir.filePath(QStringLiteral("bad-") +
                                       QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(dir));
    const QString in = dir + QStringLiteral("/in.csv");
    const QString out = dir + QStringLiteral("/out.sqlite");
    QStringList inputs;
    if (csv != "-") {
        QVERIFY(writeFile(in, csv));
        inputs.append(QStringLiteral("in.csv"));
    }
    QStringList args;
    if (!units.isEmpty()) {
        QVERIFY(writeFile(dir + QStringLiteral("/units.csv"), units));
        inputs.append(QStringLiteral("units.csv"));
        args << QStringLiteral("--units") << dir + QStringLiteral("/units.csv");
    }
    args << in << out;

    // No output appears...
    RunResult r = runImport(args);
    QVERIFY(r.status != 0);
    const QString &message = r.err;
    // The message carries the program name, then the full path, file and line, e.g. "vorn-import:
    // <dir>/in.csv:5:".
    QVERIFY2(message.contains(QStringLiteral("vorn-import: ") + dir + u'/' + where), qPrintable(r.err));
    QVERIFY2(message.contains(reason), qPrintable(r.err));
    // The failed run leaves neither an output nor a temporary file; only the inputs remain.
    QCOMPARE(leftovers(dir, inputs), QStringList());

    // ...and an existing one is left as it was.
    QVERIFY(writeFile(out, "previous database"));
    r = runImport(args);
    QVERIFY(r.status != 0);
    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("previous database"));
    QCOMPARE(leftovers(dir, inputs + QStringList{QStringLiteral("out.sqlite")}), QStringList());
}

// The encoding of a CSV file: guessed from its bytes, or as --encoding says.
void TestImportCsv::encoding_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("encoding"); // --encoding, or empty
    QTest::addColumn<QString>("name");     // the name of code B as imported, or empty when refused
    QTest::addColumn<QString>("reason");   // a part of the refusal: "in.csv:<line>: ..."

    const QByteArray header = "K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\r\n";
    const QString text = QStringLiteral("A,Зерновые культуры,,1,\r\nB,Овощи и бахчевые,A,2,\r\n");
    QByteArray damaged = header + text.toUtf8();
    damaged[header.size() + 41 + 6] = char(0xFF); // the "о" of "Овощи" on line 3
    QStringEncoder cp1251("windows-1251");
    // Encodes text as Windows-1251; it is applied only to strings that code page can hold.
    const auto ansi = [&](const QString &t) { return QByteArray(cp1251.encode(t)); };
    QStringDecoder fromAnsi("windows-1251");
    // The UTF-8 bytes of the name read as Windows-1251. This is the expected name when that
    // encoding is forced on a UTF-8 file, which is then imported without any error.
    const QString mojibake = fromAnsi.decode(QStringLiteral("Овощи и бахчевые").toUtf8());
    // clang-format off
    QTest::newRow("UTF-8") << header + text.toUtf8() << QString() << "Овощи и бахчевые" << QString();
    QTest::newRow("Windows-1251") << header + ansi(text) << QString() << "Овощи и бахчевые" << QString();
    // Windows-1251 whose bytes hold valid UTF-8 pairs.
    QTest::newRow("Windows-1251 «ГАЗПРОМ»")
        << header + ansi("A,Газ,,1,\r\nB,«ГАЗПРОМ»,A,2,\r\n") << QString() << "«ГАЗПРОМ»" << QString();
    QTest::newRow("Windows-1251 ДЁГОТЬ")
        << header + ansi("A,Смолы,,1,\r\nB,ДЁГОТЬ,A,2,\r\n") << QString() << "ДЁГОТЬ" << QString();
    QTest::newRow("UTF-8 with one bad byte") << damaged << QString() << QString()
                                             << "in.csv:3: invalid UTF-8 at byte 7 of the line";
    QTest::newRow("told UTF-8, given Windows-1251") << header + ansi(text) << "utf-8" << QString()
                                                    << "in.csv:2: invalid UTF-8 at byte 3 of the line";
    QTest::newRow("told Windows-1251, given UTF-8") << header + text.toUtf8() << "windows-1251"
                                                    << mojibake
                                                    << QString();
    // clang-format on
}

// A refusal must exit with status 1 exactly and leave only in.csv behind; a success is checked by
// the name stored for code B.
void TestImportCsv::encoding()
{
    QFETCH(QByteArray, csv);
    QFETCH(QString, encoding);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString dir = m_dir.filePath(QStringLiteral("enc-") +
                                       QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(dir));
    const QString in = dir + QStringLiteral("/in.csv");
    const QString out = dir + QStringLiteral("/out.sqlite");
    QVERIFY(writeFile(in, csv));
    QStringList args;
    if (!encoding.isEmpty())
        args << QStringLiteral("--encoding") << encoding;
    const RunResult r = runImport(args << in << out);
    if (name.isEmpty()) {
        QVERIFY(r.status == 1);
        QVERIFY2(r.err.contains(dir + u'/' + reason), qPrintable(r.err));
        QCOMPARE(leftovers(dir, {QStringLiteral("in.csv")}), QStringList());
        return;
    }
    QVERIFY2(r.status == 0, qPrintable(r.err));
    withDatabase(out, [&](QSqlDatabase &db) {
        // value(0) on the outer and inner lists gives an invalid QVariant when B is missing, so
        // the comparison fails instead of indexing out of range.
        QCOMPARE(selectAll(db, QStringLiteral("SELECT INTERPRET FROM REVO_VI WHERE K_O_D = 'B'"))
                     .value(0)
                     .value(0),
                 QVariant(name));
    });
}

// Temporary files of the same output that no running import holds are what killed imports left: a
// run removes them, and leaves those of a running import (locked) and of other outputs.
void TestImportCsv::staleTemporaryFilesRemoved()
{
    const QString dir = m_dir.filePath(QStringLiteral("stale"));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(writeFile(dir + QStringLiteral("/in.csv"), "K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\nA,a,,1,\n"));
    // Both names are temporaries of out.sqlite that no process holds, so the run must remove them.
    const QStringList stale = {QStringLiteral(".out.sqlite.importing-Ab12Cd"),
                               QStringLiteral(".out.sqlite.importing-zzzzzz")};
    // This one belongs to out.sqlite too, but it is locked below; the other belongs to a different
    // output.
    const QString held = QStringLiteral(".out.sqlite.importing-Held00");
    const QString other = QStringLiteral(".other.sqlite.importing-Xy34Zw");
    for (const QString &name : stale + QStringList{held, other})
        QVERIFY(writeFile(dir + u'/' + name, QByteArray(100000, 'x')));
    // The running import's lock, as it holds it.
    const int fd = ::open(QFile::encodeName(dir + u'/' + held).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // The exclusive, non-blocking flock must succeed here, so the importer finds the file held.
    QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);

    // The lock is released only after the import has finished.
    const RunResult r = runImport({dir + QStringLiteral("/in.csv"), dir + QStringLiteral("/out.sqlite")});
    ::close(fd);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QStringList left = leftovers(dir, {QStringLiteral("in.csv"), QStringLiteral("out.sqlite")});
    left.sort();
    QStringList kept = {held, other};
    kept.sort();
    // Exactly the held file and the other output's file remain; both lists are sorted, so
    // directory order does not matter.
    QCOMPARE(left, kept);
}

// An import killed part way leaves its temporary file; the next run of the same output removes it.
void TestImportCsv::killedImportLeavesNothingForLong()
{
    const QString dir = m_dir.filePath(QStringLiteral("killed"));
    QVERIFY(QDir().mkpath(dir));
    // 100000 rows, each with a distinct code at level 1.
    QByteArray csv = "K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\n";
    for (int i = 0; i < 100000; ++i)
        csv += "C" + QByteArray::number(i) + ",Наименование группировки номер " + QByteArray::number(i) +
               ",,1,\n";
    const QString in = dir + QStringLiteral("/in.csv");
    const QString out = dir + QStringLiteral("/out.sqlite");
    QVERIFY(writeFile(in, csv));

    QProcess p;
    // Progress arrives on standard error, so that is the channel waitForReadyRead watches.
    p.setReadChannel(QProcess::StandardError);
    p.start(importExecutable(), {in, out});
    QVERIFY(p.waitForStarted());
    // Killed once the temporary file is there and rows are going in.
    QString progress;
    // Each percentage follows a carriage return, so "\r3%" matches the 3% step and not 13% or 30%.
    // The loop gives up when 30 seconds pass with no output.
    while (!progress.contains(QStringLiteral("\r3%")) && p.waitForReadyRead(30000))
        progress += QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(progress.contains(QStringLiteral("\r3%")), qPrintable(progress));
    p.kill();
    p.waitForFinished();
    const QStringList left = leftovers(dir, {QStringLiteral("in.csv")});
    // After the kill exactly one file besides the input remains, the temporary of out.sqlite, and
    // out.sqlite itself was never created.
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.at(0).startsWith(QStringLiteral(".out.sqlite.importing-")), qPrintable(left.join(u' ')));

    // A new run on the same output clears that leftover, leaving only input and output.
    const RunResult r = runImport({in, out});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QCOMPARE(leftovers(dir, {QStringLiteral("in.csv"), QStringLiteral("out.sqlite")}), QStringList());
}

// Imports the demo CSV and checks its shape: the total and the count per level, the longest name
// and note, how many exceed 255 characters, that every parent exists one level up, and one sample
// record. The file is looked for under VORN_SOURCE_DIR, then in a second fixed folder, and the
// test is skipped when neither has it.
void TestImportCsv::demoClassifier()
{
    QString csv = qEnvironmentVariable("VORN_SOURCE_DIR") + QStringLiteral("/data/okved2.csv");
    if (!QFile::exists(csv))
        csv = QStringLiteral("/work/main/data/okved2.csv");
    if (!QFile::exists(csv))
        QSKIP("the demo classifier CSV is not there");
    const QString out = m_dir.filePath(QStringLiteral("okved.sqlite"));
    const RunResult r = runImport({QStringLiteral("--table"), QStringLiteral("OKVED"), csv, out});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    withDatabase(out, [&](QSqlDatabase &db) {
        // These counts describe the demo file and must change whenever it does.
        QCOMPARE(selectAll(db, QStringLiteral("SELECT count(*) FROM OKVED"))[0][0].toInt(), 2899);
        const QList<QVariantList> levels = selectAll(
            db, QStringLiteral("SELECT NUM_UR, count(*) FROM OKVED GROUP BY NUM_UR ORDER BY NUM_UR"));
        QCOMPARE(levels.size(), 6);
        const int expected[] = {21, 88, 272, 623, 1228, 667};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(levels[i][0].toInt(), i + 1);
            QCOMPARE(levels[i][1].toInt(), expected[i]);
        }
        QCOMPARE(selectAll(db, QStringLiteral("SELECT max(length(INTERPRET)) FROM OKVED"))[0][0].toInt(),
                 422);
        QCOMPARE(selectAll(db, QStringLiteral("SELECT max(length(PRIM)) FROM OKVED"))[0][0].toInt(), 2002);
        // Names and notes longer than 255 characters are stored whole.
        QCOMPARE(selectAll(db, QStringLiteral("SELECT count(*) FROM OKVED WHERE length(PRIM) > 255"))[0][0]
                     .toInt(),
                 641);
        QCOMPARE(
            selectAll(db, QStringLiteral("SELECT count(*) FROM OKVED WHERE length(INTERPRET) > 255"))[0][0]
                .toInt(),
            6);
        // Every parent is there, one level up.
        QCOMPARE(
            selectAll(db, QStringLiteral(
                              "SELECT count(*) FROM OKVED c LEFT JOIN OKVED p ON p.K_O_D = c.REL_KOD "
                              "WHERE c.NUM_UR > 1 AND (p.K_O_D IS NULL OR p.NUM_UR <> c.NUM_UR - 1)"))[0][0]
                .toInt(),
            0);
        // Checks one record: its parent, and the beginnings of its name and of its multi-line
        // note.
        const QList<QVariantList> a01 =
            selectAll(db, QStringLiteral("SELECT INTERPRET, REL_KOD, PRIM FROM OKVED "
                                         "WHERE K_O_D = 'A.01'"));
        QCOMPARE(a01.size(), 1);
        QCOMPARE(a01[0][1].toString(), QStringLiteral("A"));
        QVERIFY(a01[0][0].toString().startsWith(QStringLiteral("Растениеводство и животноводство, охота")));
        QVERIFY(a01[0][2].toString().startsWith(QStringLiteral("Эта группировка включает:\n- два основных")));
    });
}

// A QCoreApplication is enough for these tests, and they create no widgets.
QTEST_GUILESS_MAIN(TestImportCsv)
#include "tst_import_csv.moc"

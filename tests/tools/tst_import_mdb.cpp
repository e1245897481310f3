// Reading Access databases: vorn-import --list and the import library against what mdbtools' own
// programs print for the same files, and the refusal of damaged files and unsuitable tables.
#include "importer.h"
#include "importtestutil.h"
#include "verifyok.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vorn::import;

namespace {

const QString kMdbDir = QStringLiteral("/work/shared/data/mdb");

QString mdbFile(const QString &name)
{
    return kMdbDir + u'/' + name;
}

// A CSV field as mdb-export writes it: null is an empty unquoted field, text is quoted.
struct Cell
{
    bool null = true;
    QString text;
};

// RFC 4180 with LF records, as mdb-export prints; kept apart from the importer's own reader.
QList<QList<Cell>> parseExport(const QString &text)
{
    // Scans character by character with two flags: inQuotes says the scanner is between quotes,
    // and quoted says the current field opened a quote at some point. A record is appended only at
    // an LF, so text after the last LF is not returned; an export that ends in LF loses nothing.
    QList<QList<Cell>> records;
    QList<Cell> record;
    Cell cell;
    bool inQuotes = false, quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // Inside quotes a doubled quote is one literal quote: "x""y" yields x"y, and the
            // second quote is skipped.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell.text += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                cell.text += c;
            }
        } else if (c == u'"') {
            // A quote outside quotes reopens quoting even in mid-field, and marks the field as
            // quoted so it cannot end up null.
            inQuotes = quoted = true;
        } else if (c == u',' || c == u'\n') {
            // Example: the line a,"",\n gives three cells. The first is a (not null). The second
            // is empty text that is not null because it was quoted. The third is a null for the
            // bare empty field before the LF.
            cell.null = !quoted && cell.text.isEmpty();
            record.append(cell);
            // Resetting to a default Cell sets null back to true and clears the text for the next
            // field.
            cell = {};
            quoted = false;
            if (c == u'\n') {
                records.append(record);
                record.clear();
            }
        } else {
            cell.text += c;
        }
    }
    return records;
}

QString tool(const QString &name)
{
    // Returns an empty string when the program is not on PATH; the tests use that to skip when
    // mdbtools is absent.
    return QStandardPaths::findExecutable(name);
}

QString runTool(const QString &name, const QStringList &args)
{
    QProcess p;
    p.start(tool(name), args);
    // Waits up to 60 seconds and then reads whatever standard output exists. The exit status is
    // not checked, so a failing tool shows up as missing or short output in the comparison.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool copyPrefix(const QString &from, const QString &to, qint64 bytes)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // read returns at most the requested number of bytes, so a prefix longer than the source gives
    // a full copy and still reports success.
    const QByteArray data = in.read(bytes);
    return out.write(data) == data.size();
}

// A copy of `from` whose 4 KB block `target` holds a copy of its block `source`, as a damaged disk or a
// botched copy leaves a file.
bool copyWithBlockCopied(const QString &from, const QString &to, int source, int target)
{
    constexpr qsizetype kBlock = 4096;
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    // Example: source 380 and target 209 replace bytes 856064 to 860159 with bytes 1556480 to
    // 1560575; the file keeps its length when both blocks lie wholly inside it.
    QByteArray bytes = in.readAll();
    bytes.replace(target * kBlock, kBlock, bytes.mid(source * kBlock, kBlock));
    return out.write(bytes) == bytes.size();
}

} // namespace

class TestImportMdb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listMatchesMdbTools_data();
    void listMatchesMdbTools();
    void tableMatchesMdbExport_data();
    void tableMatchesMdbExport();
    void classifierImportNeedsItsColumns_data();
    void classifierImportNeedsItsColumns();
    void damagedFileRefused_data();
    void damagedFileRefused();
    void damageElsewhereDoesNotBlockATable();
    void blockCopiedOverAnotherEnds_data();
    void blockCopiedOverAnotherEnds();
    void newCatalogue();

private:
    // One temporary directory serves the whole run. Each data row makes its own subdirectory under
    // it, named from the data tag, so leftover checks see only that row's files.
    QTemporaryDir m_dir;
};

void TestImportMdb::initTestCase()
{
    // A QSKIP in initTestCase skips every test function of the class, not just this one.
    if (!QFile::exists(mdbFile(QStringLiteral("nwind.mdb"))))
        QSKIP("the sample Access files are not there");
    // The command-line checks below start this program, so the built executable must exist.
    QVERIFY(QFile::exists(importExecutable()));
    QVERIFY(m_dir.isValid());
}

void TestImportMdb::listMatchesMdbTools_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("Jet 3") << QStringLiteral("nwind.mdb");
    QTest::newRow("Jet 4") << QStringLiteral("DateTestDatabase.mdb");
}

void TestImportMdb::listMatchesMdbTools()
{
    QFETCH(QString, file);
    // Both tools are needed: mdb-tables gives the table names and mdb-export gives each table's
    // rows to count.
    if (tool(QStringLiteral("mdb-tables")).isEmpty() || tool(QStringLiteral("mdb-export")).isEmpty())
        QSKIP("mdbtools is not installed");
    // The expected list is built as one line per table, holding the name and the row count
    // separated by a tab, which is the form --list must print.
    const RunResult r = runImport({QStringLiteral("--list"), mdbFile(file)});
    QVERIFY2(r.status == 0, qPrintable(r.err));

    QStringList expected;
    // mdb-tables -1 prints one name per line; empty parts are dropped, so a trailing LF adds no
    // table.
    for (const QString &name : runTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), mdbFile(file)})
                                   .split(u'\n', Qt::SkipEmptyParts)) {
        // Binary fields are exported as hex text here; only the number of records matters, so
        // their content is never compared.
        const QList<QList<Cell>> rows =
            parseExport(runTool(QStringLiteral("mdb-export"),
                                {QStringLiteral("-b"), QStringLiteral("hex"), mdbFile(file), name}));
        // Example: 831 parsed records, the header included, give a line of the table name, a tab
        // and 830.
        expected.append(name + u'\t' + QString::number(rows.size() - 1)); // less the header
    }
    // The comparison is order-sensitive, so --list must print the tables in the same order as
    // mdb-tables.
    QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts), expected);
    if (file == QStringLiteral("nwind.mdb")) // a name outside ASCII in a code-page (Jet 3) file
        QVERIFY(r.out.contains(QStringLiteral("Ums\u00e4tze\t830\n")));
}

void TestImportMdb::tableMatchesMdbExport_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("reference"); // a file of mdbtools-reference/, or empty to run mdb-export
    QTest::newRow("Shippers") << QStringLiteral("nwind.mdb") << QStringLiteral("Shippers")
                              << QStringLiteral("nwind.Shippers.csv");
    QTest::newRow("Customers, accents") << QStringLiteral("nwind.mdb") << QStringLiteral("Customers")
                                        << QStringLiteral("nwind.Customers.csv");
    QTest::newRow("Employees, line breaks, OLE")
        << QStringLiteral("nwind.mdb") << QStringLiteral("Employees") << QString();
    QTest::newRow("Orders, dates and money")
        << QStringLiteral("nwind.mdb") << QStringLiteral("Orders") << QString();
    QTest::newRow("Umsätze") << QStringLiteral("nwind.mdb") << QStringLiteral("Ums\u00e4tze") << QString();
    QTest::newRow("Jet 4 memo and text")
        << QStringLiteral("DateTestDatabase.mdb") << QStringLiteral("DateTest") << QString();
}

void TestImportMdb::tableMatchesMdbExport()
{
    QFETCH(QString, file);
    QFETCH(QString, table);
    QFETCH(QString, reference);

    QString text;
    // A stored reference file is used when one is given, so those rows run without mdbtools
    // installed.
    if (!reference.isEmpty()) {
        QFile f(kMdbDir + QStringLiteral("/mdbtools-reference/") + reference);
        QVERIFY(f.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(f.readAll());
    } else {
        if (tool(QStringLiteral("mdb-export")).isEmpty())
            QSKIP("mdbtools is not installed");
        // Dates and times are exported in this fixed pattern so they can be compared as plain text
        // with the importer's values.
        const QString iso = QStringLiteral("%Y-%m-%d %H:%M:%S");
        text = runTool(QStringLiteral("mdb-export"),
                       {QStringLiteral("-b"), QStringLiteral("strip"), QStringLiteral("-D"), iso,
                        QStringLiteral("-T"), iso, mdbFile(file), table});
    }
    const QList<QList<Cell>> expected = parseExport(text);
    // There must be at least a header and one data record; otherwise an empty or failed export
    // would pass the row loop with nothing checked.
    QVERIFY(expected.size() > 1);

    const ImportResult<MdbTable> read = readMdbTable(mdbFile(file), table);
    VORN_VERIFY_OK(read);
    const MdbTable &got = read.value();
    QCOMPARE(got.name, table);
    QStringList header;
    // The header record names the columns, and its cells are taken as text whether quoted or not.
    for (const Cell &c : expected.first())
        header.append(c.text);
    QCOMPARE(got.columns, header);
    QCOMPARE(got.rows.size(), expected.size() - 1);
    for (int r = 0; r < got.rows.size(); ++r) {
        const QList<Cell> &want = expected.at(r + 1);
        // Each row must hold exactly as many values as the export has fields before any value is
        // compared.
        QCOMPARE(got.rows[r].size(), want.size());
        for (int c = 0; c < want.size(); ++c) {
            // Values are compared only through isNull and toString, so the importer's value types
            // matter only as far as their text form.
            const QVariant &v = got.rows[r][c];
            if (v.typeId() == QMetaType::QByteArray)
                continue; // binary: mdb-export was told to strip it
            const QString where = QStringLiteral("row %1, column %2").arg(r + 1).arg(got.columns[c]);
            // Null must match exactly: an empty quoted field from mdb-export needs an empty
            // non-null value, and a bare empty field needs a null.
            QVERIFY2(v.isNull() == want[c].null, qPrintable(where));
            QVERIFY2(v.toString() == want[c].text, qPrintable(where + QStringLiteral(": ") + v.toString() +
                                                              QStringLiteral(" != ") + want[c].text));
        }
    }
}

void TestImportMdb::classifierImportNeedsItsColumns_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason");
    // All three rows use nwind.mdb, which has none of the tables or columns that the classifier
    // import asks for.
    const QString nwind = mdbFile(QStringLiteral("nwind.mdb"));
    QTest::newRow("table without the classifier columns")
        << QStringList{QStringLiteral("--table"), QStringLiteral("Shippers"), nwind}
        << QStringLiteral("no column K_O_D");
    // Without --table or --catalogue, the import looks for the table named in this reason.
    QTest::newRow("no such table") << QStringList{nwind} << QStringLiteral("no table REVO_VI");
    QTest::newRow("catalogue without Catalogue")
        << QStringList{QStringLiteral("--catalogue"), nwind} << QStringLiteral("no table Catalogue");
}

void TestImportMdb::classifierImportNeedsItsColumns()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    // Example: the tag "no such table" gives the subdirectory no_such_table, so each row's output
    // and leftovers stay separate.
    const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(dir));
    // The output path is appended last, after the options and the input file.
    const RunResult r = runImport(args << dir + QStringLiteral("/out.sqlite"));
    QVERIFY(r.status != 0);
    // The message must carry the program name and the input file path before the reason, so a user
    // can tell which file was refused.
    QVERIFY2(r.err.contains(QStringLiteral("vorn-import: ") + mdbFile(QStringLiteral("nwind.mdb")) +
                            QStringLiteral(": ")),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    // The failed import must leave no file at all in the row's directory, not even a partial
    // out.sqlite.
    QCOMPARE(leftovers(dir, {}), QStringList());
}

void TestImportMdb::damagedFileRefused_data()
{
    QTest::addColumn<QByteArray>("content"); // the file's bytes, or empty to copy a prefix of nwind.mdb
    QTest::addColumn<qint64>("prefix");
    QTest::addColumn<QString>("reason");
    // Rows with a nonzero prefix copy that many leading bytes of nwind.mdb; rows with prefix 0
    // write content as the whole file.
    QTest::newRow("text file") << QByteArray("K_O_D,INTERPRET\n1,x\n") << qint64(0)
                               << QStringLiteral("not an Access database");
    QTest::newRow("empty file") << QByteArray("\n") << qint64(0) << QStringLiteral("not an Access database");
    QTest::newRow("cut inside a page") << QByteArray() << qint64(1500000) << QStringLiteral("truncated");
    // Cut at a page boundary, as an interrupted copy leaves it: pages the database refers to are missing.
    QTest::newRow("header page only") << QByteArray() << qint64(2 * 2048) << QStringLiteral("truncated");
    QTest::newRow("before the catalogue") << QByteArray() << qint64(10 * 2048) << QStringLiteral("truncated");
    QTest::newRow("a third") << QByteArray() << qint64(489 * 2048) << QStringLiteral("truncated");
    QTest::newRow("half") << QByteArray() << qint64(700 * 2048) << QStringLiteral("truncated");
}

void TestImportMdb::damagedFileRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, prefix);
    QFETCH(QString, reason);
    const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(dir));
    const QString bad = dir + QStringLiteral("/bad.mdb");
    if (prefix > 0) {
        QVERIFY(copyPrefix(mdbFile(QStringLiteral("nwind.mdb")), bad, prefix));
    } else {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Reading every table through the library: the damage shows in at least one of them.
    const ImportResult<QList<MdbTableInfo>> tables = listMdbTables(bad);
    // A refusal may come from the listing or from reading any single table. All reasons are
    // gathered, so the expected reason may appear in any of them.
    bool refused = !tables.ok();
    QStringList reasons;
    // error ends up holding the last refusal seen, and its file must be the damaged copy.
    ImportError error = tables.error();
    if (refused)
        reasons.append(error.reason);
    // valueOr({}) gives an empty list when listing failed, so the loop then reads no tables.
    for (const MdbTableInfo &t : tables.valueOr({})) {
        const ImportResult<MdbTable> table = readMdbTable(bad, t.name);
        if (!table.ok()) {
            refused = true;
            error = table.error();
            reasons.append(error.reason);
        }
    }
    // If the listing succeeded and every table read cleanly, the test fails here.
    QVERIFY2(refused, "a damaged file was read without complaint");
    QVERIFY2(reasons.join(u'\n').contains(reason), qPrintable(reasons.join(u'\n')));
    QCOMPARE(error.file, bad);

    // The command line refuses it and leaves nothing behind.
    for (const QStringList &args :
         {QStringList{QStringLiteral("--catalogue"), bad}, QStringList{bad},
          QStringList{QStringLiteral("--table"), QStringLiteral("Employees"), bad}}) {
        // Each form is run in turn: the catalogue import, the default classifier import and a
        // single-table import. All must fail and name bad.mdb.
        const RunResult r = runImport(QStringList(args) << dir + QStringLiteral("/out.sqlite"));
        QVERIFY(r.status != 0);
        QVERIFY2(r.err.contains(QStringLiteral("vorn-import: ") + bad + QStringLiteral(": ")),
                 qPrintable(r.err));
        // bad.mdb itself is excluded from the leftover check; nothing else may remain, out.sqlite
        // included.
        QCOMPARE(leftovers(dir, {QStringLiteral("bad.mdb")}), QStringList());
    }
}

// Only the tables imported are read: two pages of Order Details overwritten by pages of another table
// leave the other tables of the file as readable as they were.
void TestImportMdb::damageElsewhereDoesNotBlockATable()
{
    const QString bad = m_dir.filePath(QStringLiteral("order-details-damaged.mdb"));
    // The damaged blocks lie in Order Details, which is read first and must be refused by name.
    QVERIFY(copyWithBlockCopied(mdbFile(QStringLiteral("nwind.mdb")), bad, 380, 209));

    const ImportResult<MdbTable> damaged = readMdbTable(bad, QStringLiteral("Order Details"));
    QVERIFY(!damaged.ok());
    QVERIFY2(damaged.error().reason.contains(QStringLiteral("Order Details is damaged")),
             qPrintable(damaged.error().toString()));

    // Shippers is read from the same damaged file and must still give its three rows; the third
    // row's second column holds the name compared.
    const ImportResult<MdbTable> shippers = readMdbTable(bad, QStringLiteral("Shippers"));
    VORN_VERIFY_OK(shippers);
    QCOMPARE(shippers.value().rows.size(), 3);
    QCOMPARE(shippers.value().rows.at(2).at(1).toString(), QStringLiteral("Federal Shipping"));

    // The classifier import reads its table and gets as far as its columns.
    const RunResult r = runImport({QStringLiteral("--table"), QStringLiteral("Shippers"), bad,
                                   m_dir.filePath(QStringLiteral("shippers.sqlite"))});
    // Exit status 1 with the missing-column reason shows that Shippers was read and that the
    // failure came afterwards, at the column check.
    QVERIFY(r.status == 1);
    QVERIFY2(r.err.contains(QStringLiteral("the table Shippers has no column K_O_D")), qPrintable(r.err));
}

// One 4 KB block of a sample overwritten by another block: the database library once ran for ever on
// such files. Every reading ends, with the tables or with a refusal that names the file.
void TestImportMdb::blockCopiedOverAnotherEnds_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("refusal"); // the refusal of --list, or empty when the tables read well
    QTest::newRow("object properties, silent loop") << QStringLiteral("nwind.mdb") << 557 << 372 << QString();
    // The library printed "unsupported data type" warnings without end (1.6 million lines in 10 s).
    QTest::newRow("object properties, endless warnings")
        << QStringLiteral("nwind.mdb") << 193 << 368 << QString();
    // A walk over pages that give more rows than the header counts stops one row past the count.
    QTest::newRow("more rows than counted")
        << QStringLiteral("nwind.mdb") << 235 << 378
        << QStringLiteral("the table Ums\u00e4tze is damaged: its pages hold more rows than the 830 its "
                          "header counts");
}

void TestImportMdb::blockCopiedOverAnotherEnds()
{
    QFETCH(QString, sample);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, refusal);
    const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
    QVERIFY(QDir().mkpath(dir));
    const QString bad = dir + QStringLiteral("/bad.mdb");
    QVERIFY(copyWithBlockCopied(mdbFile(sample), bad, from, to));
    // ends runs the program with a 30-second limit. It reports whether the program finished by
    // itself with exit code 0 or 1. Standard output goes to the null device, so none of it is
    // kept.
    const auto ends = [&](QStringList args) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(importExecutable(), args);
        // On timeout the process is killed and then waited for, so it does not outlive the test.
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
            return false;
        }
        // A crash or any other exit code counts as not ending normally.
        return p.exitStatus() == QProcess::NormalExit && (p.exitCode() == 0 || p.exitCode() == 1);
    };
    QVERIFY2(ends({QStringLiteral("--list"), bad}), "vorn-import --list did not end");
    QVERIFY2(
        ends({QStringLiteral("--table"), QStringLiteral("Orders"), bad, dir + QStringLiteral("/o.sqlite")}),
        "the import did not end");
    const ImportResult<QList<MdbTableInfo>> tables = listMdbTables(bad);
    // Listing must succeed exactly when the row expects no refusal, and a refusal must match its
    // text in full.
    QCOMPARE(tables.ok(), refusal.isEmpty());
    if (!tables.ok()) {
        QCOMPARE(tables.error().file, bad);
        QCOMPARE(tables.error().reason, refusal);
    }
    for (const MdbTableInfo &t : tables.valueOr({})) {
        const ImportResult<MdbTable> table = readMdbTable(bad, t.name);
        // A table that reads must give as many rows as the listing counted for it; a table that is
        // refused must name the damaged file.
        if (table.ok())
            QCOMPARE(table.value().rows.size(), t.rows);
        else
            QCOMPARE(table.error().file, bad);
    }
    // Neither run may leave files besides bad.mdb, o.sqlite included.
    QCOMPARE(leftovers(dir, {QStringLiteral("bad.mdb")}), QStringList());
}

void TestImportMdb::newCatalogue()
{
    const QString out = m_dir.filePath(QStringLiteral("Catalog.sqlite"));
    // Opening for writing creates an empty file first, so the run must replace an existing file
    // rather than refuse it.
    QVERIFY(QFile(out).open(QIODevice::WriteOnly)); // an existing file is replaced
    const RunResult r = runImport({QStringLiteral("--new-catalogue"), out});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    withDatabase(out, [&](QSqlDatabase &db) {
        QStringList names, types;
        for (const QVariantList &c : selectAll(db, QStringLiteral("PRAGMA table_info(Catalogue)"))) {
            names.append(c.at(1).toString());
            types.append(c.at(2).toString());
        }
        QCOMPARE(
            names.join(u','),
            QStringLiteral("Keyword,Name,Ext,Path,CreateDate,CreateTime,Comment,CodeNum,SelCodeNum,Type"));
        QCOMPARE(types.join(u','), QStringLiteral("TEXT,TEXT,TEXT,TEXT,TEXT,TEXT,TEXT,INTEGER,INTEGER,TEXT"));
        // The new catalogue has its table and index but no rows.
        QCOMPARE(selectAll(db, QStringLiteral("SELECT count(*) FROM Catalogue"))[0][0].toInt(), 0);
        const QList<QVariantList> idx = selectAll(
            db, QStringLiteral("SELECT name FROM pragma_index_info('Catalogue_Keyword') ORDER BY seqno"));
        QCOMPARE(idx.size(), 2);
        QCOMPARE(idx[0][0].toString(), QStringLiteral("Keyword"));
        QCOMPARE(idx[1][0].toString(), QStringLiteral("Type"));
    });
}

// Runs the tests without creating a GUI application object.
QTEST_GUILESS_MAIN(TestImportMdb)
#include "tst_import_mdb.moc"

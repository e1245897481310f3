// SQLite copies of Access files: when a copy is made, reused and made again, what a failed or broken-off
// import leaves, the catalogue rows the program wrote, and the child process that imports.
#include "data/database.h"
#include "data/mdbcache.h"
#include "fixture.h"
#include "verifyok.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using namespace vorn;
using namespace vorn::test;

namespace {

const QString kSamples = QStringLiteral("/work/shared/data/mdb");

// Opens in append mode, so the file must already be writable, and the bytes go after the current
// contents. Callers use this to change a file's size; the modification time moves too unless it is
// set again afterwards.
void appendTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::Append))
        throw std::runtime_error("cannot append");
    f.write(bytes);
}

// Sets the modification time on an open handle, so the file must be openable for writing. Any
// failure throws rather than letting a test go on with a time it did not set.
void setModified(const QString &path, const QDateTime &time)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.setFileTime(time, QFileDevice::FileModificationTime))
        throw std::runtime_error("cannot set the time");
}

// The classifier's codes in a copy.
QStringList codesIn(const QString &path, const QString &table)
{
    // Opens the copy read-only and sorts the codes, so a comparison does not depend on row order.
    // The table name goes through quoteIdentifier because tests pass different table names.
    Database db;
    db.open(path, Database::Mode::ReadOnly);
    const RowSet rows = db.query(QStringLiteral("SELECT K_O_D FROM ") + Database::quoteIdentifier(table) +
                                 QStringLiteral(" ORDER BY K_O_D"));
    QStringList codes;
    for (int r = 0; r < rows.recordCount(); ++r)
        codes << rows.valueAt(r, 0).toString();
    return codes;
}

// Catalogue rows as "Keyword|Name|Comment", NULL shown as "-".
using CatalogueRows = QStringList;

// Makes the Catalogue table and then adds one row per "Keyword|Name|Comment" string. A field
// written as "-" is stored as SQL NULL.
void writeCatalogue(const QString &path, const CatalogueRows &rows)
{
    createCatalogue(path);
    Database db;
    db.open(path, Database::Mode::ReadWrite);
    for (const QString &row : rows) {
        QVariantList values;
        for (const QString &v : row.split(u'|'))
            values << (v == "-" ? QVariant() : QVariant(v));
        db.exec("INSERT INTO Catalogue (Keyword, Name, Comment) VALUES (?, ?, ?)", values);
    }
}

// Rows are sorted by all three columns, so expected lists must be written in that order; for
// example "LIST|b.lst|новый" comes before "LIST|mine.lst|мой".
CatalogueRows catalogueIn(const QString &path)
{
    Database db;
    db.open(path, Database::Mode::ReadOnly);
    const RowSet rows =
        db.query("SELECT Keyword, Name, Comment FROM Catalogue ORDER BY Keyword, Name, Comment");
    CatalogueRows result;
    for (int r = 0; r < rows.recordCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < 3; ++c)
            fields << (rows.valueAt(r, c).isNull() ? QStringLiteral("-") : rows.valueAt(r, c).toString());
        result << fields.join(u'|');
    }
    return result;
}

QStringList filesIn(const QString &dir)
{
    // Hidden and System are included so that a leftover dot-file, such as an ".importing" file, is
    // listed and fails the test. Entries are sorted by name.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Stands in for vorn-import: counts its runs and writes a classifier whose one code names the run, or
// the catalogue rows it is given.
struct FakeImporter
{
    // Counts calls to the importer. The count also names the code it writes, so the third run
    // writes "run3".
    int runs = 0;
    CatalogueRows catalogue;
    std::function<void(const QString &output)> during; // runs inside the import

    MdbCache::Importer importer()
    {
        // Captures this, so the FakeImporter must outlive every MdbCache built from it. The tests
        // declare it before the cache for that reason.
        return [this](const MdbSource &source, const QString &output, const MdbCache::Progress &progress) {
            ++runs;
            // Callers may pass an empty Progress, so it is called only when set. A reported 50
            // lets the tests see what copyFor passes on.
            if (progress)
                progress(50);
            if (source.kind == MdbSource::Kind::Catalogue)
                writeCatalogue(output, catalogue);
            else
                createClassifier(output, source.table, {QStringLiteral("run%1|Импорт %1||1|").arg(runs)});
            // during sees the output path after the output has been written. Tests use it to
            // change the source file while the import is still in progress.
            if (during)
                during(output);
            return Status::success();
        };
    }
};

QString script(const QString &dir, const QByteArray &body)
{
    // The file name is fixed, so each call in the same directory overwrites the script from the
    // previous call.
    const QString path = dir + QStringLiteral("/fake-import.sh");
    writeFile(path, "#!/bin/sh\n" + body);
    // The script is marked executable for its owner only; processImporter can then run it
    // directly.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestMdbCache : public QObject
{
    Q_OBJECT

private slots:
    void reuseRules_data();
    void reuseRules();
    void failedImportLeavesNoCopy();
    void brokenOffImportIsNotTaken();
    void fileChangedDuringImportIsImportedAgain();
    void catalogueKeepsTheProgramsChanges();
    void realFilesRefused_data();
    void realFilesRefused();
    void childProcess_data();
    void childProcess();
    void childArgumentsReachItVerbatim();
};

void TestMdbCache::reuseRules_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("imports");
    // Each row makes a first copy and then one change; imports says whether the second copyFor
    // must run the importer again.
    QTest::newRow("nothing changed") << "none" << false;
    QTest::newRow("next start") << "new cache" << false;
    QTest::newRow("modification time") << "time" << true;
    // The size changes but the time is set back to the same value, so only the size can reveal the
    // change.
    QTest::newRow("size, same time") << "size" << true;
    QTest::newRow("copy deleted") << "copy" << true;
    QTest::newRow("record deleted") << "record" << true;
    QTest::newRow("record unreadable") << "garbage" << true;
    QTest::newRow("another classifier table") << "table" << true;
    QTest::newRow("same name in another folder") << "folder" << true;
}

void TestMdbCache::reuseRules()
{
    QFETCH(QString, change);
    QFETCH(bool, imports);
    QTemporaryDir dir;
    const QString cacheDir = dir.filePath("work/imported");
    QString mdb = dir.filePath("REVO_VI.mdb");
    writeFile(mdb, "first contents");
    // The time is fixed an hour in the past, so setModified can restore it exactly in the "size"
    // case, and time plus one second is a distinct value.
    const QDateTime time = QDateTime::currentDateTime().addSecs(-3600);
    setModified(mdb, time);

    FakeImporter fake;
    // Held in a unique_ptr so the "new cache" case can replace it with a fresh object over the
    // same directory.
    auto cache = std::make_unique<MdbCache>(cacheDir, fake.importer());
    MdbSource source{MdbSource::Kind::Classifier, mdb, "REVO_VI"};
    QList<int> progress;
    const Result<QString> firstCopy = cache->copyFor(source, [&](int p) { progress << p; });
    VORN_VERIFY_OK(firstCopy);
    const QString first = firstCopy.value();
    QVERIFY(cache->imported());
    QCOMPARE(fake.runs, 1);
    // The fake reports 50 and the test expects copyFor to add 100 once the copy is ready.
    QCOMPARE(progress, (QList<int>{50, 100}));
    QCOMPARE(codesIn(first, "REVO_VI"), QStringList{"run1"});

    // The record sits beside the copy with the last suffix replaced. For example,
    // imported/X.sqlite has its record at imported/X.source.
    const QString record = QFileInfo(first).path() + u'/' + QFileInfo(first).completeBaseName() + ".source";
    QVERIFY(QFileInfo::exists(record));
    if (change == "new cache")
        cache = std::make_unique<MdbCache>(cacheDir, fake.importer());
    else if (change == "time")
        setModified(mdb, time.addSecs(1));
    else if (change == "size") {
        appendTo(mdb, "!");
        setModified(mdb, time);
    } else if (change == "copy")
        QVERIFY(QFile::remove(first));
    else if (change == "record")
        QVERIFY(QFile::remove(record));
    else if (change == "garbage")
        writeFile(record, "\x01\x02 not a record");
    else if (change == "table")
        source.table = "OKP";
    else if (change == "folder") {
        QVERIFY(QDir().mkpath(dir.filePath("other")));
        mdb = dir.filePath("other/REVO_VI.mdb");
        writeFile(mdb, "first contents");
        setModified(mdb, time);
        source.path = mdb;
    }

    progress.clear();
    const Result<QString> secondCopy = cache->copyFor(source, [&](int p) { progress << p; });
    VORN_VERIFY_OK(secondCopy);
    const QString second = secondCopy.value();
    // A change that forces an import raises the run count to 2, so the copy holds "run2" and
    // progress is reported again. Otherwise nothing runs and no progress is reported.
    QCOMPARE(cache->imported(), imports);
    QCOMPARE(fake.runs, imports ? 2 : 1);
    QCOMPARE(progress.isEmpty(), !imports);
    QCOMPARE(codesIn(second, source.table), QStringList{imports ? "run2" : "run1"});
    // Only a different table or a different source path leads to a different copy file. Every
    // other change rebuilds the copy at the same path.
    const bool newCopy = change == "table" || change == "folder";
    QCOMPARE(second == first, !newCopy);
    if (newCopy) // the first copy is still the one of its own file
        QCOMPARE(codesIn(first, "REVO_VI"), QStringList{"run1"});

    // Whatever happened, the next start takes what is there.
    const int runs = fake.runs;
    // A new cache over the same directory must reuse whatever the second call left, without
    // running the importer.
    MdbCache later(cacheDir, fake.importer());
    QCOMPARE(later.copyFor(source, {}).valueOr({}), second);
    QCOMPARE(fake.runs, runs);
    // Only copies, their records and nothing half-made.
    for (const QString &name : filesIn(cacheDir))
        QVERIFY2(name.endsWith(".sqlite") || name.endsWith(".source"), qPrintable(name));
}

void TestMdbCache::failedImportLeavesNoCopy()
{
    QTemporaryDir dir;
    const QString cacheDir = dir.filePath("imported");
    const QString mdb = dir.filePath("OKP.mdb");
    writeFile(mdb, "contents");
    const MdbSource source{MdbSource::Kind::Classifier, mdb, "OKP"};
    int runs = 0;
    // Leaves a half-written output before it reports failure, so the test can check that copyFor
    // removes it.
    const auto failing = [&](const MdbSource &, const QString &output, const MdbCache::Progress &) {
        ++runs;
        writeFile(output, "half a database");
        return Status::failure("the file is truncated");
    };

    MdbCache cache(cacheDir, failing);
    Result<QString> failed = cache.copyFor(source, {});
    QVERIFY(!failed.ok());
    QCOMPARE(failed.error(), QStringLiteral("the file is truncated"));
    // After the failure the cache directory holds no files at all, not even the half database.
    QCOMPARE(filesIn(cacheDir), QStringList());
    // The next start tries again rather than remembering the failure.
    QVERIFY(!cache.copyFor(source, {}).ok());
    // Both calls ran the importer; a failure is not remembered.
    QCOMPARE(runs, 2);

    // A good copy stays on disk when the changed file then fails, but is not used.
    FakeImporter fake;
    // A fresh fake, so this is its run 1.
    const QString copy = MdbCache(cacheDir, fake.importer()).copyFor(source, {}).valueOr({});
    QVERIFY(!copy.isEmpty());
    appendTo(mdb, " and more");
    failed = MdbCache(cacheDir, failing).copyFor(source, {});
    QVERIFY(!failed.ok());
    QVERIFY(!failed.error().isEmpty());
    // After the changed file fails to import, only the earlier copy is left; its .source record is
    // gone.
    QCOMPARE(filesIn(cacheDir), QStringList{QFileInfo(copy).fileName()});
    MdbCache again(cacheDir, fake.importer());
    // The next cache imports again into the same path, and the fake's second run gives "run2".
    QCOMPARE(again.copyFor(source, {}).valueOr({}), copy);
    QVERIFY(again.imported());
    QCOMPARE(codesIn(copy, "OKP"), QStringList{"run2"});

    // A missing file is refused before anything runs.
    failed = MdbCache(cacheDir, failing)
                 .copyFor({MdbSource::Kind::Classifier, dir.filePath("none.mdb"), "OKP"}, {});
    QVERIFY(!failed.ok());
    QVERIFY(failed.error().contains("none.mdb"));
    // Still 3, so the importer was not called for the missing file, and the error names that file.
    QCOMPARE(runs, 3);
}

// The program may be stopped in the middle of an import (power cut, kill): an exception out of the
// importer leaves the disk as such a stop would.
void TestMdbCache::brokenOffImportIsNotTaken()
{
    QTemporaryDir dir;
    const QString cacheDir = dir.filePath("imported");
    const QString mdb = dir.filePath("OKP.mdb");
    writeFile(mdb, "contents");
    const MdbSource source{MdbSource::Kind::Classifier, mdb, "OKP"};
    // Writes a complete classifier, then a hidden partial file, then throws. The cache sees an
    // output that looks finished and a leftover file, neither of which it may use.
    const auto stopped = [](const MdbSource &s, const QString &output, const MdbCache::Progress &) -> Status {
        createClassifier(output, s.table, {"half|Половина||1|"});
        // What a stopped vorn-import leaves: its hidden file under construction.
        writeFile(QFileInfo(output).path() + "/." + QFileInfo(output).fileName() + ".importing-Ab12Cd",
                  "partial");
        throw std::runtime_error("stopped");
    };
    FakeImporter fake;

    // Stopped in the first import, and again in the import of a changed file.
    for (const char *expected : {"run1", "run2"}) {
        // The exception must come out of copyFor. A temporary cache stands for the program that
        // was stopped.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)MdbCache(cacheDir, stopped).copyFor(source, {}));
        MdbCache next(cacheDir, fake.importer());
        const QString copy = next.copyFor(source, {}).valueOr({});
        QVERIFY(next.imported());
        QCOMPARE(codesIn(copy, "OKP"), QStringList{expected});
        // Two files remain, so neither the hidden ".importing" file nor a duplicate survives the
        // next start.
        QCOMPARE(filesIn(cacheDir).size(), 2); // the copy and its record
        // Changing the file makes the second loop pass import again, so the fake's run count
        // reaches 2.
        appendTo(mdb, " changed");
    }
}

void TestMdbCache::fileChangedDuringImportIsImportedAgain()
{
    QTemporaryDir dir;
    const QString mdb = dir.filePath("OKP.mdb");
    writeFile(mdb, "contents");
    FakeImporter fake;
    // Changes the source while the first import runs. The second copyFor must then notice that the
    // copy was made from older contents.
    fake.during = [&](const QString &) {
        appendTo(mdb, " written meanwhile");
        // Clears itself so the second import does not change the file again; otherwise every call
        // would import.
        fake.during = nullptr;
    };
    MdbCache cache(dir.filePath("imported"), fake.importer());
    const MdbSource source{MdbSource::Kind::Classifier, mdb, "OKP"};
    VORN_VERIFY_OK(cache.copyFor(source, {}));
    // Re-imports because of the change made during the first import; the third call finds nothing
    // new. That makes 2 runs in total.
    VORN_VERIFY_OK(cache.copyFor(source, {}));
    QVERIFY(cache.imported());
    VORN_VERIFY_OK(cache.copyFor(source, {}));
    QVERIFY(!cache.imported());
    QCOMPARE(fake.runs, 2);
}

void TestMdbCache::catalogueKeepsTheProgramsChanges()
{
    QTemporaryDir dir;
    const QString mdb = dir.filePath("Catalog.mdb");
    writeFile(mdb, "version 1");
    FakeImporter fake;
    fake.catalogue = {"LIST|a.lst|-", "LIST|b.lst|старый"};
    MdbCache cache(dir.filePath("imported"), fake.importer());
    // A catalogue source has no table.
    const MdbSource source{MdbSource::Kind::Catalogue, mdb, {}};
    const Result<QString> made = cache.copyFor(source, {});
    VORN_VERIFY_OK(made);
    const QString copy = made.value();
    QCOMPARE(catalogueIn(copy), (CatalogueRows{"LIST|a.lst|-", "LIST|b.lst|старый"}));

    // The program registers a list, removes one and changes the comment of another.
    {
        Database db;
        db.open(copy, Database::Mode::ReadWrite);
        db.exec("INSERT INTO Catalogue (Keyword, Name, Comment) VALUES ('LIST', 'mine.lst', 'мой')");
        db.exec("DELETE FROM Catalogue WHERE Name = 'a.lst'");
        db.exec("UPDATE Catalogue SET Comment = 'новый' WHERE Name = 'b.lst'");
    }
    // The .mdb file gets a row of its own; reopened unchanged, the copy is kept as the program left it.
    QCOMPARE(cache.copyFor(source, {}).valueOr({}), copy);
    QVERIFY(!cache.imported());
    appendTo(mdb, ", version 2");
    // Version 2 still has a.lst and the old comment on b.lst, and it adds r.rtf. The expected
    // result keeps the program's deletion of a.lst, its comment on b.lst and its mine.lst, and
    // adds r.rtf.
    fake.catalogue = {"LIST|a.lst|-", "LIST|b.lst|старый", "REPORT|r.rtf|-"};
    QCOMPARE(cache.copyFor(source, {}).valueOr({}), copy);
    QVERIFY(cache.imported());
    QCOMPARE(catalogueIn(copy), (CatalogueRows{"LIST|b.lst|новый", "LIST|mine.lst|мой", "REPORT|r.rtf|-"}));

    // Once more: the program's row still counts as its own, and a row the file dropped is gone.
    appendTo(mdb, ", version 3");
    // Version 3 drops r.rtf and adds c.lst, so r.rtf disappears while mine.lst and the new b.lst
    // comment stay.
    fake.catalogue = {"LIST|a.lst|-", "LIST|b.lst|старый", "LIST|c.lst|-"};
    QCOMPARE(cache.copyFor(source, {}).valueOr({}), copy);
    QCOMPARE(catalogueIn(copy), (CatalogueRows{"LIST|b.lst|новый", "LIST|c.lst|-", "LIST|mine.lst|мой"}));
}

// The real vorn-import on real Access files that cannot give a classifier or a catalogue.
void TestMdbCache::realFilesRefused_data()
{
    QTest::addColumn<bool>("catalogue");
    QTest::addColumn<QString>("file"); // a sample, or "text" / "truncated" to make one
    QTest::addColumn<QString>("reason");
    QTest::newRow("Jet3 file without the classifier table") << false << "nwind.mdb"
                                                            << "no table REVO_VI";
    QTest::newRow("Jet3 file without Catalogue") << true << "nwind.mdb"
                                                 << "no table Catalogue";
    QTest::newRow("Jet4 file without Catalogue") << true << "DateTestDatabase.mdb"
                                                 << "no table Catalogue";
    QTest::newRow("truncated classifier") << false << "truncated"
                                          << "truncated";
    QTest::newRow("truncated catalogue") << true << "truncated"
                                         << "truncated";
    QTest::newRow("not a database") << false << "text"
                                    << "not an Access database";
}

void TestMdbCache::realFilesRefused()
{
    QFETCH(bool, catalogue);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    // Runs only when the environment gives the path of a built vorn-import.
    const QString executable = qEnvironmentVariable("VORN_IMPORT");
    if (executable.isEmpty())
        QSKIP("vorn-import is not built");
    QTemporaryDir dir;
    QString mdb = kSamples + u'/' + file;
    if (file == "text" || file == "truncated") {
        mdb = dir.filePath("REVO_VI.mdb");
        QFile sample(kSamples + "/nwind.mdb");
        QVERIFY(sample.open(QIODevice::ReadOnly));
        // "text" writes a few lines of delimited text. "truncated" keeps the first 700 * 2048 =
        // 1,433,600 bytes of the sample.
        writeFile(mdb, file == "text" ? QByteArray("K_O_D;INTERPRET\n01;Зерно\n") : sample.read(700 * 2048));
    }
    const QString cacheDir = dir.filePath("imported");
    MdbCache cache(cacheDir, MdbCache::processImporter(executable));
    const MdbSource source{catalogue ? MdbSource::Kind::Catalogue : MdbSource::Kind::Classifier, mdb,
                           catalogue ? QString() : "REVO_VI"};
    const Result<QString> copy = cache.copyFor(source, {});
    QVERIFY(!copy.ok());
    const QString &why = copy.error();
    // The error must contain both the expected reason and the path of the refused file.
    QVERIFY2(why.contains(reason), qPrintable(why));
    QVERIFY2(why.contains(mdb), qPrintable(why));
    // A refusal leaves nothing in the cache directory.
    QCOMPARE(filesIn(cacheDir), QStringList());
}

// The protocol with the child process, on a stand-in that behaves as each case needs.
void TestMdbCache::childProcess_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<QString>("reason");
    QTest::newRow("success with progress")
        << QByteArray(
               "printf '\\r10%%' >&2; echo library noise; printf '\\r55%%\\r100%%\\n' >&2; : > \"$5\"\n")
        << true << QList<int>{10, 55, 100} << "";
    // Progress 3 is seen before the refusal, and the message line after it becomes the error.
    QTest::newRow("refusal")
        << QByteArray("printf '\\r3%%\\nvorn-import: x.mdb: the file is truncated\\n' >&2; exit 1\n") << false
        << QList<int>{3} << "vorn-import: x.mdb: the file is truncated";
    // No output at all, so the error must carry the exit code 7.
    QTest::newRow("silent failure") << QByteArray("exit 7\n") << false << QList<int>{} << "с кодом 7";
    // The shell kills itself with SIGKILL after reporting 20.
    QTest::newRow("crash") << QByteArray("printf '\\r20%%' >&2; kill -9 $$\n") << false << QList<int>{20}
                           << "аварийно";
    // exec replaces the shell with a 60-second sleep. The importer must give up after its 1500 ms
    // timeout, long before the sleep ends.
    QTest::newRow("hangs") << QByteArray("printf '\\r1%%' >&2; exec sleep 60\n") << false << QList<int>{1}
                           << "не отвечает";
    // An empty body means no script is written, so the executable path does not exist.
    QTest::newRow("cannot start") << QByteArray() << false << QList<int>{} << "Не удалось запустить";
    // A damaged file can make the database library print warnings for ever: output without progress is
    // no sign of life, and the output kept is bounded.
    QTest::newRow("prints without progress")
        << QByteArray("printf '\\r1%%' >&2; end=$(($(date +%s) + 15))\n"
                      "while [ $(date +%s) -lt $end ]; do\n"
                      "  echo \"warning: page 7 from map doesn't match\" >&2\n"
                      "done; exit 3\n")
        << false << QList<int>{1} << "не отвечает";
    // More than 30000 lines plus 300000 bytes of noise come before the refusal. The error must
    // still hold the final line and stay under 30000 characters.
    QTest::newRow("floods warnings, then refuses")
        << QByteArray("printf '\\r1%%' >&2\n"
                      "yes \"warning: page 7 from map doesn't match\" | head -n 30000 >&2\n"
                      "head -c 300000 /dev/zero | tr '\\0' x >&2\n"
                      "printf '\\nvorn-import: x.mdb: the table T is damaged\\n' >&2; exit 1\n")
        << false << QList<int>{1} << "vorn-import: x.mdb: the table T is damaged";
    // 3000 identical warnings must show up only as a count after the refusal message.
    QTest::newRow("refusal after warnings")
        << QByteArray("yes \"warning: page 7 from map doesn't match\" | head -n 3000 >&2\n"
                      "echo 'vorn-import: x.mdb: the table T is damaged' >&2; exit 1\n")
        << false << QList<int>{} << "vorn-import: x.mdb: the table T is damaged (сообщений библиотеки: 3000)";
}

void TestMdbCache::childProcess()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(QList<int>, progress);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // An empty body gives a path that is never created, which is the "cannot start" case.
    const QString executable = body.isEmpty() ? dir.filePath("missing-import") : script(dir.path(), body);
    // Timeout of 1500 ms. The 15-second printing loop passes it only by writing warnings, so the
    // timeout must be measured from the last progress report.
    const auto importer = MdbCache::processImporter(executable, std::chrono::milliseconds(1500));
    QList<int> seen;
    QElapsedTimer timer;
    timer.start();
    const QString output = dir.filePath("out.sqlite");
    const Status imported = importer({MdbSource::Kind::Classifier, dir.filePath("in.mdb"), "OKP"}, output,
                                     [&](int p) { seen << p; });
    QCOMPARE(imported.ok(), ok);
    const QString &why = imported.error();
    // Bounds every case, including the 60-second sleep and the 15-second loop, below 20 seconds.
    QVERIFY(timer.elapsed() < 20000);
    QCOMPARE(seen, progress);
    if (ok)
        QVERIFY(QFileInfo::exists(output));
    else
        QVERIFY2(why.contains(reason), qPrintable(why));
    // Also checked on success, where the error is expected to be short.
    QVERIFY2(why.size() < 30000, qPrintable(QString::number(why.size())));
    // The library's warnings are counted, not repeated.
    QVERIFY2(!why.contains("from map doesn't match"), qPrintable(why.left(2000)));
}

void TestMdbCache::childArgumentsReachItVerbatim()
{
    QTemporaryDir dir;
    // The script writes each argument it receives on its own line into "args" beside itself.
    const QString executable =
        script(dir.path(), "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n");
    // The file name holds shell syntax: a dash option, command substitution and both kinds of
    // quotes. If the arguments passed through a shell, touch would create "pwned".
    const QString mdb = dir.filePath("-n $(touch pwned); 'q' \"x\".mdb");
    const QString output = dir.filePath("out.sqlite");
    const auto importer = MdbCache::processImporter(executable);
    VORN_VERIFY_OK(importer({MdbSource::Kind::Classifier, mdb, "OKPD"}, output, {}));
    QCOMPARE(readFile(dir.filePath("args")).split('\n', Qt::SkipEmptyParts),
             (QStringList{"--table", "OKPD", "--", mdb, output}));
    // For a catalogue the table is left out even when one is set.
    QVERIFY(importer({MdbSource::Kind::Catalogue, mdb, "ignored"}, output, {}).ok());
    QCOMPARE(readFile(dir.filePath("args")).split('\n', Qt::SkipEmptyParts),
             (QStringList{"--catalogue", "--", mdb, output}));
    QVERIFY(!QFileInfo::exists(dir.filePath("pwned")));
    // Checked both in the temporary directory and in the working directory, where a shell-run
    // touch would leave the file.
    QVERIFY(!QFileInfo::exists("pwned"));
}

QTEST_GUILESS_MAIN(TestMdbCache)
#include "tst_mdbcache.moc"

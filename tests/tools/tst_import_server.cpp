// vorn-import and a catalogue on a PostgreSQL server: the schema it makes and a catalogue file it moves
// there, run as the user runs it.
#include "data/configuration.h"
#include "data/mdbcache.h"
#include "data/settingsstore.h"
#include "lists/catalogue.h"
#include "lists/servercatalogue.h"

#include "fixture.h"
#include "pgtestserver.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <stdexcept>

using namespace vorn;
using namespace vorn::test;

namespace {
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run runImporter(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("VORN_IMPORT"), args);
    Run run;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = p.exitCode();
    run.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(p.readAllStandardError());
    return run;
}

QList<CatalogueEntry> fileRows()
{
    return {
        {"OKVED", "тендер", "lst", "/srv/lists", "01.02.24", "10:11:12",
         "строка 1\r\nстрока 2 'кавычки' \"и\" ;", 7, 3, "List"},
        {"OKVED", "отчет", "rtf", "/srv/reports", "02.02.24", "11:00:00", "  с пробелами  ", 12, 0, "Report"},
        {"OKP", "тендер", "lst", "/srv/lists", "03.02.24", "12:00:00", "", 1, 1, "List"},
    };
}
// The rows above in the catalogue file at `path`.
void insertFileRows(const QString &path)
{
    Database db;
    db.open(path, Database::Mode::ReadWrite);
    for (const CatalogueEntry &e : fileRows())
        Catalogue(db).insert(e);
}

// A row the program registered in its copy of an Access catalogue after the import.
CatalogueEntry addedByTheProgram()
{
    return {"OKVED", "новый", "lst", "/srv/lists", "04.02.24", "13:00:00", "добавлен\r\nпрограммой",
            2,       1,       "List"};
}

// An Access catalogue as the program leaves it: the .mdb file, a stand-in that is no Access database
// (the tool has no reason to open it while the program's copy is up to date), and the program's SQLite
// copy of it in the work folder of the settings, made by the program's own cache from the file's rows
// and then changed as the program changes it: a list registered, one deleted.
struct AccessCatalogue
{
    AccessCatalogue()
    {
        writeFile(mdb, QByteArray(4096, 'x'));
        SettingsStore store = SettingsStore::fromEnvironment();
        Configuration config(store, env.configDir());
        config.readRootSettings();
        const auto importer = [](const MdbSource &, const QString &output, const MdbCache::Progress &) {
            try {
                createCatalogue(output);
                insertFileRows(output);
            } catch (const std::exception &e) {
                return Status::failure(QString::fromUtf8(e.what()));
            }
            return Status::success();
        };
        MdbCache cache(MdbCache::folderFor(config.upgradeFolder), importer);
        const Result<QString> made = cache.copyFor({MdbSource::Kind::Catalogue, mdb, {}}, {});
        if (!made.ok())
            throw std::runtime_error(made.error().toStdString());
        copy = made.value();
        folder = cache.folder();
        Database db;
        db.open(copy, Database::Mode::ReadWrite);
        Catalogue(db).insert(addedByTheProgram());
        if (Catalogue(db).remove(fileRows().at(2).key()) != 1)
            throw std::runtime_error("the program's copy has no row to delete");
    }

    Environment env;
    QString mdb = env.path("Catalog.mdb");
    QString copy;
    QString folder;
};
} // namespace

class TestImportServer : public QObject
{
    Q_OBJECT

private slots:
    void newCatalogueComparesTypeInAnyCaseAndRefusesASecondSchema()
    {
        ServerDatabase server; // made by vorn-import --new-catalogue
        ServerCatalogue catalogue;
        catalogue.open(server.address());
        catalogue.insert({"OKVED", "a", "lst", "/x", "", "", "", 1, 0, "Отчёт"});
        QCOMPARE(catalogue.entries("OKVED", "оТЧЁТ").size(), size_t(1));
        QCOMPARE(catalogue.entries("OKVED", "ОТЧЕТ").size(), size_t(0));
        // A file of that key again is refused by the unique key.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 catalogue.insert({"OKVED", "a", "lst", "/x", "", "", "", 1, 0, "List"}));
        const Run again = runImporter({"--new-catalogue", server.address()});
        QCOMPARE(again.exitCode, 1);
        QVERIFY2(again.err.contains("already exists"), qPrintable(again.err));
        QCOMPARE(catalogue.entries("OKVED", "Отчёт").size(), size_t(1));
    }

    void catalogueFileMovesWhole()
    {
        Environment env;
        insertFileRows(env.catalogueFile());
        ServerDatabase server;
        const Run run = runImporter({"--catalogue", env.catalogueFile(), server.address()});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.err.contains("reading " + env.catalogueFile()), qPrintable(run.err));
        ServerCatalogue catalogue;
        catalogue.open(server.address());
        const auto lists = catalogue.entries("OKVED", "List");
        QCOMPARE(lists.size(), size_t(1));
        QCOMPARE(lists.front().comment, fileRows().at(0).comment);
        QCOMPARE(lists.front().codeNum, 7);
        QCOMPARE(lists.front().selCodeNum, 3);
        QCOMPARE(lists.front().createTime, QString("10:11:12"));
        const auto reports = catalogue.entries("OKVED", "Report");
        QCOMPARE(reports.size(), size_t(1));
        QCOMPARE(reports.front().comment, QString("  с пробелами  "));
        QCOMPARE(catalogue.entries("OKP", "List").size(), size_t(1));
    }

    void aRefusedRowChangesNothingOnTheServer()
    {
        Environment env;
        insertFileRows(env.catalogueFile());
        ServerDatabase server;
        ServerCatalogue catalogue;
        catalogue.open(server.address());
        // The server has the second file's row already: that row is refused, so none moves.
        CatalogueEntry there = fileRows().at(1);
        there.comment = "на сервере";
        catalogue.insert(there);
        const Run run = runImporter({"--catalogue", env.catalogueFile(), server.address()});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(env.catalogueFile() + ":2: row refused by the server, nothing moved"),
                 qPrintable(run.err));
        QVERIFY(catalogue.entries("OKVED", "List").empty());
        QVERIFY(catalogue.entries("OKP", "List").empty());
        const auto reports = catalogue.entries("OKVED", "Report");
        QCOMPARE(reports.size(), size_t(1));
        QCOMPARE(reports.front().comment, QString("на сервере"));
    }

    // The rows of the program's copy go, with what the program added and without what it deleted; the
    // tool says which file it read.
    void accessCatalogueMovesTheProgramsCopy()
    {
        AccessCatalogue access;
        ServerDatabase server;
        const Run run = runImporter({"--catalogue", access.mdb, server.address()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.split('\n').contains("vorn-import: reading " + access.copy), qPrintable(run.err));
        QCOMPARE(run.out, "3 rows moved from " + access.copy + "\n");
        ServerCatalogue catalogue;
        catalogue.open(server.address());
        const auto lists = catalogue.entries("OKVED", "List");
        QCOMPARE(lists.size(), size_t(2));
        QCOMPARE(lists.at(0).comment, fileRows().at(0).comment);
        QCOMPARE(lists.at(1).name, QString("новый"));
        QCOMPARE(lists.at(1).comment, addedByTheProgram().comment);
        QCOMPARE(lists.at(1).codeNum, 2);
        QCOMPARE(lists.at(1).selCodeNum, 1);
        QCOMPARE(lists.at(1).createTime, QString("13:00:00"));
        const auto reports = catalogue.entries("OKVED", "Report");
        QCOMPARE(reports.size(), size_t(1));
        QCOMPARE(reports.front().comment, QString("  с пробелами  "));
        QVERIFY(catalogue.entries("OKP", "List").empty());
    }

    // Whatever stops the move, the tool says why, naming the file, and the server keeps what it had.
    void accessCatalogueRefusedChangesNothing_data()
    {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<QString>("said");
        // clang-format off
        QTest::newRow("no copy")         << "remove copy"  << "MDB: the program has no up-to-date copy of it in "
                                                              "FOLDER, and making one from it failed: not an "
                                                              "Access database";
        QTest::newRow("copy out of date") << "change mdb"  << "MDB: the program has no up-to-date copy of it in "
                                                              "FOLDER, and making one from it failed: not an "
                                                              "Access database";
        QTest::newRow("a row refused")   << "server row"   << "COPY:3: row refused by the server, nothing moved";
        // clang-format on
    }
    void accessCatalogueRefusedChangesNothing()
    {
        QFETCH(QString, spoil);
        QFETCH(QString, said);
        AccessCatalogue access;
        ServerDatabase server;
        ServerCatalogue catalogue;
        catalogue.open(server.address());
        CatalogueEntry there = addedByTheProgram();
        there.comment = "на сервере";
        if (spoil == "server row")
            catalogue.insert(there);
        else
            catalogue.insert(fileRows().at(1));
        if (spoil == "remove copy")
            QVERIFY(QFile::remove(access.copy));
        if (spoil == "change mdb") {
            QFile mdb(access.mdb);
            QVERIFY(mdb.open(QIODevice::Append) && mdb.write("more") == 4);
        }
        const Run run = runImporter({"--catalogue", access.mdb, server.address()});
        QCOMPARE(run.exitCode, 1);
        said.replace("MDB", access.mdb).replace("COPY", access.copy).replace("FOLDER", access.folder);
        const QString lines = "\n" + run.err;
        QVERIFY2(lines.contains("\nvorn-import: " + said), qPrintable(run.err));
        const auto rows = [&](const QString &keyword, const QString &type) {
            QStringList found;
            for (const CatalogueEntry &e : catalogue.entries(keyword, type))
                found << e.name + ": " + e.comment;
            return found;
        };
        const QStringList before = spoil == "server row" ? QStringList{"новый: на сервере"} : QStringList{};
        QCOMPARE(rows("OKVED", "List"), before);
        QCOMPARE(rows("OKVED", "Report"),
                 spoil == "server row" ? QStringList{} : QStringList{"отчет:   с пробелами  "});
        QCOMPARE(rows("OKP", "List"), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestImportServer)
#include "tst_import_server.moc"

// vorn-import and a catalogue on a PostgreSQL server: the schema it makes and a catalogue file it moves
// there, run as the user runs it.
#include "lists/catalogue.h"
#include "lists/servercatalogue.h"

#include "fixture.h"
#include "pgtestserver.h"

#include <QProcess>
#include <QTest>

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
        {
            Database db;
            db.open(env.catalogueFile(), Database::Mode::ReadWrite);
            for (const CatalogueEntry &e : fileRows())
                Catalogue(db).insert(e);
        }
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
        {
            Database db;
            db.open(env.catalogueFile(), Database::Mode::ReadWrite);
            for (const CatalogueEntry &e : fileRows())
                Catalogue(db).insert(e);
        }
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
};

QTEST_GUILESS_MAIN(TestImportServer)
#include "tst_import_server.moc"

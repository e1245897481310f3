#include "lists/cataloguefiles.h"
#include "lists/servercatalogue.h"

#include "fixture.h"
#include "pgtestserver.h"
#include "scriptedinteraction.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {
// The catalogue of one test: the fixture's file, or a database of its own on the test server, as the
// global data row says.
struct Bench
{
    Bench()
    {
        QFETCH_GLOBAL(bool, server);
        if (server)
            serverDb = std::make_unique<ServerDatabase>();
        reopen(false);
        QDir().mkpath(env.path("src"));
        QDir().mkpath(env.path("dst"));
        entry = {"OKVED", "list", "lst", env.path("src"), "01.01.24", "10:00:00", "мой", 5, 2, "List"};
        catalogue().insert(entry);
        writeFile(entry.fileName(), "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\n");
    }
    const CatalogueStore &catalogue() const
    {
        if (serverDb)
            return serverCatalogue;
        return fileCatalogue;
    }
    // Opens the catalogue again, refusing every change when `readOnly`.
    void reopen(bool readOnly)
    {
        if (serverDb)
            serverCatalogue.open(readOnly ? serverDb->readOnlyAddress() : serverDb->address());
        else
            db.open(env.catalogueFile(), readOnly ? Database::Mode::ReadOnly : Database::Mode::ReadWrite);
    }
    CatalogueFiles files()
    {
        return {catalogue(), ui, [] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); }};
    }
    std::vector<CatalogueEntry> rows() const { return catalogue().entries("OKVED", "List"); }
    QString dst(const QString &name = "list.lst") const { return env.path("dst/") + name; }

    Environment env;
    std::unique_ptr<ServerDatabase> serverDb;
    Database db;
    Catalogue fileCatalogue{db};
    ServerCatalogue serverCatalogue;
    ScriptedInteraction ui;
    CatalogueEntry entry;
};

} // namespace

class TestCatalogueFiles : public QObject
{
    Q_OBJECT

private slots:
    // Every test runs on a catalogue file and on a catalogue on the server.
    void initTestCase_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("file") << false;
        QTest::newRow("server") << true;
    }

    // The kind of a row is found whatever case the caller or an older program wrote it in.
    void typeMatchesInAnyCase_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("asked");
        // clang-format off
        QTest::newRow("latin")    << "List"  << "LIST";
        QTest::newRow("cyrillic") << "Отчёт" << "оТЧЁТ";
        // clang-format on
    }
    void typeMatchesInAnyCase()
    {
        QFETCH(QString, stored);
        QFETCH(QString, asked);
        QFETCH_GLOBAL(bool, server);
        if (!server && stored != "List")
            QSKIP("The catalogue file compares Type by SQLite's NOCASE, which folds Latin letters only");
        Bench b;
        CatalogueEntry row = b.entry;
        row.name = "other";
        row.type = stored;
        b.catalogue().insert(row);
        const auto found = b.catalogue().entries("OKVED", asked);
        QCOMPARE(found.size(), size_t(stored == "List" ? 2 : 1));
        QCOMPARE(found.back().name, QString("other"));
        QCOMPARE(found.back().type, stored);
        // Letters with marks are other letters, not another case.
        QVERIFY(b.catalogue().entries("OKVED", QString(asked).replace("Ё", "Е")).size() ==
                (stored == "List" ? 2u : 0u));
    }

    void copyAddsARowForTheCopy()
    {
        Bench b;
        QVERIFY(b.files().copy(b.entry, b.env.path("dst")));
        QCOMPARE(readFile(b.dst()), readFile(b.entry.fileName()));
        const auto rows = b.rows();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows.at(1).path, b.env.path("dst"));
        QCOMPARE(rows.at(1).comment, QString("мой"));
        QCOMPARE(rows.at(1).codeNum, 5);
        QCOMPARE(rows.at(1).selCodeNum, 2);
        QVERIFY(rows.at(1).createDate != "01.01.24");
        QVERIFY(b.ui.shown.isEmpty());
    }

    void copyOverARegisteredFileAddsNoSecondRow()
    {
        Bench b;
        CatalogueEntry there = b.entry;
        there.path = b.env.path("dst");
        there.comment = "старый";
        b.catalogue().insert(there);
        writeFile(b.dst(), "old");
        QVERIFY(b.files().copy(b.entry, b.env.path("dst")));
        QCOMPARE(readFile(b.dst()), readFile(b.entry.fileName()));
        QCOMPARE(b.rows().size(), size_t(2));
    }

    void copyOntoItselfKeepsTheFile_data()
    {
        QTest::addColumn<bool>("move");
        // clang-format off
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
        // clang-format on
    }
    void copyOntoItselfKeepsTheFile()
    {
        QFETCH(bool, move);
        Bench b;
        const QString before = readFile(b.entry.fileName());
        const bool done =
            move ? b.files().move(b.entry, b.env.path("src/")) : b.files().copy(b.entry, b.env.path("src"));
        QVERIFY(!done);
        QCOMPARE(readFile(b.entry.fileName()), before);
        QCOMPARE(b.rows().size(), size_t(1));
        QCOMPARE(b.rows().front().path, b.env.path("src"));
        QCOMPARE(b.ui.take(), QStringList{"info: Файл " + b.entry.fileName() + " уже находится в папке " +
                                          b.env.path("src")});
    }

    void moveChangesThePathOfTheRow()
    {
        Bench b;
        const QString content = readFile(b.entry.fileName());
        QVERIFY(b.files().move(b.entry, b.env.path("dst")));
        QVERIFY(!QFile::exists(b.entry.fileName()));
        QCOMPARE(readFile(b.dst()), content);
        const auto rows = b.rows();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().path, b.env.path("dst"));
        QCOMPARE(rows.front().comment, QString("мой"));
        QCOMPARE(rows.front().codeNum, 5);
        QCOMPARE(rows.front().createDate, QString("01.01.24"));
    }

    void moveOntoARegisteredFileLeavesOneRow()
    {
        Bench b;
        CatalogueEntry there = b.entry;
        there.path = b.env.path("dst");
        there.comment = "старый";
        b.catalogue().insert(there);
        writeFile(b.dst(), "old");
        QVERIFY(b.files().move(b.entry, b.env.path("dst")));
        const auto rows = b.rows();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().comment, QString("мой"));
    }

    void moveWhoseCopyFailedDeletesNothing_data()
    {
        QTest::addColumn<bool>("missingFolder");
        // clang-format off
        QTest::newRow("missing folder") << true;
        QTest::newRow("target is a folder") << false; // the copy cannot be written
        // clang-format on
    }
    void moveWhoseCopyFailedDeletesNothing()
    {
        QFETCH(bool, missingFolder);
        Bench b;
        const QString folder = missingFolder ? b.env.path("nowhere") : b.env.path("dst");
        if (!missingFolder)
            QDir().mkpath(b.dst());
        QVERIFY(!b.files().move(b.entry, folder));
        QVERIFY(QFile::exists(b.entry.fileName()));
        QCOMPARE(b.rows().front().path, b.env.path("src"));
        const QStringList shown = b.ui.take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.front().startsWith("error: "), qPrintable(shown.front()));
    }

    void moveWhoseRowCouldNotChangeKeepsTheSource()
    {
        Bench b;
        b.reopen(true);
        QVERIFY(!b.files().move(b.entry, b.env.path("dst")));
        QCOMPARE(b.ui.take(), QStringList{"error: Изменить запись в каталоге не удалось :("});
        QVERIFY(QFile::exists(b.entry.fileName()));
        b.reopen(false);
        QCOMPARE(b.rows().size(), size_t(1));
        QCOMPARE(b.rows().front().path, b.env.path("src"));
    }

    void copyWhoseRowFailedKeepsTheCopy()
    {
        Bench b;
        b.reopen(true);
        QVERIFY(!b.files().copy(b.entry, b.env.path("dst")));
        QCOMPARE(b.ui.take(), QStringList{"error: Добавить запись в каталог не удалось :("});
        QVERIFY(QFile::exists(b.dst()));
    }

    void deleteRemovesRowThenFile()
    {
        Bench b;
        QVERIFY(b.files().remove(b.entry));
        QVERIFY(!QFile::exists(b.entry.fileName()));
        QVERIFY(b.rows().empty());
    }

    void deleteOfAStaleRowRemovesTheRow()
    {
        Bench b;
        QFile::remove(b.entry.fileName());
        QVERIFY(b.files().remove(b.entry));
        QVERIFY(b.rows().empty());
        QVERIFY(b.ui.shown.isEmpty());
    }

    void deleteWhoseRowFailedKeepsTheFile()
    {
        Bench b;
        b.reopen(true);
        QVERIFY(!b.files().remove(b.entry));
        QCOMPARE(b.ui.take(), QStringList{"error: Удалить запись из каталога не удалось :("});
        QVERIFY(QFile::exists(b.entry.fileName()));
    }

    void quotesInFolderNamesAreValues()
    {
        Bench b;
        const QString folder = b.env.path("it's \"here\"");
        QDir().mkpath(folder);
        QVERIFY(b.files().move(b.entry, folder));
        QCOMPARE(b.rows().front().path, folder);
        CatalogueEntry moved = b.rows().front();
        QVERIFY(QFile::exists(moved.fileName()));
        QVERIFY(b.files().remove(moved));
        QVERIFY(b.rows().empty());
    }
};

QTEST_GUILESS_MAIN(TestCatalogueFiles)
#include "tst_cataloguefiles.moc"

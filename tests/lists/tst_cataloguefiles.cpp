#include "lists/cataloguefiles.h"
#include "lists/servercatalogue.h"

#include "fixture.h"
#include "pgtestserver.h"
#include "scriptedinteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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

    // A file taken aside that cannot be put back or removed is named to the user with where it is.
    void fileTakenAsideTellsWhatIsLeft()
    {
        QTemporaryDir dir;
        const auto write = [&dir](const QString &name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write("[List]\r\n") > 0;
        };
        const auto aside = [&dir](const QString &name) {
            const QStringList found =
                QDir(dir.path())
                    .entryList({u'.' + name + QStringLiteral(".*.deleting")}, QDir::Files | QDir::Hidden);
            return found.isEmpty() ? QString() : dir.filePath(found.first());
        };
        QVERIFY(write(QStringLiteral("a.lst")) && write(QStringLiteral("b.lst")));

        // Its name taken meanwhile: the file stays under the hidden name, and the message says which.
        const QString a = dir.filePath(QStringLiteral("a.lst"));
        auto first = CatalogueFiles::PendingRemoval::begin(a);
        QVERIFY(first.ok());
        const QString hiddenA = aside(QStringLiteral("a.lst"));
        QVERIFY(!hiddenA.isEmpty());
        QVERIFY(QDir().mkpath(a + QStringLiteral("/taken")));
        const QString notBack = first.undo();
        QVERIFY2(notBack.contains(a) && notBack.contains(hiddenA), qPrintable(notBack));
        QVERIFY(QFile::exists(hiddenA));

        // The hidden copy cannot be removed (a folder with a file stands there now): told, not only logged.
        const QString b = dir.filePath(QStringLiteral("b.lst"));
        auto second = CatalogueFiles::PendingRemoval::begin(b);
        QVERIFY(second.ok());
        const QString hiddenB = aside(QStringLiteral("b.lst"));
        QVERIFY(QFile::remove(hiddenB) && QDir().mkpath(hiddenB + QStringLiteral("/kept")));
        const QString left = second.finish();
        QVERIFY2(left.contains(hiddenB), qPrintable(left));

        // What went as it should says nothing.
        QVERIFY(write(QStringLiteral("c.lst")));
        auto third = CatalogueFiles::PendingRemoval::begin(dir.filePath(QStringLiteral("c.lst")));
        QVERIFY(third.ok());
        QCOMPARE(third.finish(), QString());
        QVERIFY(aside(QStringLiteral("c.lst")).isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("c.lst"))));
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
        // A shared catalogue takes back the copy its row could not go with.
        QCOMPARE(QFile::exists(b.dst()), !b.serverDb);
    }

    // The copy stays beside a catalogue file; a shared catalogue leaves no file without a row.
    void copyWhoseRowFailedKeepsTheCopyOnlyInAFile()
    {
        Bench b;
        b.reopen(true);
        QVERIFY(!b.files().copy(b.entry, b.env.path("dst")));
        QCOMPARE(b.ui.take(), QStringList{"error: Добавить запись в каталог не удалось :("});
        QCOMPARE(QFile::exists(b.dst()), !b.serverDb);
    }

    // A row another user deleted after this user's window read it: the command says so and changes
    // nothing.
    void commandOnARowAnotherUserDeleted_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("copy")   << "copy"   << "error: Список удален другим пользователем";
        QTest::newRow("move")   << "move"   << "error: Список удален другим пользователем";
        QTest::newRow("delete") << "delete" << "error: Список удален другим пользователем";
        // clang-format on
    }
    void commandOnARowAnotherUserDeleted()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("A catalogue file has one user at a time");
        Bench b;
        {
            ServerCatalogue other;
            other.open(b.serverDb->address());
            ScriptedInteraction otherUi;
            QVERIFY(CatalogueFiles(other, otherUi).remove(b.entry));
        }
        bool done = true;
        if (command == "copy")
            done = b.files().copy(b.entry, b.env.path("dst"));
        else if (command == "move")
            done = b.files().move(b.entry, b.env.path("dst"));
        else
            done = b.files().remove(b.entry);
        QVERIFY(!done);
        QCOMPARE(b.ui.take(), QStringList{message});
        QVERIFY(b.rows().empty());
        QVERIFY(!QFile::exists(b.dst()));
        QVERIFY(!QFile::exists(b.entry.fileName()));
    }

    // Computers that mount the team's folder at other places see each row under their own mount; one
    // that does not know the folder sees the stored form, and its explicit delete removes the row only.
    void pathsInTheSharedFolderAreStoredRelativeToIt()
    {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("A catalogue file keeps the paths as they are");
        Bench b;
        QDir().mkpath(b.env.path("teamA/tender"));
        QDir().mkpath(b.env.path("teamA/done"));
        // A link stands for the second computer's mount of the same folder.
        QVERIFY(QFile::link(b.env.path("teamA"), b.env.path("teamB")));
        ServerCatalogue first;
        ServerCatalogue second;
        ServerCatalogue stranger;
        for (ServerCatalogue *c : {&first, &second, &stranger})
            c->open(b.serverDb->address());
        first.setSharedFolder(b.env.path("teamA"));
        second.setSharedFolder(b.env.path("teamB/"));
        const auto seen = [](const CatalogueStore &c) {
            for (const CatalogueEntry &e : c.entries("OKVED", "List"))
                if (e.name == "shared")
                    return std::optional(e);
            return std::optional<CatalogueEntry>();
        };
        CatalogueEntry e = b.entry;
        e.name = "shared";
        e.path = b.env.path("teamA/tender");
        writeFile(e.fileName(), "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\n");
        first.insert(e);
        QCOMPARE(seen(first)->path, b.env.path("teamA/tender"));
        QCOMPARE(seen(second)->path, b.env.path("teamB/tender"));
        QCOMPARE(seen(stranger)->path, QString("tender"));
        // The second computer moves it by its own path; the first finds row and file in the new place.
        ScriptedInteraction ui;
        QVERIFY(CatalogueFiles(second, ui).move(*seen(second), b.env.path("teamB/done")));
        QCOMPARE(seen(first)->path, b.env.path("teamA/done"));
        QVERIFY(QFile::exists(b.env.path("teamA/done/shared.lst")));
        QVERIFY(!QFile::exists(b.env.path("teamA/tender/shared.lst")));
        QVERIFY(first.contains(seen(first)->key()));
        // The root of the shared folder itself.
        QVERIFY(CatalogueFiles(first, ui).move(*seen(first), b.env.path("teamA")));
        QCOMPARE(seen(second)->path, b.env.path("teamB"));
        QCOMPARE(seen(stranger)->path, QString("."));
        QVERIFY(CatalogueFiles(stranger, ui).remove(*seen(stranger)));
        QVERIFY(!seen(first));
        QVERIFY(QFile::exists(b.env.path("teamA/shared.lst")));
        QCOMPARE(ui.take(), QStringList{});
    }

    // A shared catalogue's delete sets the file aside until the row's removal is committed; nothing of it
    // is left in the folder afterwards.
    void deleteOnAServerLeavesNothingAside()
    {
        QFETCH_GLOBAL(bool, server);
        if (!server)
            QSKIP("A catalogue file removes the row on its own");
        Bench b;
        QVERIFY(b.files().remove(b.entry));
        QVERIFY(b.rows().empty());
        QVERIFY(!QFile::exists(b.entry.fileName()));
        // No file is left aside in the folder.
        QCOMPARE(QDir(b.env.path("src")).entryList(QDir::Files | QDir::Hidden), QStringList{});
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

    // The catalogue refuses a change only when it is committed: on a server a check of the test's own that
    // runs at the commit, after the files were copied and set aside; on a catalogue file another program's
    // write lock. The file is back under its name, the row as it was, and the user is told.
    void refusedCommitPutsTheFileBack_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("copy")   << "copy"   << "error: Добавить запись в каталог не удалось :(";
        QTest::newRow("move")   << "move"   << "error: Изменить запись в каталоге не удалось :(";
        QTest::newRow("delete") << "delete" << "error: Удалить запись из каталога не удалось :(";
        // clang-format on
    }
    void refusedCommitPutsTheFileBack()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        QFETCH_GLOBAL(bool, server);
        // SQLite waits five seconds for a lock before it gives up; one command shows it.
        if (!server && command != "delete")
            QSKIP("A catalogue file sets no file aside: its refused statements are the cases above");
        Bench b;
        Database otherProgram;
        if (b.serverDb) {
            b.serverDb->exec("CREATE FUNCTION vorn_test_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ "
                             "BEGIN RAISE EXCEPTION 'refused at commit'; END $$");
            b.serverDb->exec("CREATE CONSTRAINT TRIGGER vorn_test_refuse AFTER INSERT OR UPDATE OR DELETE "
                             "ON Catalogue DEFERRABLE INITIALLY DEFERRED FOR EACH ROW "
                             "EXECUTE FUNCTION vorn_test_refuse()");
        } else {
            otherProgram.open(b.env.catalogueFile(), Database::Mode::ReadWrite);
            otherProgram.exec("BEGIN IMMEDIATE");
        }
        const QString content = readFile(b.entry.fileName());
        bool done = true;
        if (command == "copy")
            done = b.files().copy(b.entry, b.env.path("dst"));
        else if (command == "move")
            done = b.files().move(b.entry, b.env.path("dst"));
        else
            done = b.files().remove(b.entry);
        QVERIFY(!done);
        QCOMPARE(b.ui.take(), QStringList{message});
        if (!b.serverDb)
            otherProgram.exec("ROLLBACK");
        QCOMPARE(readFile(b.entry.fileName()), content);
        // Nothing is left set aside under a hidden name.
        QCOMPARE(QDir(b.env.path("src")).entryList(QDir::Files | QDir::Hidden), QStringList{"list.lst"});
        // A copy the server has no row for is taken back.
        QCOMPARE(QDir(b.env.path("dst")).entryList(QDir::Files | QDir::Hidden), QStringList{});
        const auto rows = b.rows();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().path, b.env.path("src"));
        QCOMPARE(rows.front().comment, QString("мой"));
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

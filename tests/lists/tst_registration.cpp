/*
 * Tests saving a list to a file and registering it in the catalogue, with every test run twice
 * through the global "server" column: once on a catalogue file and once on a catalogue on a
 * server. Bench builds a Workspace without a window, and a ScriptedInteraction answers its dialogs
 * from queues. save queues a file name and a comment, then calls saveListToFile, which shows both
 * dialogs, writes the file and inserts or updates the catalogue row. The tests read rows back with
 * rows, read files with ListFile::read or readAnsi, and check the recorded prompts and messages
 * through take.
 */
#include "lists/listfile.h"
#include "lists/registration.h"
#include "lists/servercatalogue.h"
#include "platform/textcodec.h"
#include "workspace/workspace.h"

#include "fixture.h"
#include "pgtestserver.h"
#include "scriptedinteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {
// A workspace on the fixture's catalogue, without a main window.
struct Bench
{
    Bench()
    {
        store = std::make_unique<SettingsStore>(SettingsStore::fromEnvironment());
        ws = std::make_unique<Workspace>(ui, *store, env.configDir());
        ws->config.classifierTable = "OKVED";
        ws->config.classifierDatabasePath = env.classifierFile();
        // QFETCH_GLOBAL reads the column set up in initTestCase_data, so a Bench can only be built
        // inside a test function that runs once per global row.
        QFETCH_GLOBAL(bool, server);
        if (server)
            serverDb = std::make_unique<ServerDatabase>();
        // The classifier settings and the optional server must be set first, because reopen
        // chooses the server or the file by whether serverDb exists.
        reopen(false);
        // catalogueMissingAtStartStillWritesTheFile clears this flag to make the catalogue count
        // as absent.
        ws->catalogueAvailable = true;
    }
    // Opens the catalogue again, refusing every change when `readOnly`.
    void reopen(bool readOnly)
    {
        if (serverDb) {
            // The ServerCatalogue is made once and reused, so a later reopen(true) switches the
            // same object to the read-only address.
            if (!ws->catalogueServer)
                ws->catalogueServer = std::make_unique<ServerCatalogue>();
            ws->catalogueServer->open(readOnly ? serverDb->readOnlyAddress() : serverDb->address());
        } else {
            ws->catalogueDb.open(env.catalogueFile(),
                                 readOnly ? Database::Mode::ReadOnly : Database::Mode::ReadWrite);
        }
    }
    std::vector<CatalogueEntry> rows(const QString &type = Catalogue::kList) const
    {
        // Only rows with the "OKVED" keyword and the given type are returned, which by default
        // means lists.
        return ws->catalogue().entries("OKVED", type);
    }
    // Saves through the dialogs: the file name, then the comment.
    bool save(const QString &file, const std::optional<QString> &comment, const CodeSet &unsel,
              const CodeSet &sel, int count, int marked)
    {
        // Both answers are queued before the call, because ScriptedInteraction answers the dialogs
        // in the order they appear. An empty name or a nullopt comment cancels that dialog, as
        // cancelledDialogsWriteNothing relies on.
        ui.fileNames.enqueue(file);
        ui.texts.enqueue(comment);
        return saveListToFile(*ws, dialog, unsel, sel, count, marked);
    }

    Environment env;
    std::unique_ptr<ServerDatabase> serverDb;
    ScriptedInteraction ui;
    std::unique_ptr<SettingsStore> store;
    // ws is declared after ui and store and is built from them, so it is destroyed before the
    // objects it refers to.
    std::unique_ptr<Workspace> ws;
    LSave dialog;
};

QString readAnsi(const QString &path)
{
    QFile f(path);
    // Decodes the file the way the program reads its own files. An unreadable file gives an empty
    // string, so a contains check on it fails.
    return f.open(QIODevice::ReadOnly) ? decodeAnsiOrUtf8(f.readAll()) : QString();
}

QDateTime at(int hour)
{
    // Only the hour varies between calls, so two clocks with different hours always give different
    // times.
    return QDateTime(QDate(2024, 3, 5), QTime(hour, 7, 9));
}
} // namespace

class TestRegistration : public QObject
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

    // The save dialogs start in the classifier's folder, where lists have always been kept, and in the
    // user's lists folder when the classifier's folder takes no files (an installed classifier's).
    void dialogsStartWhereFilesMayBeWritten_data()
    {
        QTest::addColumn<QString>("classifierFolder"); // "fixture", "missing" or "read-only"
        QTest::addColumn<QString>("lists");            // "made", or "blocked" by a file of its name
        QTest::addColumn<QString>("expected");         // "classifier" or "lists"
        // clang-format off
        QTest::newRow("writable folder")      << "fixture"   << "made"    << "classifier";
        QTest::newRow("folder missing")       << "missing"   << "made"    << "lists";
        QTest::newRow("read-only folder")     << "read-only" << "made"    << "lists";
        // A file named "data" stands where the lists folder's parent would go, so the lists folder
        // can't be made. The dialogs then fall back to the classifier's folder even though it
        // doesn't exist.
        QTest::newRow("lists folder blocked") << "missing"   << "blocked" << "classifier";
        // clang-format on
    }
    void dialogsStartWhereFilesMayBeWritten()
    {
        QFETCH(QString, classifierFolder);
        QFETCH(QString, lists);
        QFETCH(QString, expected);
        Bench b;
        Configuration &config = b.ws->config;
        QString folder = QFileInfo(b.env.classifierFile()).absolutePath();
        if (classifierFolder == "missing") {
            folder = b.env.path("gone");
        } else if (classifierFolder == "read-only") {
            folder = b.env.path("system");
            QVERIFY(QDir().mkpath(folder));
            // Leaves the owner only read and execute rights on the folder. If the process can
            // still write there, the row proves nothing and is skipped.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            if (QFileInfo(folder).isWritable())
                QSKIP("the tests run with the rights to write anywhere");
        }
        config.classifierDatabasePath = folder + "/okved.sqlite";
        config.listsFolder = b.env.path("data/Списки");
        if (lists == "blocked")
            writeFile(b.env.path("data"), "a file where the data folder would be");
        // The list dialog and the report dialog must both start in the same folder.
        const QString start = expected == "classifier" ? folder : config.listsFolder;
        QCOMPARE(LSave::listSettings(config).folder, start);
        QCOMPARE(LSave::reportSettings(config, "report.rtf").folder, start);
        // Asking for the settings creates the lists folder only when it is chosen. In the
        // "writable folder" row it stays absent.
        QCOMPARE(QFileInfo(config.listsFolder).isDir(), expected == "lists");
        // Gives back the write right taken away in the read-only row.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void newListGetsARow()
    {
        Bench b;
        const QString file = b.env.path("lists/a.lst");
        QDir().mkpath(b.env.path("lists"));
        // The counts 3 and 1 are passed as given and stored in the row as codeNum and selCodeNum.
        QVERIFY(b.save(file, "  Тракторы  ", {"A", "B"}, {"C"}, 3, 1));
        // take returns the prompts recorded so far and clears them, in the order the dialogs were
        // shown.
        QCOMPARE(b.ui.take(), (QStringList{"save: Запись списка на диск", "input: Комментарий:"}));
        const auto rows = b.rows();
        QCOMPARE(rows.size(), size_t(1));
        const CatalogueEntry &r = rows.front();
        QCOMPARE(r.keyword, QString("OKVED"));
        QCOMPARE(r.path, b.env.path("lists"));
        QCOMPARE(r.name, QString("a"));
        QCOMPARE(r.ext, QString("lst"));
        QCOMPARE(r.comment, QString("Тракторы")); // trimmed in the row ...
        QCOMPARE(r.codeNum, 3);
        QCOMPARE(r.selCodeNum, 1);
        QCOMPARE(r.type, QString("List"));
        QVERIFY(!r.createDate.isEmpty() && !r.createTime.isEmpty());
        QCOMPARE(r.fileName(), file);
        // The row holds the trimmed comment, but the file keeps the comment's spaces exactly as
        // typed.
        QVERIFY(
            readAnsi(file).contains("\r\nComment=  Тракторы  \r\nUnselect=('A','B')\r\nSelect=('C')\r\n"));
    }

    void savingOverARegisteredFileUpdatesDateTimeAndComment()
    {
        Bench b;
        const QString file = b.env.path("a.lst");
        TComment first(*b.ws, file, Catalogue::kList);
        first.unselect = {"A", "B"};
        first.codeNum = 2;
        // An injected clock makes the stored date and time depend on the test. The second clock is
        // two hours later on the next day, so both the date and the time must change.
        first.clock = [] { return at(9); };
        // appendReestr writes the file and registers the row with the comment given as an
        // argument, without showing a comment dialog.
        QVERIFY(first.appendReestr("первый"));
        const CatalogueEntry before = b.rows().front();

        TComment second(*b.ws, file, Catalogue::kList);
        second.unselect = {"A"};
        second.select = {"B", "C"};
        second.codeNum = 3;
        second.selCodeNum = 2;
        second.clock = [] { return at(11).addDays(1); };
        QVERIFY(second.appendReestr("второй"));
        const auto rows = b.rows();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().comment, QString("второй"));
        QVERIFY(rows.front().createDate != before.createDate);
        QVERIFY(rows.front().createTime != before.createTime);
        QCOMPARE(rows.front().codeNum, 2); // the counts of the first registration stay
        QCOMPARE(rows.front().selCodeNum, 0);
        // The file holds the new list.
        const ListFileContent content = ListFile::read(file, "OKVED");
        QCOMPARE(content.selected.codes(), (QStringList{"B", "C"}));
    }

    void fileNamesAreSplitAtTheLastDot_data()
    {
        QTest::addColumn<QString>("chosen"); // relative to the fixture folder
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ext");
        // clang-format off
        QTest::newRow("two dots") << "a.b.lst"
                                  << "a.b"
                                  << "lst";
        // A name typed without an extension is saved as ".lst".
        QTest::newRow("no extension typed") << "plain"
                                            << "plain"
                                            << "lst";
        // A quote in both the folder and the file name; saving again below must still find this
        // row by its path and name.
        QTest::newRow("quote in names") << "it's/o'k.lst"
                                        << "o'k"
                                        << "lst";
        QTest::newRow("other extension") << "x.txt"
                                         << "x"
                                         << "txt";
        // clang-format on
    }
    void fileNamesAreSplitAtTheLastDot()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, name);
        QFETCH(QString, ext);
        Bench b;
        const QString file = b.env.path(chosen);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(b.save(file, "", {"A"}, {}, 1, 0));
        const auto rows = b.rows();
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().name, name);
        QCOMPARE(rows.front().ext, ext);
        QCOMPARE(rows.front().path, QFileInfo(file).absolutePath());
        QVERIFY(QFile::exists(rows.front().fileName()));
        // Saved again: the row with the quote is found and updated, not doubled.
        QVERIFY(b.save(rows.front().fileName(), "again", {"A"}, {}, 1, 0));
        QCOMPARE(b.rows().size(), size_t(1));
        QCOMPARE(b.rows().front().comment, QString("again"));
    }

    void sameNameInTwoFoldersGivesTwoRows()
    {
        Bench b;
        QDir().mkpath(b.env.path("one"));
        QDir().mkpath(b.env.path("two"));
        // The row is keyed by folder as well as name, so the same name saved in two folders gives
        // two rows.
        QVERIFY(b.save(b.env.path("one/x.lst"), "1", {"A"}, {}, 1, 0));
        QVERIFY(b.save(b.env.path("two/x.lst"), "2", {"B"}, {}, 1, 0));
        const auto rows = b.rows();
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(rows.at(0).path, b.env.path("one"));
        QCOMPARE(rows.at(1).path, b.env.path("two"));
    }

    void cancelledDialogsWriteNothing_data()
    {
        QTest::addColumn<bool>("cancelFile");
        // clang-format off
        QTest::newRow("file dialog") << true;
        QTest::newRow("comment dialog") << false;
        // clang-format on
    }
    void cancelledDialogsWriteNothing()
    {
        QFETCH(bool, cancelFile);
        Bench b;
        const QString file = b.env.path("c.lst");
        // One row cancels the file dialog with an empty name. The other gives a name but cancels
        // the comment. Either way neither a file nor a row appears, so the file is written only
        // after both dialogs are answered.
        QVERIFY(!b.save(cancelFile ? QString() : file, std::nullopt, {"A"}, {}, 1, 0));
        QVERIFY(!QFile::exists(file));
        QVERIFY(b.rows().empty());
    }

    void typedNameWithoutExtensionAsksBeforeReplacing()
    {
        Bench b;
        const QString file = b.env.path("old.lst");
        writeFile(file, "[List]\r\nBase=OKVED\r\nUnselect=('B')\r\n");
        // Answers "no" to the replace question. Typing "old" resolves to the existing old.lst, so
        // the save is refused and the file keeps ('B').
        b.ui.yesNo.enqueue(false);
        QVERIFY(!b.save(b.env.path("old"), "x", {"A"}, {}, 1, 0));
        // Entry 1 is the question that follows the save dialog, and it names the file with its
        // added extension.
        QCOMPARE(b.ui.take().at(1), QString("ask: Файл %1 уже существует.\nЗаменить его?").arg(file));
        QCOMPARE(ListFile::read(file, "OKVED").unselected.codes(), QStringList{"B"});
    }

    void readOnlyCatalogueSaysSoAndKeepsTheFile_data()
    {
        QTest::addColumn<bool>("registeredBefore");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("insert") << false << "error: Добавить запись в каталог не удалось :(";
        QTest::newRow("update") << true << "error: Изменить запись в каталоге не удалось :(";
        // clang-format on
    }
    void readOnlyCatalogueSaysSoAndKeepsTheFile()
    {
        QFETCH(bool, registeredBefore);
        QFETCH(QString, message);
        Bench b;
        const QString file = b.env.path("r.lst");
        if (registeredBefore)
            QVERIFY(b.save(file, "first", {"A"}, {}, 1, 0));
        // Clears the prompts of the first save, so only this save's three entries are compared.
        b.ui.take();
        // Reopening read-only makes the catalogue write fail. The message depends on whether a row
        // already existed (update) or not (insert).
        b.reopen(true);
        QVERIFY(!b.save(file, "second", {"A", "B"}, {"C"}, 3, 1));
        QCOMPARE(b.ui.take(), (QStringList{"save: Запись списка на диск", "input: Комментарий:", message}));
        const ListFileContent content = ListFile::read(file, "OKVED");
        // The file has already been written when the catalogue write fails, and it keeps the new
        // list.
        QCOMPARE(content.problem, QString());
        QCOMPARE(content.selected.codes(), QStringList{"C"});
        QCOMPARE(b.rows().size(), size_t(registeredBefore ? 1 : 0));
        if (registeredBefore)
            QCOMPARE(b.rows().front().comment, QString("first"));
    }

    void failingExistenceQueryIsShown()
    {
        Bench b;
        // On the server the table is gone from under the program, as when another tool drops it.
        if (b.serverDb)
            b.serverDb->exec("ALTER TABLE Catalogue RENAME TO Gone");
        else
            b.ws->catalogueDb.setFailureInjection(0);
        QVERIFY(!b.save(b.env.path("f.lst"), "x", {"A"}, {}, 1, 0));
        QCOMPARE(b.ui.take().last(), QString("error: Добавить запись в каталог не удалось :("));
        QVERIFY(QFile::exists(b.env.path("f.lst")));
    }

    void catalogueMissingAtStartStillWritesTheFile()
    {
        Bench b;
        // Both catalogue backends are closed and the flag cleared. save still writes the file but
        // returns false, recording three entries, of which the last is an error saying the
        // catalogue is unavailable.
        b.ws->catalogueDb.close();
        if (b.ws->catalogueServer)
            b.ws->catalogueServer->close();
        b.ws->catalogueAvailable = false;
        const QString file = b.env.path("n.lst");
        QVERIFY(!b.save(file, "x", {"A"}, {}, 1, 0));
        const QStringList shown = b.ui.take();
        QCOMPARE(shown.size(), 3);
        QVERIFY2(shown.last().startsWith("error: ") && shown.last().contains("каталог недоступен"),
                 qPrintable(shown.last()));
        QCOMPARE(ListFile::read(file, "OKVED").unselected.codes(), QStringList{"A"});
    }

    void reportRowsKeepTheFileAsItIs()
    {
        Bench b;
        const QString file = b.env.path("rep.rtf");
        writeFile(file, "{\\rtf1 report}");
        // For a report, exec asks only for the comment, queued below, and adds a Report row with
        // the given codeNum. The RTF file is left as written, and no List row is added.
        TComment comment(*b.ws, file, Catalogue::kReport);
        comment.codeNum = 42;
        b.ui.texts.enqueue(QString("отчет"));
        QVERIFY(comment.exec());
        QCOMPARE(readFile(file), QString("{\\rtf1 report}"));
        QVERIFY(b.rows(Catalogue::kList).empty());
        const auto rows = b.rows(Catalogue::kReport);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().codeNum, 42);
        QCOMPARE(rows.front().selCodeNum, 0);
        QCOMPARE(rows.front().ext, QString("rtf"));
    }
};

QTEST_GUILESS_MAIN(TestRegistration)
#include "tst_registration.moc"

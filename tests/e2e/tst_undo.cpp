#include "guitestmain.h"
#include "mainwindowharness.h"

#include "worklist/operation.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>

using namespace vorn;
using namespace vorn::test;

namespace {
const QString kListTooLarge = QStringLiteral("Операции с таким большим списком невозможны...");
const QString kTooManyMarked =
    QStringLiteral("Операции с таким большим числом отмеченных кодов невозможны...");
// What the database logs when a test makes it refuse a statement.
const QString kInjectedFailure = QStringLiteral("Отказ базы данных (проверка)");
} // namespace

class TestUndo : public QObject
{
    Q_OBJECT

    static QAction *undo(MainWindowHarness &h) { return h.action(QStringLiteral("MUndo")); }
    static QString undoFile(MainWindowHarness &h) { return h.form->workspace().config.undoFile(); }
    static Database &db(MainWindowHarness &h) { return h.form->workspace().classifierDb; }
    // Whatever happened, the wait cursor and the wait text are gone.
    static void verifyIdle(MainWindowHarness &h)
    {
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(h.status(2), QString());
    }

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void deleteThenRollBack()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(!undo(h)->isEnabled());
        h.clickCode(QStringLiteral("B"), Qt::LeftButton, Qt::ControlModifier);
        h.clickCode(QStringLiteral("A"));
        QVERIFY(h.key(Qt::Key_Delete));
        QCOMPARE(h.codes(), (QStringList{"B", "C"}));
        QVERIFY(undo(h)->isEnabled());
        QVERIFY(QFile::exists(undoFile(h)));
        QVERIFY(QTest::qWaitForWindowActive(h.form.get()));
        QVERIFY(h.key(Qt::Key_Z, Qt::ControlModifier));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 1"));
        QVERIFY(!undo(h)->isEnabled());
        QVERIFY(!QFile::exists(undoFile(h)));
        QVERIFY(h.grid()->hasFocus());
        verifyIdle(h);
        QVERIFY(h.ui.shown.isEmpty());
    }

    void onlyTheLastChangeIsUndone()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("A"));
        QVERIFY(h.key(Qt::Key_Delete));
        h.clickCode(QStringLiteral("B"));
        QVERIFY(h.key(Qt::Key_Delete));
        QCOMPARE(h.codes(), QStringList{"C"});
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), (QStringList{"B", "C"}));
        QVERIFY(!undo(h)->isEnabled());
        QVERIFY(h.key(Qt::Key_Z, Qt::ControlModifier));
        undo(h)->trigger(); // the greyed item on purpose: Qt ignores it, as the menu does
        QCOMPARE(h.codes(), (QStringList{"B", "C"}));
    }

    void levelDown_data()
    {
        QTest::addColumn<bool>("option");
        // clang-format off
        QTest::newRow("undo option on") << true;
        QTest::newRow("undo option off") << false;
        // clang-format on
    }
    void levelDown()
    {
        QFETCH(bool, option);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->workspace().undoEnabled = option;
        h.clickCode(QStringLiteral("B"));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"B.05", "B.06"}));
        QCOMPARE(QFile::exists(undoFile(h)), option);
        QCOMPARE(undo(h)->isEnabled(), option);
        if (option) {
            QVERIFY(h.trigger(QStringLiteral("MUndo")));
            QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
            QVERIFY(!QFile::exists(undoFile(h)));
        }
        // The top level is taken with a snapshot whatever the option says, and the rollback follows it.
        QVERIFY(h.key(Qt::Key_Up, Qt::ControlModifier));
        QVERIFY(QFile::exists(undoFile(h)));
        QCOMPARE(undo(h)->isEnabled(), option);
    }

    // The database refuses the statement of a command: its message first, then the list shown before.
    void refusedStatement_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("failAfter"); // statements that still succeed
        QTest::addColumn<bool>("option");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("delete current") << "MDel" << 0 << true << kListTooLarge;
        QTest::newRow("level down") << "MGDown" << 1 << true << kTooManyMarked;
        // With the option off a level change takes no snapshot; an older one must not come back.
        QTest::newRow("level down, option off") << "MGDown" << 1 << false << kTooManyMarked;
        QTest::newRow("level up, option off") << "MGUp" << 1 << false << kTooManyMarked;
        // clang-format on
    }
    void refusedStatement()
    {
        QFETCH(QString, command);
        QFETCH(int, failAfter);
        QFETCH(bool, option);
        QFETCH(QString, message);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.form->workspace().undoEnabled = option;
        // An older snapshot: the top level before B was deleted.
        h.clickCode(QStringLiteral("B"));
        QVERIFY(h.key(Qt::Key_Delete));
        h.clickCode(QStringLiteral("A"));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        h.clickCode(QStringLiteral("A.02"), Qt::LeftButton, Qt::ControlModifier);
        h.clickCode(QStringLiteral("A.01"));
        const QStringList before = h.codes();
        h.ui.take();
        h.expectLog(kInjectedFailure);
        db(h).setFailureInjection(failAfter);
        QVERIFY(h.trigger(command));
        db(h).setFailureInjection(-1);
        QCOMPARE(h.ui.take(), QStringList{"error: " + message});
        QCOMPARE(h.codes(), before);
        QCOMPARE(h.markedCodes(), QStringList{"A.02"});
        QCOMPARE(h.list().selectedCodes().codes(), QStringList{"A.02"});
        QVERIFY(!undo(h)->isEnabled());
        QVERIFY(!QFile::exists(undoFile(h)));
        QVERIFY(readFile(env.errorLog()).contains(QStringLiteral("(проверка)")));
        verifyIdle(h);
        // The list goes on working from its sets (the rollback put the cursor on the first row).
        QCOMPARE(h.list().currentCode(), QStringLiteral("A.01"));
        QVERIFY(h.key(Qt::Key_Delete));
        QCOMPARE(h.codes(), QStringList{"A.02"});
        QCOMPARE(h.markedCodes(), QStringList{"A.02"});
    }

    // Deleting by marks keeps rows the list holds and reads nothing: a database that refuses every
    // statement does not stop it (only the panels' refresh fails, and is logged), and the rollback brings the
    // list back once the database works again.
    void deletionByMarksNeedsNoStatement_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("leftMarked");
        QTest::newRow("delete marked") << "MSDel" << QStringList{"A.01"} << QStringList{};
        QTest::newRow("delete unmarked") << "MUDel" << QStringList{"A.02"} << QStringList{"A.02"};
    }
    void deletionByMarksNeedsNoStatement()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, left);
        QFETCH(QStringList, leftMarked);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("A"));
        QVERIFY(h.key(Qt::Key_Return));
        h.clickCode(QStringLiteral("A.02"), Qt::LeftButton, Qt::ControlModifier);
        h.ui.take();
        // The panels' refresh after the deletion is refused and logged; the deletion itself is not.
        h.expectLog(kInjectedFailure);
        db(h).setFailureInjection(0);
        QVERIFY(h.trigger(command));
        db(h).setFailureInjection(-1);
        QCOMPARE(h.ui.take(), QStringList{});
        QCOMPARE(h.codes(), left);
        QCOMPARE(h.markedCodes(), leftMarked);
        QCOMPARE(h.list().selectedCodes().codes(), leftMarked);
        verifyIdle(h);
        QVERIFY(undo(h)->isEnabled());
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.markedCodes(), QStringList{"A.02"});
    }

    // Without a snapshot file the rollback rebuilds the list from the copies of the sets; when the
    // database refuses that too, it says so once and stops.
    void rollbackWithoutFile_data()
    {
        QTest::addColumn<bool>("refused");
        // clang-format off
        QTest::newRow("rebuilt from the copies") << false;
        QTest::newRow("rebuild refused") << true;
        // clang-format on
    }
    void rollbackWithoutFile()
    {
        QFETCH(bool, refused);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("C"), Qt::LeftButton, Qt::ControlModifier);
        // Saving a list captures the sets without a snapshot; the rollback is offered all the same.
        h.list().captureCodeSets();
        QVERIFY(undo(h)->isEnabled());
        QVERIFY(!QFile::exists(undoFile(h)));
        if (refused) {
            h.expectLog(kInjectedFailure);
            db(h).setFailureInjection(0);
        }
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        db(h).setFailureInjection(-1);
        QCOMPARE(h.ui.take(), refused ? QStringList{"error: " + kListTooLarge} : QStringList{});
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"C"});
        QVERIFY(!undo(h)->isEnabled());
        verifyIdle(h);
    }

    // A refused rebuild whose snapshot file is damaged: the rollback rebuilds from the copies, which the
    // database refuses as well; no second message and no endless rollback.
    void refusedRebuildAndDamagedSnapshot()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("B"), Qt::LeftButton, Qt::ControlModifier);
        h.clickCode(QStringLiteral("A"));
        Workspace &ws = h.form->workspace();
        // The command's snapshot is written, then spoilt before the database refuses the new list.
        h.expectLog(kInjectedFailure);
        h.expectLog("Файл " + undoFile(h) + " поврежден");
        const auto save = ws.hooks.saveUndo;
        ws.hooks.saveUndo = [&]() {
            save();
            writeFile(undoFile(h), "garbage");
            db(h).setFailureInjection(0);
        };
        QVERIFY(h.key(Qt::Key_Delete));
        db(h).setFailureInjection(-1);
        ws.hooks.saveUndo = save;
        QCOMPARE(h.ui.take(), QStringList{"error: " + kListTooLarge});
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        QVERIFY(readFile(env.errorLog()).contains(QStringLiteral("поврежден")));
        QVERIFY(!QFile::exists(undoFile(h)));
        verifyIdle(h);
    }

    void damagedSnapshotRebuildsFromTheCopies()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("A"), Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(h.trigger(QStringLiteral("MUDel")));
        QCOMPARE(h.codes(), QStringList{"A"});
        writeFile(undoFile(h), "VORN but not really a saved list");
        h.expectLog("Файл " + undoFile(h) + " поврежден");
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"A"});
        QVERIFY(readFile(env.errorLog()).contains(undoFile(h)));
        QVERIFY(h.ui.shown.isEmpty());
    }

    // A snapshot left by an earlier run does not describe this run's list.
    void snapshotOfAnEarlierRunIsNotUsed()
    {
        Environment env;
        const QString leftFile = env.workDir() + QStringLiteral("/Undo.db");
        {
            MainWindowHarness first(env);
            QVERIFY(first.start());
            first.clickCode(QStringLiteral("A"));
            QVERIFY(first.key(Qt::Key_Return));
            QVERIFY(first.close(Interaction::Answer::Yes)); // the next run starts with A.01, A.02
            QVERIFY(!QFile::exists(leftFile));
        }
        {
            // A run that ends abruptly leaves its snapshot of the top level behind.
            MainWindowHarness crashed(env);
            QVERIFY(crashed.start());
            QVERIFY(crashed.key(Qt::Key_Backspace));
            crashed.clickCode(QStringLiteral("B"));
            QVERIFY(crashed.key(Qt::Key_Return));
            QCOMPARE(crashed.codes(), (QStringList{"B.05", "B.06"}));
            QVERIFY(QFile::copy(leftFile, leftFile + QStringLiteral(".keep")));
            QVERIFY(crashed.close(Interaction::Answer::No));
            QVERIFY(QFile::rename(leftFile + QStringLiteral(".keep"), leftFile));
        }
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        h.clickCode(QStringLiteral("A.02"), Qt::LeftButton, Qt::ControlModifier);
        h.list().captureCodeSets(); // as saving the list does: the rollback is offered
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.markedCodes(), QStringList{"A.02"});
        QVERIFY(!QFile::exists(leftFile));
    }

    // With a work folder that cannot be written the commands still run, without "Откат списка" for them;
    // the user is told once what could not be written, and again only after a snapshot was written.
    void unwritableSnapshot_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        // clang-format off
        // The list when the command runs: A.01 (marked, current) and A.02.
        QTest::newRow("delete current") << "MDel" << QStringList{"A.02"} << QStringList{};
        QTest::newRow("delete marked") << "MSDel" << QStringList{"A.02"} << QStringList{};
        QTest::newRow("delete unmarked") << "MUDel" << QStringList{"A.01"} << QStringList{"A.01"};
        QTest::newRow("level down") << "MGDown" << QStringList{"A.01", "A.01.1", "A.01.2"} << QStringList{"A.01"};
        QTest::newRow("top level") << "MGTop" << QStringList{"A", "B", "C"} << QStringList{};
        QTest::newRow("mark the codes below") << "MAllDownSel" << QStringList{"A.01", "A.01.1", "A.01.2", "A.02"}
                                              << QStringList{"A.01", "A.01.1", "A.01.2"};
        QTest::newRow("show the codes below") << "MAllDownCodes" << QStringList{"A.01", "A.01.1", "A.01.2"}
                                              << QStringList{};
        // clang-format on
    }
    void unwritableSnapshot()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        Environment env;
        // A file stands where the work folder's parent should be, so that the folder cannot be made (root
        // may write anywhere, so no permission would stop it).
        const QString blocker = env.path(QStringLiteral("blocker"));
        writeFile(blocker, "not a folder");
        QString settings = env.defaultSettings();
        settings.replace(env.workDir(), blocker + "/work");
        env.writeSettings(settings);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        const QStringList told{"error: Не удалось записать файл " + blocker +
                               "/work/Undo.db: Не удалось создать папку " + blocker + "/work"};
        h.clickCode(QStringLiteral("A"));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.ui.take(), told);
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QVERIFY(!undo(h)->isEnabled());
        h.clickCode(QStringLiteral("A.01"), Qt::LeftButton, Qt::ControlModifier);
        QVERIFY(h.trigger(command));
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        QCOMPARE(h.ui.take(), QStringList{}); // told once
        QVERIFY(!undo(h)->isEnabled());
        verifyIdle(h);

        // Once the folder can be made, the snapshot and the rollback are back.
        QVERIFY(QFile::remove(blocker));
        QVERIFY(h.trigger(QStringLiteral("MGTop")));
        QVERIFY(undo(h)->isEnabled());
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        // A new failure after a written snapshot is told again.
        QVERIFY(QDir(blocker).removeRecursively());
        writeFile(blocker, "not a folder");
        QVERIFY(h.trigger(QStringLiteral("MGTop")));
        QCOMPARE(h.ui.take(), told);
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QVERIFY(!undo(h)->isEnabled());
        verifyIdle(h);
    }

    // The same with a folder whose permissions forbid writing, where they do (not for root).
    void readOnlyWorkFolder()
    {
        Environment env;
        QVERIFY(QDir().mkpath(env.workDir()));
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(env.workDir(), readOnly));
        const auto restore = qScopeGuard([&env]() {
            (void)QFile::setPermissions(env.workDir(),
                                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        QFile probe(env.workDir() + "/probe");
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("this user writes into read-only folders (root)");
        }
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("A"));
        QVERIFY(h.key(Qt::Key_Return));
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).startsWith("error: Не удалось записать файл " + env.workDir() + "/Undo.db: "),
                 qPrintable(shown.at(0)));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QVERIFY(!undo(h)->isEnabled());
        QVERIFY(h.key(Qt::Key_Backspace));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.ui.take(), QStringList{});
        verifyIdle(h);
    }

    // The commands that open a window take the code sets, and the undo item stays as it was before.
    void openingWindowKeepsUndoAsItWas_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("undoBefore");
        // clang-format off
        QTest::newRow("Загрузить, undo off")          << "MLLoad"   << false;
        QTest::newRow("Загрузить, undo on")           << "MLLoad"   << true;
        QTest::newRow("toolbar Загрузить, undo off")  << "TBOpen"   << false;
        QTest::newRow("Контекстный поиск, undo off")  << "MSearch"  << false;
        QTest::newRow("Контекстный поиск, undo on")   << "MSearch"  << true;
        QTest::newRow("Поиск в найденном, undo off")  << "MSearchC" << false;
        // clang-format on
    }
    void openingWindowKeepsUndoAsItWas()
    {
        QFETCH(QString, command);
        QFETCH(bool, undoBefore);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        if (undoBefore) {
            h.clickCode(QStringLiteral("A"));
            QVERIFY(h.key(Qt::Key_Delete));
        }
        QCOMPARE(undo(h)->isEnabled(), undoBefore);
        // The window is open (modal, in an event loop of its own for the search window): the item is read
        // there, and the window is left with Esc.
        bool opened = false;
        bool undoWhileOpen = !undoBefore;
        QTimer::singleShot(0, h.form.get(), [&]() {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            opened = true;
            undoWhileOpen = undo(h)->isEnabled();
            QVERIFY(h.key(Qt::Key_Escape));
        });
        QVERIFY(h.trigger(command));
        QTRY_VERIFY(opened);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(undoWhileOpen, undoBefore);
        QCOMPARE(undo(h)->isEnabled(), undoBefore);
        QVERIFY(h.ui.shown.isEmpty());
    }

    // A window opened and left takes the code sets again and changes nothing: the rollback still brings
    // back the list of the last snapshot with the marks it had then, not the marks of that moment.
    void rollbackAfterAWindowLeftUnchanged_data()
    {
        QTest::addColumn<QString>("command");
        // clang-format off
        QTest::newRow("Загрузить")         << "MLLoad";
        QTest::newRow("Контекстный поиск") << "MSearch";
        QTest::newRow("Поиск в найденном") << "MSearchC";
        // clang-format on
    }
    void rollbackAfterAWindowLeftUnchanged()
    {
        QFETCH(QString, command);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("A"), Qt::LeftButton, Qt::ControlModifier);
        h.clickCode(QStringLiteral("B"));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A", "B.05", "B.06"}));
        QCOMPARE(h.markedCodes(), QStringList{"A"});
        h.clickCode(QStringLiteral("A"), Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(h.markedCodes(), QStringList{});
        bool opened = false;
        QTimer::singleShot(0, h.form.get(), [&]() {
            if (!QApplication::activeModalWidget())
                return;
            opened = true;
            QVERIFY(h.key(Qt::Key_Escape));
        });
        QVERIFY(h.trigger(command));
        QTRY_VERIFY(opened);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(h.codes(), (QStringList{"A", "B.05", "B.06"}));
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"A"});
        QCOMPARE(h.status(1), QStringLiteral("Выделено: 1"));
        QVERIFY(h.ui.shown.isEmpty());
    }

    // A combination as the search and catalogue windows run it, and its rollback.
    void combinationAndRollback_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("codesAfter");
        QTest::addColumn<QStringList>("markedAfter");
        // clang-format off
        QTest::newRow("unite") << "unite"
                               << "('B','B.05')" << true << QStringList{"A", "B", "B.05", "C"}
                               << QStringList{"B"};
        QTest::newRow("intersect keeps marks")
            << "intersect"
            << "('C','B')" << true << QStringList{"B", "C"} << QStringList{"B"};
        QTest::newRow("intersect with nothing in common")
            << "intersect"
            << "('A.01')" << false << QStringList{"A", "B", "C"} << QStringList{"B"};
        QTest::newRow("exclude") << "exclude"
                                 << "('A')" << true << QStringList{"B", "C"} << QStringList{"B"};
        QTest::newRow("replace with an empty list")
            << "replace"
            << "" << true << QStringList{"A", "B", "C"} << QStringList{};
        // clang-format on
    }
    void combinationAndRollback()
    {
        QFETCH(QString, operation);
        QFETCH(QString, other);
        QFETCH(bool, result);
        QFETCH(QStringList, codesAfter);
        QFETCH(QStringList, markedAfter);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("B"), Qt::LeftButton, Qt::ControlModifier);
        Workspace &ws = h.form->workspace();
        TOperation op(ws.list);
        const QHash<QString, TOperation::Combine> operations{{"replace", &TOperation::replace},
                                                             {"unite", &TOperation::unite},
                                                             {"intersect", &TOperation::intersect},
                                                             {"exclude", &TOperation::exclude}};
        ws.list.captureCodeSets();
        op.setOtherUnselected(CodeSet::fromText(other).value());
        op.setOtherSelected(CodeSet());
        const std::weak_ptr<const RowData> rowsBefore = ws.list.rows().data();
        QCOMPARE(executeCombine(ws, op, operations.value(operation)), result);
        // The rows the list had before do not stay in memory for the combination's sake.
        if (ws.list.rows().data() != rowsBefore.lock())
            QVERIFY(rowsBefore.expired());
        QCOMPARE(h.codes(), codesAfter);
        QCOMPARE(h.markedCodes(), markedAfter);
        QCOMPARE(h.status(1), QStringLiteral("Выделено: %1").arg(markedAfter.size()));
        QVERIFY(h.trigger(QStringLiteral("MUndo")));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        // The rows put back carry their codes' hashes, as rows read from the classifier do.
        const RowData &restored = *ws.list.rows().data();
        QCOMPARE(restored.codeHashes.size(), restored.rows.size());
        for (size_t r = 0; r < restored.rows.size(); ++r)
            QCOMPARE(restored.codeHashes[r], CodeSet::hashOf(h.codes().at(qsizetype(r))));
    }
};

VORN_GUI_TEST_MAIN(TestUndo)
#include "tst_undo.moc"

// What a start asks of the window: a list file opened after start-up as "Загрузить" with "Заменить"
// would (its classifier chosen first when it is another installed one; refused files with the load's
// own messages), a request that waits while a modal window is open, `--classifier KEY` starting on that
// classifier with its own save, and a second start of the real program handing its file to the first.
#include "guitestmain.h"
#include "mainwindowharness.h"

#include "lists/listfile.h"
#include "worklist/undosnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#ifndef VORN_BINARY
#error "VORN_BINARY names the program built beside the test"
#endif

using namespace vorn;
using namespace vorn::test;

namespace {

const QString kSaveList = QStringLiteral("ask: Сохранить текущий список?");
const QString kKept = QStringLiteral("\nРабочий список не изменен.");
const QStringList kTopLevel{"A", "B", "C"};

// The fixture's classifier as OKVED and a second one, nine levels deep, as OKOF.
void installSecondClassifier(Environment &env)
{
    const QString deep = env.path("deep.sqlite");
    createClassifier(deep, "OKOF", deepClassifierRows());
    env.writeSettings(env.defaultSettings() +
                      QString("[SOFTWARE\\VORN\\REVO_VI\\OKOF]\nPath=%1\n").arg(deep));
}

QString writeList(const Environment &env, const QString &name, const QString &base, const QString &unselect,
                  const QString &select)
{
    const QString path = env.path(name);
    const Status written = ListFile::write(path, {base, "13.12.2026", "", unselect, select});
    if (!written.ok())
        qWarning("%s", qPrintable(written.error()));
    return path;
}

// The codes of a saved row set (Undo.db); empty when it cannot be read yet.
QStringList savedCodes(const QString &path)
{
    try {
        return UndoSnapshot::load(path).codes;
    } catch (const DatabaseError &) {
        return {};
    }
}

} // namespace

class TestStartRequests : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void listFile_data()
    {
        QTest::addColumn<QString>("content"); // Base|Unselect|Select, or the raw text after "raw:"
        QTest::addColumn<int>("answer");      // to the exit question of a switch; -1: none asked
        QTest::addColumn<QString>("classifier");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("message"); // the beginning of the one message told; %1 the file
        const int no = int(Interaction::Answer::No), cancel = int(Interaction::Answer::Cancel);
        // clang-format off
        QTest::newRow("same classifier")     << "OKVED|('A.01','B')|('B')" << -1 << "OKVED"
                                             << QStringList{"A.01", "B"} << QStringList{"B"} << "";
        QTest::newRow("another, switched")   << "OKOF|('01','02')|('02')" << no << "OKOF"
                                             << QStringList{"01", "02"} << QStringList{"02"} << "";
        QTest::newRow("another, user stays") << "OKOF|('01','02')|('02')" << cancel << "OKVED"
                                             << kTopLevel << QStringList{} << "";
        QTest::newRow("not installed")       << "OKPD|('01')|()" << -1 << "OKVED" << kTopLevel << QStringList{}
                                             << "error: Список %1 сохранен для классификатора «ОКПД», который не подключен." + kKept;
        QTest::newRow("unknown classifier")  << "XYZ|('01')|()" << -1 << "OKVED" << kTopLevel << QStringList{}
                                             << "error: Список %1 сохранен для классификатора «XYZ», который не подключен." + kKept;
        QTest::newRow("damaged codes")       << "OKVED|('A.01|()" << -1 << "OKVED" << kTopLevel << QStringList{}
                                             << "error: В файле %1 поврежден список кодов (Unselect)" + kKept;
        QTest::newRow("no list section")     << "raw:[Other]\r\nBase=OKVED\r\n" << -1 << "OKVED" << kTopLevel
                                             << QStringList{} << "error: В файле %1 нет раздела [List]" + kKept;
        QTest::newRow("no such file")        << "missing" << -1 << "OKVED" << kTopLevel << QStringList{}
                                             << "error: Файл списка %1 не читается";
        // clang-format on
    }
    void listFile()
    {
        QFETCH(QString, content);
        QFETCH(int, answer);
        QFETCH(QString, classifier);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        QFETCH(QString, message);
        Environment env;
        installSecondClassifier(env);
        QString path = env.path("list.lst");
        if (content.startsWith("raw:"))
            writeFile(path, content.mid(4).toLatin1());
        else if (content != "missing") {
            const QStringList keys = content.split('|');
            path = writeList(env, "list.lst", keys[0], keys[1], keys[2]);
        }
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.codes(), kTopLevel);
        QVERIFY(!h.action("MUndo")->isEnabled());
        if (answer >= 0)
            h.ui.answers.enqueue(Interaction::Answer(answer));

        h.form->request({StartRequest::Kind::List, path});
        const bool loaded = codes != kTopLevel;
        const QStringList expectedShown =
            (answer >= 0 ? QStringList{kSaveList} : QStringList{}) +
            (message.isEmpty() ? QStringList{} : QStringList{message.arg(path)});
        if (loaded)
            QTRY_COMPARE(h.codes(), codes);
        else
            QTRY_COMPARE(h.ui.shown.size(), expectedShown.size());
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), expectedShown.size());
        for (int i = 0; i < shown.size(); ++i)
            QVERIFY2(shown[i].startsWith(expectedShown[i]), qPrintable(shown[i]));
        QCOMPARE(h.form->workspace().config.classifierTable, classifier);
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        // The load took its snapshot; a refused file offers no rollback it did not offer before.
        QCOMPARE(h.action("MUndo")->isEnabled(), loaded);
        QVERIFY(h.form->isActiveWindow());
    }

    // A later start's `--classifier KEY` chooses the classifier as the menu does, exit question included.
    void classifierRequest_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("answer"); // -1: none asked
        QTest::addColumn<QString>("classifier");
        QTest::addColumn<QStringList>("shown");
        const int no = int(Interaction::Answer::No), cancel = int(Interaction::Answer::Cancel);
        // clang-format off
        QTest::newRow("another")       << "OKOF" << no << "OKOF" << QStringList{kSaveList};
        QTest::newRow("user stays")    << "OKOF" << cancel << "OKVED" << QStringList{kSaveList};
        QTest::newRow("the current")   << "OKVED" << -1 << "OKVED" << QStringList{};
        QTest::newRow("not installed") << "OKPD" << -1 << "OKVED" << QStringList{"error: Классификатор «ОКПД» не подключен."};
        // clang-format on
    }
    void classifierRequest()
    {
        QFETCH(QString, key);
        QFETCH(int, answer);
        QFETCH(QString, classifier);
        QFETCH(QStringList, shown);
        Environment env;
        installSecondClassifier(env);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        if (answer >= 0)
            h.ui.answers.enqueue(Interaction::Answer(answer));
        h.form->request({StartRequest::Kind::Classifier, key});
        QTRY_COMPARE(h.ui.shown, shown);
        QTRY_COMPARE(h.form->workspace().config.classifierTable, classifier);
        QTest::qWait(300);
        QCOMPARE(h.ui.shown, shown);
        QCOMPARE(h.form->workspace().config.classifierTable, classifier);
        QVERIFY(h.action("MClassifier_" + classifier)->isChecked());
        QCOMPARE(h.codes(), kTopLevel);
    }

    // "Откат списка" after the load brings back the list shown before it, marks included.
    void undoAfterLoad()
    {
        Environment env;
        const QString path = writeList(env, "list.lst", "OKVED", "('C')", "()");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode("B", Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        h.form->request({StartRequest::Kind::List, path});
        QTRY_COMPARE(h.codes(), QStringList{"C"});
        QVERIFY(h.trigger("MUndo"));
        QCOMPARE(h.codes(), kTopLevel);
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        QVERIFY(h.ui.take().isEmpty());
    }

    // A request that comes while the user has a modal window open waits for it to close: nothing is done
    // behind the user's back, and nothing is lost.
    void requestWaitsForModalWindow()
    {
        Environment env;
        const QString path = writeList(env, "list.lst", "OKVED", "('A.01','B')", "()");
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.trigger("MLLoad"));
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget *catalogue = QApplication::activeModalWidget();
        h.form->request({StartRequest::Kind::List, path});
        QTest::qWait(600);
        QCOMPARE(h.codes(), kTopLevel);
        QVERIFY(catalogue->isVisible());
        QVERIFY(sendKey(Qt::Key_Escape));
        QTRY_VERIFY(!catalogue->isVisible());
        QTRY_COMPARE(h.codes(), (QStringList{"A.01", "B"}));
        QVERIFY(h.ui.take().isEmpty());
    }

    // `--classifier KEY`: the last run left ОКОФ current with a list, and ОКВЭД2 with a list of its own.
    void startOnClassifier_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("classifier");
        QTest::addColumn<QStringList>("codes");
        // clang-format off
        QTest::newRow("none: the last run's") << "" << "OKOF" << QStringList{"01", "02"};
        QTest::newRow("the last run's")       << "OKOF" << "OKOF" << QStringList{"01", "02"};
        QTest::newRow("another, its own save")<< "OKVED" << "OKVED" << QStringList{"A.01", "B"};
        // clang-format on
    }
    void startOnClassifier()
    {
        QFETCH(QString, option);
        QFETCH(QString, classifier);
        QFETCH(QStringList, codes);
        Environment env;
        installSecondClassifier(env);
        const QString okved = writeList(env, "okved.lst", "OKVED", "('A.01','B')", "()");
        const QString okof = writeList(env, "okof.lst", "OKOF", "('01','02')", "()");
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.form->request({StartRequest::Kind::List, okved});
            QTRY_COMPARE(h.codes(), (QStringList{"A.01", "B"}));
            // Switched with the list kept, then the other classifier's list loaded.
            h.ui.answers.enqueue(Interaction::Answer::Yes);
            h.form->request({StartRequest::Kind::List, okof});
            QTRY_COMPARE(h.codes(), (QStringList{"01", "02"}));
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        MainWindowHarness h(env);
        QVERIFY(h.start({false, option}));
        QCOMPARE(h.form->workspace().config.classifierTable, classifier);
        QCOMPARE(h.codes(), codes);
        QVERIFY(h.action("MClassifier_" + classifier)->isChecked());
        QVERIFY(h.ui.take().isEmpty());
    }

    // Two real programs: the second start hands its file to the first and ends with status 0; the first
    // loads it. The first's undo snapshot (Undo.db, taken before each load) shows what it held: after a
    // third start's file, the list of the second start's file. A killed program's socket does not stop
    // the next start, which opens its own window.
    void secondProgramHandsOver()
    {
        Environment env;
        const QString first = writeList(env, "first.lst", "OKVED", "('A.01','B')", "('B')");
        const QString second = writeList(env, "second.lst", "OKVED", "('C')", "()");
        const QString undo = env.workDir() + "/Undo.db";
        const QString socket = InstanceChannel::socketName(env.settingsFile());
        QVERIFY(!QFileInfo::exists(socket));
        const auto program = [&env](QProcess &p, const QStringList &arguments) {
            p.setWorkingDirectory(env.path(""));
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(QStringLiteral(VORN_BINARY), arguments);
            return p.waitForStarted();
        };
        const auto handOver = [&program](const QString &file) {
            QProcess later;
            if (!program(later, {file}) || !later.waitForFinished(30000))
                return -1;
            return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -2;
        };

        QProcess running;
        QVERIFY(program(running, {}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 20000);
        QCOMPARE(handOver(first), 0);
        // The snapshot of the list before the load: the top level the program started on.
        QTRY_COMPARE_WITH_TIMEOUT(savedCodes(undo), kTopLevel, 20000);
        QCOMPARE(handOver(QFileInfo(second).fileName()), 0);
        QTRY_COMPARE_WITH_TIMEOUT(savedCodes(undo), (QStringList{"A.01", "B"}), 20000);
        QCOMPARE(running.state(), QProcess::Running);

        running.kill();
        QVERIFY(running.waitForFinished());
        QVERIFY(QFileInfo::exists(socket));
        QVERIFY(QFile::remove(undo));
        QProcess next;
        QVERIFY(program(next, {first}));
        QTRY_COMPARE_WITH_TIMEOUT(savedCodes(undo), kTopLevel, 20000);
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        QVERIFY(next.waitForFinished());
    }
};

VORN_GUI_TEST_MAIN(TestStartRequests)
#include "tst_startrequests.moc"

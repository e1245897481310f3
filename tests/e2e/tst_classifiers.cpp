// Classifiers installed, connected and switched: the first start of an installed program for a new user,
// a start without any classifier, "Подключить классификатор…" with CSV, Access and SQLite files, and
// switching classifiers with the working list of each kept.
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "realdialogs.h"

#include "data/database.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>

using namespace vorn;
using namespace vorn::test;

namespace {

const QString kSamples = QStringLiteral("/work/shared/data/mdb");
const QString kSaveList = QStringLiteral("ask: Сохранить текущий список?");

// A user's classifier file in CSV: two sections, one with a child.
const QByteArray kCsv = "K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM\n"
                        "10,Основные фонды,,1,\n"
                        "10.1,Здания,10,2,Примечание\n"
                        "20,Нематериальные активы,,1,\n";

// Stands in for vorn-import on an Access file, which no sample holds a classifier table in: the table
// named by --table is read from the sample with the database library's exporter and made into a
// classifier of one level (first column the code, second the name), which the real vorn-import then
// imports. Listing a file's tables is the real vorn-import's.
QString accessImporter(const Environment &env)
{
    const QString path = env.path("access-import.sh");
    writeFile(path, "#!/bin/sh\n"
                    "set -e\n"
                    "if [ \"$1\" = --list ]; then exec \"$REAL_IMPORT\" \"$@\"; fi\n"
                    "table=\"$2\"; mdb=\"$4\"; out=\"$5\"\n"
                    "csv=\"$out.csv\"\n"
                    "mdb-export \"$mdb\" \"$table\" | python3 -c '\n"
                    "import csv, sys\n"
                    "rows = list(csv.reader(sys.stdin))\n"
                    "w = csv.writer(sys.stdout, lineterminator=\"\\n\")\n"
                    "w.writerow([\"K_O_D\", \"INTERPRET\", \"REL_KOD\", \"NUM_UR\", \"PRIM\"])\n"
                    "for r in rows[1:]:\n"
                    "    w.writerow([r[0], r[1], \"\", 1, \"\"])\n"
                    "' > \"$csv\"\n"
                    "\"$REAL_IMPORT\" --table \"$table\" -- \"$csv\" \"$out\"\n"
                    "rm -f \"$csv\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A second classifier registered beside the demo: ОКОФ, nine levels deep, with the panel options given
// (none: the defaults).
void installDeepOkof(Environment &env, int options = -1)
{
    const QString deep = env.path("deep.sqlite");
    createClassifier(deep, "OKOF", deepClassifierRows());
    const QString optionsLine = options < 0 ? QString() : QString("Options=%1\n").arg(options);
    env.writeSettings(env.defaultSettings() +
                      QString("[SOFTWARE\\VORN\\REVO_VI\\OKOF]\nPath=%1\n").arg(deep) + optionsLine);
}

// A SQLite file of the user's, its classifier in a table of its own name beside another table.
void createSqliteClassifier(const QString &path)
{
    createClassifier(path, "mine", {"X|Запасы||1|", "X.1|Сырье|X|2|", "Y|Прочее||1|"});
    Database db;
    db.open(path, Database::Mode::ReadWrite);
    db.exec("CREATE TABLE notes (text TEXT)");
}

// Fills "Подключить классификатор" as a user does with the keys: the file typed (Tab reads its
// tables), the classifier typed by its caption, the table typed by its name, Enter. `filled` says
// whether every key reached the dialog; the dialog is left with Esc when they did not.
void fillConnectDialog(QObject *owner, const QString &file, const QString &caption, const QString &table,
                       bool *filled)
{
    *filled = false;
    onNextModal(owner, [=](QWidget *dialog) {
        const bool ready = QTest::qWaitFor([dialog]() {
            const QWidget *f = QApplication::focusWidget();
            return f && f->window() == dialog;
        });
        bool ok = ready && dialog->objectName() == QStringLiteral("TConnectClassifier");
        ok = ok && QApplication::focusWidget()->objectName() == QStringLiteral("EFile");
        ok = ok && sendText(file) && sendKey(Qt::Key_Tab) && sendKey(Qt::Key_Tab);
        ok = ok && QApplication::focusWidget()->objectName() == QStringLiteral("CBClassifier");
        ok = ok && sendText(caption);
        if (ok && !table.isEmpty()) {
            ok = sendKey(Qt::Key_Tab) && sendText(table);
            auto *tables = dialog->findChild<QComboBox *>(QStringLiteral("CBTable"));
            ok = ok && tables && tables->currentText() == table;
        }
        auto *classifiers = dialog->findChild<QComboBox *>(QStringLiteral("CBClassifier"));
        ok = ok && classifiers && classifiers->currentText() == caption;
        *filled = ok;
        if (!ok) {
            escapeModals(owner);
            return;
        }
        (void)sendKey(Qt::Key_Return);
    });
}

// The code under the first node of the tree of codes, the node opened as a user opens it.
QString firstChildInTree(QTreeWidget *tree)
{
    QTreeWidgetItem *top = tree->topLevelItem(0);
    if (!top)
        return {};
    tree->expandItem(top);
    return top->childCount() > 0 ? top->child(0)->text(0) : QString();
}

QStringList classifierItems(const MainWindowHarness &h)
{
    QStringList items;
    const QMenu *menu = h.menu("MClassifier");
    if (!menu)
        return {QStringLiteral("no menu")};
    for (QAction *a : menu->actions())
        if (a->objectName().startsWith("MClassifier_"))
            items << a->text() + (a->isChecked() ? "*" : "");
    return items;
}

} // namespace

class TestClassifiers : public QObject
{
    Q_OBJECT

    QString m_realImport;

private slots:
    void initTestCase()
    {
        m_realImport = qEnvironmentVariable("VORN_IMPORT");
        qputenv("VORN_IMPORT_STALL_MS", "20000");
    }
    void init()
    {
        qputenv("VORN_IMPORT", m_realImport.toLocal8Bit());
        // The per-user data folder of each test is its own.
        m_data = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", m_data->path().toUtf8());
    }
    void cleanup()
    {
        qputenv("VORN_IMPORT", m_realImport.toLocal8Bit());
        VORN_VERIFY_ERROR_LOG();
    }

    // An installed program: the system settings register a classifier in a folder the user cannot write
    // and name no catalogue and no work folder; there is no per-user settings file yet.
    void firstStartOfAnInstalledProgram()
    {
        Environment env;
        const QString shared = env.path("usr-share-vorn");
        QVERIFY(QDir().mkpath(shared));
        const QString classifier = shared + "/okved.sqlite";
        QVERIFY(QFile::copy(env.classifierFile(), classifier));
        QVERIFY(QFile::setPermissions(shared, QFile::ReadOwner | QFile::ExeOwner));
        const QString system = env.path("etc-registry.ini");
        writeFile(system, QString("[SOFTWARE\\VORN\\REVO_VI]\nHelp=/usr/share/doc/vorn/index.html\n"
                                  "[SOFTWARE\\VORN\\REVO_VI\\OKVED]\nPath=%1\n")
                              .arg(classifier)
                              .toUtf8());
        const QString user = env.path("home-config/vorn/registry.ini");
        const QString data = m_data->path() + "/vorn";

        MainWindowHarness h(env);
        h.store = std::make_unique<SettingsStore>(system, user);
        h.form = std::make_unique<TVornForm>(h.ui, *h.store, env.configDir());
        QVERIFY(startMainWindow(*h.form));
        QCOMPARE(h.ui.take(), QStringList());
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        // The catalogue as an installer makes it, the work folder and the lists folder.
        QVERIFY(h.form->workspace().catalogueAvailable);
        QCOMPARE(h.form->workspace().catalogueDb.path(), data + "/Catalog.sqlite");
        QVERIFY(h.form->workspace().catalogueDb.tableExists("Catalogue"));
        QVERIFY(QFileInfo(data + "/work").isDir());
        QVERIFY(QFileInfo(data + "/Списки").isDir());
        QVERIFY(h.menu("MList")->menuAction()->isVisible());
        QCOMPARE(classifierItems(h), QStringList{"ОКВЭД*"});

        // A list is saved where the user may write: the lists folder, not the classifier's folder (which
        // a user with the rights to write anywhere may take; tst_registration has the other cases).
        QVERIFY(h.trigger("MLSave"));
        QCOMPARE(h.ui.take(), QStringList{"save: Запись списка на диск"});
        QCOMPARE(h.ui.folders, QStringList{QFileInfo(shared).isWritable() ? shared : data + "/Списки"});

        // The work state is kept in the work folder, and the next start comes back to it.
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QVERIFY(h.close(Interaction::Answer::Yes));
        QCOMPARE(h.ui.take(), QStringList{kSaveList});
        QVERIFY(QFileInfo::exists(data + "/work/Exit.db"));
        h.store = std::make_unique<SettingsStore>(system, user);
        h.form = std::make_unique<TVornForm>(h.ui, *h.store, env.configDir());
        QVERIFY(startMainWindow(*h.form));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.ui.take(), QStringList());
        QVERIFY(h.close(Interaction::Answer::No));
        QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // No classifier registered: the program offers to connect one and ends only when the user declines.
    void startWithoutAnyClassifier_data()
    {
        QTest::addColumn<bool>("connect");
        QTest::newRow("declined") << false;
        QTest::newRow("connected") << true;
    }
    void startWithoutAnyClassifier()
    {
        QFETCH(bool, connect);
        Environment env;
        env.writeSettings(QString("[SOFTWARE\\VORN\\REVO_VI]\nPath=%1\nUpgrade=%2\n")
                              .arg(env.catalogueFile(), env.workDir()));
        const QString csv = env.path("ОКОФ.csv");
        writeFile(csv, kCsv);
        MainWindowHarness h(env);
        h.ui.yesNo.enqueue(connect);
        QObject watch;
        bool filled = false;
        if (connect)
            fillConnectDialog(&watch, csv, "ОКОФ", QString(), &filled);
        const QString offer = "ask: Не подключен ни один классификатор.\nПодключить классификатор?\n"
                              "(«Нет» — завершение работы)";
        if (!connect) {
            QVERIFY(!h.start());
            QCOMPARE(h.ui.take(), QStringList{offer});
            return;
        }
        QVERIFY(h.start());
        QVERIFY(filled);
        QCOMPARE(h.ui.take(), QStringList{offer});
        QCOMPARE(h.form->workspace().config.classifierTable, QString("OKOF"));
        QCOMPARE(h.codes(), (QStringList{"10", "20"}));
        QCOMPARE(classifierItems(h), QStringList{"ОКОФ*"});
        QVERIFY(h.close(Interaction::Answer::No));
    }

    // "Подключить классификатор…" with each kind of file: the classifier is imported into the per-user data
    // folder, registered in the per-user settings, listed in the menu and current.
    void connectClassifier_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("codes");
        // clang-format off
        QTest::newRow("CSV")    << "csv"    << "ОКОФ" << "OKOF" << QString()    << QStringList{"10", "20"};
        QTest::newRow("Access") << "access" << "ОКЗ"  << "OKZ"  << "Categories"
                                << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
        QTest::newRow("SQLite") << "sqlite" << "ЕНАО" << "ENAO" << "mine"       << QStringList{"X", "Y"};
        // clang-format on
    }
    void connectClassifier()
    {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QString, key);
        QFETCH(QString, table);
        QFETCH(QStringList, codes);
        Environment env;
        QString file;
        if (kind == "csv") {
            file = env.path("ОКОФ 2024.csv");
            writeFile(file, kCsv);
        } else if (kind == "sqlite") {
            file = env.path("my classifiers.db");
            createSqliteClassifier(file);
        } else {
            file = kSamples + "/nwind.mdb";
            if (!QFileInfo::exists(file))
                QSKIP("the sample Access files are not there");
            if (QStandardPaths::findExecutable("mdb-export").isEmpty())
                QSKIP("mdb-export is not installed");
            qputenv("REAL_IMPORT", m_realImport.toLocal8Bit());
            qputenv("VORN_IMPORT", accessImporter(env).toLocal8Bit());
        }
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(classifierItems(h), QStringList{"ОКВЭД*"});
        QVERIFY(h.key(Qt::Key_Return)); // a list of the classifier left
        QObject watch;
        bool filled = false;
        fillConnectDialog(&watch, file, caption, table, &filled);
        h.ui.answers.enqueue(Interaction::Answer::Yes);
        QVERIFY(h.trigger("MConnect"));
        QVERIFY(filled);
        QCOMPARE(h.ui.take(), QStringList{kSaveList});
        const QString database = m_data->path() + "/vorn/classifiers/" + key + ".sqlite";
        QCOMPARE(h.form->workspace().config.classifierTable, key);
        QCOMPARE(h.form->workspace().classifierDb.path(), database);
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.form->windowTitle(), knownClassifiers()[size_t(findClassifier(key))].fullTitle);
        QCOMPARE(classifierItems(h), (QStringList{"ОКВЭД", caption + "*"}));
        QCOMPARE(h.status(2), QString()); // the import's wait text is gone, and the wait cursor
        QVERIFY(!QGuiApplication::overrideCursor());
        // Registered in the user's settings, the file given no more: the copy is the program's own.
        QCOMPARE(
            SettingsStore(QString(), env.settingsFile()).value("SOFTWARE\\VORN\\REVO_VI\\" + key, "Path"),
            database);
        QVERIFY(!QFileInfo::exists(database + ".new"));
        QVERIFY(h.close(Interaction::Answer::Yes));

        // The next start opens it, and the classifier left keeps its list.
        MainWindowHarness again(env);
        QVERIFY(again.start());
        QCOMPARE(again.codes(), codes);
        again.ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(again.trigger("MClassifier_OKVED"));
        QCOMPARE(again.codes(), (QStringList{"A.01", "A.02"}));
        QVERIFY(again.close(Interaction::Answer::No));
    }

    // A file the importer refuses: its reason is shown, nothing is registered, the classifier stays.
    void refusedFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("reason");
        QTest::newRow("CSV without the columns") << "csv" << QString() << "K_O_D";
        QTest::newRow("Access table without the columns") << "access"
                                                          << "Shippers"
                                                          << "no column K_O_D";
        QTest::newRow("SQLite table without the columns") << "sqlite"
                                                          << "notes"
                                                          << "K_O_D";
    }
    void refusedFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, table);
        QFETCH(QString, reason);
        Environment env;
        QString file;
        if (kind == "csv") {
            file = env.path("codes.csv");
            writeFile(file, "CODE,NAME\n1,Одно\n");
        } else if (kind == "sqlite") {
            file = env.path("my.sqlite");
            createSqliteClassifier(file);
        } else {
            file = kSamples + "/nwind.mdb";
            if (!QFileInfo::exists(file))
                QSKIP("the sample Access files are not there");
        }
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QObject watch;
        bool filled = false;
        fillConnectDialog(&watch, file, "ОКОФ", table, &filled);
        QVERIFY(h.trigger("MConnect"));
        QVERIFY(filled);
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).startsWith("error: Классификатор «ОКОФ» не подключен.\n"),
                 qPrintable(shown.at(0)));
        QVERIFY2(shown.at(0).contains(reason), qPrintable(shown.at(0)));
        QCOMPARE(h.form->workspace().config.classifierTable, QString("OKVED"));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(classifierItems(h), QStringList{"ОКВЭД*"});
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!SettingsStore(QString(), env.settingsFile()).keyExists("SOFTWARE\\VORN\\REVO_VI\\OKOF"));
        QVERIFY(QDir(m_data->path() + "/vorn/classifiers").entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(h.close(Interaction::Answer::No));
    }

    // A classifier registered already is replaced only when the user says so.
    void replacingAsks()
    {
        Environment env;
        const QString csv = env.path("okved-new.csv");
        writeFile(csv, kCsv);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QObject watch;
        bool filled = false;
        fillConnectDialog(&watch, csv, "ОКВЭД", QString(), &filled);
        h.ui.yesNo.enqueue(false);
        QVERIFY(h.trigger("MConnect"));
        QVERIFY(filled);
        QCOMPARE(h.ui.take(), QStringList{QString("ask: Классификатор «ОКВЭД» уже подключен (%1).\n"
                                                  "Заменить его классификатором из файла %2?")
                                              .arg(env.classifierFile(), csv)});
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.form->workspace().classifierDb.path(), env.classifierFile());

        fillConnectDialog(&watch, csv, "ОКВЭД", QString(), &filled);
        h.ui.yesNo.enqueue(true);
        h.ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(h.trigger("MConnect"));
        QVERIFY(filled);
        QCOMPARE(h.ui.take().size(), 2);
        QCOMPARE(h.codes(), (QStringList{"10", "20"}));
        QCOMPARE(classifierItems(h), QStringList{"ОКВЭД*"});
        QVERIFY(h.close(Interaction::Answer::No));
    }

    // Switching classifiers keeps the working list and marks of each, across a restart as well.
    void switchingKeepsEachList()
    {
        Environment env;
        installDeepOkof(env);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(classifierItems(h), (QStringList{"ОКВЭД*", "ОКОФ"}));
        // ОКВЭД: level 2 of A, A.02 marked.
        QVERIFY(h.key(Qt::Key_Return));
        QVERIFY(h.key(Qt::Key_Down));
        QVERIFY(h.key(Qt::Key_Insert));
        QCOMPARE(h.markedCodes(), QStringList{"A.02"});

        // "Отмена" stays.
        h.ui.answers.enqueue(Interaction::Answer::Cancel);
        QVERIFY(h.trigger("MClassifier_OKOF"));
        QCOMPARE(h.ui.take(), QStringList{kSaveList});
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(classifierItems(h), (QStringList{"ОКВЭД*", "ОКОФ"}));

        // "Да": ОКВЭД's list is kept; ОКОФ has none yet and shows its top level.
        h.ui.answers.enqueue(Interaction::Answer::Yes);
        QVERIFY(h.trigger("MClassifier_OKOF"));
        QCOMPARE(h.ui.take(), QStringList{kSaveList});
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList());
        QCOMPARE(classifierItems(h), (QStringList{"ОКВЭД", "ОКОФ*"}));
        QCOMPARE(h.form->windowTitle(), QString("ОБЩЕРОССИЙСКИЙ КЛАССИФИКАТОР ОСНОВНЫХ ФОНДОВ"));
        QVERIFY(!h.action("MUndo")->isEnabled()); // the snapshot was the other classifier's
        QVERIFY(h.key(Qt::Key_Down));
        QVERIFY(h.key(Qt::Key_Insert)); // B marked

        h.ui.answers.enqueue(Interaction::Answer::Yes);
        QVERIFY(h.trigger("MClassifier_OKVED"));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(h.markedCodes(), QStringList{"A.02"});

        // "Нет" keeps the classifier's previous save.
        QVERIFY(h.key(Qt::Key_Up));
        QVERIFY(h.key(Qt::Key_Insert)); // A.01 marked, not saved
        h.ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(h.trigger("MClassifier_OKOF"));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(h.markedCodes(), QStringList{"B"});
        QVERIFY(h.close(Interaction::Answer::Yes));

        // Across a restart: the classifier current at exit, with its list, then the other one's.
        MainWindowHarness again(env);
        QVERIFY(again.start());
        QCOMPARE(again.form->workspace().config.classifierTable, QString("OKOF"));
        QCOMPARE(again.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(again.markedCodes(), QStringList{"B"});
        QCOMPARE(classifierItems(again), (QStringList{"ОКВЭД", "ОКОФ*"}));
        again.ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(again.trigger("MClassifier_OKVED"));
        QCOMPARE(again.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(again.markedCodes(), QStringList{"A.02"});
        again.ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(again.trigger("MClassifier_OKOF"));
        QCOMPARE(again.markedCodes(), QStringList{"B"});
        QVERIFY(again.close(Interaction::Answer::No));
    }

    // A statement refused at any point of a switch is told with what was kept, and never leaves the program
    // without a classifier to show.
    void refusalDuringASwitchIsTold()
    {
        const QStringList kept = {"остались на диске.", "Открыт классификатор «ОКВЭД».",
                                  "показан верхний уровень классификатора.", "Список на экране не изменен."};
        int told = 0;
        bool cleanSwitch = false;
        for (int refused = 0; refused < 60 && !cleanSwitch; ++refused) {
            Environment env;
            installDeepOkof(env);
            MainWindowHarness h(env);
            QVERIFY(h.start());
            ErrorLogWatch::expect(QRegularExpression("."));
            h.form->workspace().classifierDb.setFailureInjection(refused);
            h.ui.answers.enqueue(Interaction::Answer::No);
            QVERIFY(h.trigger("MClassifier_OKOF"));
            h.form->workspace().classifierDb.setFailureInjection(-1);
            const QStringList shown = h.ui.take();
            QVERIFY(!shown.isEmpty());
            QCOMPARE(shown.first(), kSaveList);
            cleanSwitch = shown.size() == 1;
            for (const QString &text : shown.mid(1)) {
                QVERIFY2(text.startsWith("error: "), qPrintable(text));
                QVERIFY2(
                    std::any_of(kept.begin(), kept.end(), [&](const QString &k) { return text.endsWith(k); }),
                    qPrintable(QString("statement %1: %2").arg(refused).arg(text)));
                ++told;
            }
            QVERIFY(h.form->workspace().classifier);
            QVERIFY(!h.codes().isEmpty());
        }
        QVERIFY(cleanSwitch);
        QVERIFY(told > 0);
    }

    // The panels follow the options of the classifier opened, which are kept per classifier.
    void optionsFollow()
    {
        Environment env;
        // ОКОФ: the hierarchy panel hidden (quick names, names panel, undo).
        installDeepOkof(env, 37);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.action("MVI")->isChecked());
        h.ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(h.trigger("MClassifier_OKOF"));
        QVERIFY(!h.action("MVI")->isChecked());
        QVERIFY(!h.form->widgets().StringGrid1->isVisible());
        h.ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(h.trigger("MClassifier_OKVED"));
        QVERIFY(h.action("MVI")->isChecked());
        QVERIFY(h.form->widgets().StringGrid1->isVisible());
        QVERIFY(h.close(Interaction::Answer::No));
    }

    // A tree of codes shown after the change is the classifier's opened (ОКОФ's options show the tree).
    void treeOfCodesFollows()
    {
        Environment env;
        installDeepOkof(env, 167);
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QVERIFY(h.trigger("MTreeView"));
        auto *tree = h.form->findChild<QTreeWidget *>("TreeView1");
        QVERIFY(tree);
        QCOMPARE(firstChildInTree(tree), QString("A.01"));
        h.ui.answers.enqueue(Interaction::Answer::No);
        QVERIFY(h.trigger("MClassifier_OKOF"));
        QCOMPARE(firstChildInTree(tree), QString("01"));
        QVERIFY(h.close(Interaction::Answer::No));
    }

    // The classifier of the last run does not open: the others are offered instead of the end.
    void lastClassifierBrokenOffersOthers_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("another chosen") << true;
        QTest::newRow("declined") << false;
    }
    void lastClassifierBrokenOffersOthers()
    {
        QFETCH(bool, choose);
        Environment env;
        installDeepOkof(env);
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            QVERIFY(h.key(Qt::Key_Return));
            QVERIFY(h.close(Interaction::Answer::Yes));
        }
        QVERIFY(QFile::remove(env.classifierFile()));
        writeFile(env.classifierFile(), "damaged");
        MainWindowHarness h(env);
        if (choose)
            h.ui.choices.enqueue(0);
        QCOMPARE(h.start(), choose);
        const QStringList shown = h.ui.take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).startsWith("choose: Классификатор «ОКВЭД» отсутствует или поврежден."),
                 qPrintable(shown.at(0)));
        QVERIFY2(shown.at(0).endsWith("Открыть другой классификатор: [ОКОФ]"), qPrintable(shown.at(0)));
        h.expectLog("file is not a database");
        if (!choose)
            return;
        // ОКОФ with its own list (none: its top level), not ОКВЭД's codes.
        QCOMPARE(h.form->workspace().config.classifierTable, QString("OKOF"));
        QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
        QCOMPARE(classifierItems(h), (QStringList{"ОКВЭД", "ОКОФ*"}));
        QVERIFY(h.close(Interaction::Answer::No));
    }

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

VORN_GUI_TEST_MAIN(TestClassifiers)
#include "tst_classifiers.moc"

// Classifiers installed: the first start of an installed program for a new user.
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "realdialogs.h"

#include "data/database.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTreeWidget>

using namespace vorn;
using namespace vorn::test;

namespace {

const QString kSaveList = QStringLiteral("ask: Сохранить текущий список?");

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

private:
    std::unique_ptr<QTemporaryDir> m_data;
};

VORN_GUI_TEST_MAIN(TestClassifiers)
#include "tst_classifiers.moc"

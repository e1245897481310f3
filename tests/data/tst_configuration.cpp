/*
 * Tests Configuration, which reads the product's settings from a SettingsStore over a
 * registry-style ini file and keeps a work-state file next to them. Most tests write a
 * registry.ini into a temporary folder, open the store on it, and give Configuration that folder,
 * where it looks for Revo_vi.ini. Reading goes in three steps that the tests call in order: root
 * settings, installed classifiers, then the work state. The work state is judged against the
 * classifier the previous step chose and is deleted when it does not fit. Other tests cover
 * per-classifier names, raw long values, stored options and the default work folder.
 */
#include "data/configuration.h"
#include "fixture.h"
#include "platform/textcodec.h"
#include "verifyok.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

namespace {
// The product key every test builds on. Help becomes helpFile and Path the catalogue path. Upgrade
// is the work folder that exitFile joins with Exit.db, adding the slash that /data/work lacks.
const char *const kRoot =
    "[SOFTWARE\\VORN\\REVO_VI]\nHelp=/help/index.html\nPath=/data/Catalog.sqlite\nUpgrade=/data/work\n";

// Builds a parenthesised list of quoted, zero-padded eleven-digit numbers a little under length
// characters. Each entry takes 14 characters, and entries are added while the text is shorter than
// length − 20. For 3000 that stops after 213 entries at 1 + 14 × 213 = 2983; the trailing comma is
// then cut and the closing parenthesis added, giving 2983 characters.
QString longSelect(int length)
{
    QString text = "(";
    int i = 0;
    while (text.size() < length - 20)
        text += QString("'%1',").arg(i++, 11, 10, QChar('0'));
    text.chop(1);
    return text + ")";
}
} // namespace

class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void knownClassifiers()
    {
        // The table has 14 rows. These tests rely on index 1 for REVO_VI, 4 for OKVED and 13 for
        // OKPD.
        QCOMPARE(int(vorn::knownClassifiers().size()), 14);
        QCOMPARE(vorn::knownClassifiers()[1].key, QString("REVO_VI"));
        // Two entries share one full title, so titles alone cannot tell classifiers apart.
        QCOMPARE(vorn::knownClassifiers()[8].fullTitle, vorn::knownClassifiers()[7].fullTitle);
        QCOMPARE(findClassifier("OKPD"), 13);
        // findClassifier matches keys case-sensitively and answers 0 for an unknown key, the same
        // index as the table's first row.
        QCOMPARE(findClassifier("okpd"), 0); // case-sensitive
        QCOMPARE(findClassifier("NOPE"), 0);
    }

    // A classifier's own level names, caption and title win over the defaults; what it does not give
    // stays as it was, and a level neither names gets a number.
    void ownNamesOfAClassifier_data()
    {
        QTest::addColumn<QString>("values"); // under the OKPD key
        QTest::addColumn<int>("depth");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        // The OKPD entry's own full title, expected whenever the settings give no usable Title.
        const QString okpdTitle = vorn::knownClassifiers()[13].fullTitle;
        // clang-format off
        QTest::newRow("nothing of its own")
            << "Path=/db/okpd.sqlite\n" << 6
            << QStringList{"Группа НТРУ", "Подраздел", "Группа", "Класс", "Подкласс", "Вид"} << "ОКПД" << okpdTitle;
        // Only six default names exist, so levels 7 to 9 are numbered "Уровень N".
        QTest::newRow("nothing of its own, nine levels")
            << "Path=/db/okpd.sqlite\n" << 9
            << QStringList{"Группа НТРУ", "Подраздел", "Группа", "Класс", "Подкласс", "Вид", "Уровень 7",
                           "Уровень 8", "Уровень 9"} << "ОКПД" << okpdTitle;
        // Once the classifier names anything, its list replaces the defaults level by level. Names
        // are trimmed, and the empty third entry and the levels past the fourth get numbers rather
        // than the default names.
        QTest::newRow("its own names, fewer than its levels")
            << "LevelNames= Раздел ;Класс;;Группа\nCaption=ОКПД2\nTitle=ОК 034-2014\n" << 6
            << QStringList{"Раздел", "Класс", "Уровень 3", "Группа", "Уровень 5", "Уровень 6"} << "ОКПД2"
            << "ОК 034-2014";
        // A list longer than the depth is cut to the depth.
        QTest::newRow("more names than asked for")
            << "LevelNames=А;Б;В;Г\n" << 2 << QStringList{"А", "Б"} << "ОКПД" << okpdTitle;
        // A list whose entries are all empty, an empty Caption and a blank Title all count as not
        // given, so the defaults stay.
        QTest::newRow("empty values: the defaults")
            << "LevelNames=;\nCaption=\nTitle= \n" << 2 << QStringList{"Группа НТРУ", "Подраздел"} << "ОКПД"
            << okpdTitle;
        // clang-format on
    }
    void ownNamesOfAClassifier()
    {
        QFETCH(QString, values);
        QFETCH(int, depth);
        QFETCH(QStringList, names);
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QTemporaryDir dir;
        // The OKVED section follows OKPD with values of its own, so the test can see that neither
        // classifier's values are read into the other.
        writeFile(dir.filePath("registry.ini"),
                  (QString(kRoot) + "[SOFTWARE\\VORN\\REVO_VI\\OKPD]\n" + values +
                   "[SOFTWARE\\VORN\\REVO_VI\\OKVED]\nLevelNames=Раздел\nCaption=Другой\n")
                      .toUtf8());
        SettingsStore store(QString(), dir.filePath("registry.ini"));
        const Configuration config(store, dir.path());
        // In every row the result has exactly depth entries.
        QCOMPARE(config.levelNames("OKPD", depth), names);
        QCOMPARE(config.classifierInfo(13).key, QString("OKPD"));
        QCOMPARE(config.classifierInfo(13).caption, caption);
        QCOMPARE(config.classifierInfo(13).fullTitle, title);
        // Another classifier's values are its own.
        QCOMPARE(config.classifierInfo(4).caption, QString("Другой"));
        // OKVED gives a Caption but no Title, so only its caption changes.
        QCOMPARE(config.classifierInfo(4).fullTitle, vorn::knownClassifiers()[4].fullTitle);
        // A classifier without a key of its own has the defaults.
        QCOMPARE(config.levelNames("REVO_VI", 1), QStringList{"Группа НТРУ"});
        QCOMPARE(config.classifierInfo(1).caption, vorn::knownClassifiers()[1].caption);
    }

    // The values shipped for the real classifiers, read as the store reads them.
    void shippedClassifierValues()
    {
        // Needs VORN_SOURCE_DIR to point at the source tree; on failure the message names the path
        // that was looked for.
        const QString file = qEnvironmentVariable("VORN_SOURCE_DIR") + "/packaging/registry.ini";
        QVERIFY2(QFile::exists(file), qPrintable(file));
        SettingsStore store(file, QString());
        const Configuration config(store, QString());
        QCOMPARE(config.levelNames("OKVED", 6),
                 (QStringList{"Раздел", "Класс", "Подкласс", "Группа", "Подгруппа", "Вид"}));
        QCOMPARE(config.levelNames("OKPD", 9),
                 (QStringList{"Раздел", "Класс", "Подкласс", "Группа", "Подгруппа", "Вид", "Категория",
                              "Подкатегория", "Подкатегория (детально)"}));
        // The shipped list repeats one name for TNVD's last three levels, and the test expects
        // those names as given, not numbered.
        QCOMPARE(config.levelNames("TNVD", 7),
                 (QStringList{"Раздел", "Группа", "Товарная позиция", "Субпозиция", "Подсубпозиция",
                              "Подсубпозиция", "Подсубпозиция"}));
        const KnownClassifier tnvd = config.classifierInfo(findClassifier("TNVD"));
        QCOMPARE(tnvd.caption, QString("ТН ВЭД ЕАЭС"));
        QCOMPARE(
            tnvd.fullTitle,
            QString(
                "ТОВАРНАЯ НОМЕНКЛАТУРА ВНЕШНЕЭКОНОМИЧЕСКОЙ ДЕЯТЕЛЬНОСТИ ЕВРАЗИЙСКОГО ЭКОНОМИЧЕСКОГО СОЮЗА"));
        QCOMPARE(config.classifierInfo(findClassifier("OKPD")).caption, QString("ОКПД"));
    }

    void chooseClassifier_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("state"); // empty: no work-state file
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("stateKept");
        QTest::addColumn<QString>("selected");

        const QString root = kRoot;
        // clang-format off
        QTest::newRow("no work state, one installed")
            << root + "[SOFTWARE\\VORN\\REVO_VI\\REVO_VI]\nPath=/db/revo.sqlite\n" << QString() << "REVO_VI"
            << "/db/revo.sqlite" << false << QString();
        // OKDP_VD has a key but no Path, so it is passed over and the next classifier with a Path
        // is chosen.
        QTest::newRow("first installed without path")
            << root + "[SOFTWARE\\VORN\\REVO_VI\\OKDP_VD]\nHelp=x\n[SOFTWARE\\VORN\\REVO_VI\\OKVED]\nPath=/db/okved.sqlite\n"
            << QString() << "OKVED" << "/db/okved.sqlite" << false << QString();
        // The work state names OKVED, which has a Path, so it wins over REVO_VI, which is listed
        // first, and the file with its Select is kept.
        QTest::newRow("work state of an installed classifier")
            << root + "[SOFTWARE\\VORN\\REVO_VI\\REVO_VI]\nPath=/db/revo.sqlite\n[SOFTWARE\\VORN\\REVO_VI\\OKVED]\nPath=/db/okved.sqlite\n"
            << "[Work]\r\nBase=OKVED\r\nList=('A')\r\nSelect=('B')\r\n" << "OKVED" << "/db/okved.sqlite" << true
            << "('B')";
        // OKP has no key here, so the work state is rejected and its file deleted, and the choice
        // falls back to the installed REVO_VI.
        QTest::newRow("base not installed")
            << root + "[SOFTWARE\\VORN\\REVO_VI\\REVO_VI]\nPath=/db/revo.sqlite\n"
            << "[Work]\r\nBase=OKP\r\nList=('2')\r\nSelect=('1')\r\n" << "REVO_VI" << "/db/revo.sqlite" << false
            << QString();
        // SOMETHING is neither in the table nor given a key, so it is treated like an uninstalled
        // base.
        QTest::newRow("base outside the table")
            << root + "[SOFTWARE\\VORN\\REVO_VI\\REVO_VI]\nPath=/db/revo.sqlite\n"
            << "[Work]\r\nBase=SOMETHING\r\nList=('3')\r\nSelect=('4')\r\n" << "REVO_VI" << "/db/revo.sqlite" << false
            << QString();
        // A base outside the table is still taken when it has a key with a Path, even with
        // OKDP_VD, the table's first row, installed. Empty List and Select do not make the file
        // rejected.
        QTest::newRow("base outside the table with its own key while row 0 is installed")
            << root + "[SOFTWARE\\VORN\\REVO_VI\\OKDP_VD]\nPath=/db/okdp.sqlite\n[SOFTWARE\\VORN\\REVO_VI\\SOMETHING]\nPath=/db/some.sqlite\n"
            << "[Work]\r\nBase=SOMETHING\r\nList=\r\nSelect=\r\n" << "SOMETHING" << "/db/some.sqlite" << true
            << QString();
        // An OKVED section with no Path counts as not installed, so a work state naming it is
        // dropped.
        QTest::newRow("installed classifier without path")
            << root + "[SOFTWARE\\VORN\\REVO_VI\\OKVED]\n[SOFTWARE\\VORN\\REVO_VI\\REVO_VI]\nPath=/db/revo.sqlite\n"
            << "[Work]\r\nBase=OKVED\r\nList=('5')\r\nSelect=('6')\r\n" << "REVO_VI" << "/db/revo.sqlite" << false
            << QString();
        // With nothing installed, the table and the database path stay empty, while the root
        // values still load.
        QTest::newRow("nothing installed") << root << QString() << QString() << QString() << false << QString();
        // longSelect(3000) gives 2983 characters; this row checks that a Select of that size comes
        // back whole.
        const QString big = longSelect(3000);
        QTest::newRow("3000-character Select")
            << root + "[SOFTWARE\\VORN\\REVO_VI\\REVO_VI]\nPath=/db/revo.sqlite\n"
            << "[Work]\r\nBase=REVO_VI\r\nList=\r\nSelect=" + big + "\r\n" << "REVO_VI" << "/db/revo.sqlite" << true
            << big;
        // clang-format on
    }
    void chooseClassifier()
    {
        QFETCH(QString, settings);
        QFETCH(QString, state);
        QFETCH(QString, table);
        QFETCH(QString, path);
        QFETCH(bool, stateKept);
        QFETCH(QString, selected);
        QTemporaryDir dir;
        writeFile(dir.filePath("registry.ini"), settings.toUtf8());
        // Configuration places the work-state file under the folder it was given, with this fixed
        // name, as the workStateFile check requires.
        const QString stateFile = dir.filePath("Revo_vi.ini");
        if (!state.isEmpty())
            writeFile(stateFile, encodeAnsi(state));
        SettingsStore store(QString(), dir.filePath("registry.ini"));
        Configuration config(store, dir.path());
        // The work state is judged against the table that reading the installed classifiers chose,
        // so the three reads must run in this order.
        config.readRootSettings();
        config.readInstalledClassifiers();
        config.readWorkState();
        QCOMPARE(config.classifierTable, table);
        QCOMPARE(config.classifierDatabasePath, path);
        QCOMPARE(config.workStateFile, stateFile);
        // A rejected work state is deleted from disk, not only ignored.
        QCOMPARE(QFile::exists(stateFile), stateKept);
        QCOMPARE(config.selectedCodes, selected);
        // A rejected file's sets go with it.
        if (!stateKept)
            QCOMPARE(config.unselectedCodes, QString());
        // These values come from kRoot and must hold in every row, including the one with nothing
        // installed.
        QCOMPARE(config.cataloguePath, QString("/data/Catalog.sqlite"));
        QCOMPARE(config.helpFile, QString("/help/index.html"));
        QCOMPARE(config.exitFile(), QString("/data/work/Exit.db"));
    }

    void workFolder_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("folder");
        // clang-format off
        QTest::newRow("product key missing") << "[SOFTWARE\\OTHER]\nX=1\n" << "per-user";
        // A given Upgrade is used as written, trailing slash included.
        QTest::newRow("given") << "[SOFTWARE\\VORN\\REVO_VI]\nUpgrade=/w/\n" << "/w/";
        // The product key without an Upgrade value also gives the per-user default.
        QTest::newRow("upgrade missing") << "[SOFTWARE\\VORN\\REVO_VI]\nPath=/c\n" << "per-user";
        // clang-format on
    }
    void workFolder()
    {
        QFETCH(QString, settings);
        QFETCH(QString, folder);
        QTemporaryDir dir;
        writeFile(dir.filePath("registry.ini"), settings.toUtf8());
        SettingsStore store(QString(), dir.filePath("registry.ini"));
        Configuration config(store, dir.path());
        config.readRootSettings();
        // Rows marked "per-user" expect the folder under userDataFolder() rather than a literal
        // path.
        if (folder == "per-user") {
            // Never the root of the file system.
            QVERIFY(config.upgradeFolder.size() > 1);
            QVERIFY(config.upgradeFolder.endsWith('/'));
            QVERIFY(config.exitFile() != "/Exit.db");
            // The work folder an installed program's first start creates for the user.
            QCOMPARE(config.upgradeFolder, Configuration::userDataFolder() + "/work/");
        } else {
            QCOMPARE(config.upgradeFolder, folder);
        }
    }

    void workStateIsWrittenInItsForm()
    {
        QTemporaryDir dir;
        // REVO_VI is the only classifier with a Path, so it is the table that writeWorkState
        // records as Base.
        writeFile(dir.filePath("registry.ini"),
                  QByteArray(kRoot) + "[SOFTWARE\\VORN\\REVO_VI\\REVO_VI]\nPath=/db\n");
        const QString stateFile = dir.filePath("Revo_vi.ini");
        writeFile(stateFile, encodeAnsi("[Other]\r\nKeep=да\r\n[Work]\r\nBase=OKP\r\nOld=1\r\n"));
        SettingsStore store(QString(), dir.filePath("registry.ini"));
        Configuration config(store, dir.path());
        config.readRootSettings();
        config.readInstalledClassifiers();
        config.readWorkState(); // OKP is not installed: the file goes
        QVERIFY(!QFile::exists(stateFile));
        // The file is written again, so writeWorkState has to update an existing file rather than
        // create one.
        writeFile(stateFile, encodeAnsi("[Other]\r\nKeep=да\r\n[Work]\r\nBase=OKP\r\nOld=1\r\n"));
        // The first argument is written as List and the second as Select; the doubled quote inside
        // the list is stored as it is.
        VORN_VERIFY_OK(config.writeWorkState("('Ж''1','b')", ""));
        QFile f(stateFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The Other section keeps its value, and Work is rewritten with exactly Base, List and
        // Select, so Old=1 is gone. The whole file stays ANSI with CRLF, so the Cyrillic letters
        // survive.
        QCOMPARE(
            f.readAll(),
            encodeAnsi("[Other]\r\nKeep=да\r\n[Work]\r\nBase=REVO_VI\r\nList=('Ж''1','b')\r\nSelect=\r\n"));
    }

    void readLongValueTakesTheRawLine()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("x.ini");
        // readLongValue takes everything after the first equals sign up to the line end, so the
        // unbalanced parenthesis and List's second equals sign come back untouched.
        writeFile(file, "[Work]\r\nBase=A\r\nSelect=('1','2'\r\nList=x=y\r\n");
        QCOMPARE(Configuration::readLongValue(file, "Select"), QString("('1','2'"));
        QCOMPARE(Configuration::readLongValue(file, "List"), QString("x=y"));
        // A key absent from the file gives an empty string, while a file that cannot be opened
        // throws std::runtime_error instead.
        QCOMPARE(Configuration::readLongValue(file, "None"), QString());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 Configuration::readLongValue(dir.filePath("missing"), "A"));
    }

    void optionsAreStoredPerClassifier()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("registry.ini"),
                  QByteArray(kRoot) + "[SOFTWARE\\VORN\\REVO_VI\\OKVED]\nPath=/db\nOptions=abc\n");
        SettingsStore store(QString(), dir.filePath("registry.ini"));
        Configuration config(store, dir.path());
        // Options are read and written under the current classifier's key, so the table has to be
        // set before either call.
        config.classifierTable = "OKVED";
        // Options=abc is not a number and reads as -1, the same as no value.
        QCOMPARE(config.readOptions(), -1); // not a number: absent
        // 39 is what a default PanelOptions writes.
        VORN_VERIFY_OK(config.writeOptions(39));
        // A fresh store and Configuration show that the value reached the file and not only
        // memory.
        SettingsStore again(QString(), dir.filePath("registry.ini"));
        Configuration reread(again, dir.path());
        reread.classifierTable = "OKVED";
        QCOMPARE(reread.readOptions(), 39);
        // Writing Options leaves the key's other values, such as Path, in place.
        QCOMPARE(reread.readClassifierValue("OKVED", "Path"), QString("/db"));
        // No key gives a password, so the built-in default is returned.
        QCOMPARE(reread.databasePassword(), Configuration::kDefaultDatabasePassword);
    }
};

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"

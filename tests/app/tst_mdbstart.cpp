// Start-up with Access files named in the settings store: the classifier and the catalogue are opened
// through their imported copies, made once and made again when the file changes; files that cannot be
// imported give the start-up messages and leave no copy.
#include "../e2e/mainwindowharness.h"
#include "guitestmain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>

using namespace vorn;
using namespace vorn::test;

namespace {

const QString kSamples = QStringLiteral("/work/shared/data/mdb");
const QString kClassifierBroken =
    QStringLiteral("info: Завершение работы.\nКлассификатор отсутствует или поврежден!\n"
                   "Целесообразно восстановить БД с дистрибутивного диска.");
const QString kCatalogueMissing = QStringLiteral("error: База данных Catalog.mdb не найдена");

// Stands in for vorn-import: logs its arguments, one run a line, and writes as its output a copy of the
// SQLite database named by FAKE_IMPORT_SOURCE (the fixture's classifier or catalogue).
QString fakeImport(const Environment &env)
{
    const QString path = env.path("fake-import.sh");
    writeFile(path, "#!/bin/sh\n"
                    "echo \"$*\" >> \"$FAKE_IMPORT_LOG\"\n"
                    "for out; do :; done\n"
                    "printf '\\r50%%' >&2\n"
                    "cp \"$FAKE_IMPORT_SOURCE\" \"$out\"\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A copy of a sample with one 4 KB block overwritten by another block of the same file, as a damaged
// disk or a botched copy leaves it.
QByteArray sampleWithBlockCopied(const QString &sample, int from, int to)
{
    QFile file(kSamples + u'/' + sample);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    constexpr int kBlock = 4096;
    bytes.replace(qsizetype(to) * kBlock, kBlock, bytes.mid(qsizetype(from) * kBlock, kBlock));
    return bytes;
}

QStringList runs(const Environment &env)
{
    return readFile(env.path("imports.log")).split(u'\n', Qt::SkipEmptyParts);
}

QStringList copiesIn(const Environment &env)
{
    return QDir(env.workDir() + QStringLiteral("/imported")).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TestMdbStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_realImport = qEnvironmentVariable("VORN_IMPORT");
        // A hung import gives up after 3 s instead of minutes.
        qputenv("VORN_IMPORT_STALL_MS", "3000");
    }
    void cleanup() { qputenv("VORN_IMPORT", m_realImport.toLocal8Bit()); }

    void classifierImportedOnceAndAgainWhenChanged()
    {
        Environment env;
        const QString mdb = env.path("OKVED.mdb");
        writeFile(mdb, "the Access file");
        env.writeSettings(env.defaultSettings().replace(env.classifierFile(), mdb));
        qputenv("VORN_IMPORT", fakeImport(env).toLocal8Bit());
        qputenv("FAKE_IMPORT_LOG", env.path("imports.log").toLocal8Bit());
        qputenv("FAKE_IMPORT_SOURCE", env.classifierFile().toLocal8Bit());

        const auto startAndCheck = [&](int expectedRuns) {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
            QCOMPARE(h.ui.shown, QStringList());
            QCOMPARE(runs(env).size(), expectedRuns);
            QCOMPARE(h.form->workspace().config.classifierDatabasePath, mdb);
            QVERIFY(h.form->workspace().classifierDb.path().startsWith(env.workDir() + "/imported/"));
            QCOMPARE(h.status(2), QString()); // the import's wait text is gone
            QVERIFY(h.close(Interaction::Answer::No));
        };
        startAndCheck(1);
        QVERIFY2(
            runs(env).value(0).startsWith("--table OKVED -- " + mdb + " " + env.workDir() + "/imported/"),
            qPrintable(runs(env).value(0)));
        startAndCheck(1);
        startAndCheck(1);
        writeFile(mdb, "the Access file, a newer edition");
        startAndCheck(2);
        startAndCheck(2);
    }

    // The real vorn-import on files that are no classifier.
    void brokenClassifierFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("reason");
        QFile sample(kSamples + "/nwind.mdb");
        QVERIFY(sample.open(QIODevice::ReadOnly));
        // clang-format off
        QTest::newRow("truncated") << sample.read(489 * 2048) << "truncated";
        QTest::newRow("not a database")
            << QByteArray("K_O_D,INTERPRET\n01,Зерно\n") << "not an Access database";
        QTest::newRow("no classifier table") << QByteArray() << "no table OKVED"; // the whole sample
        // The object lists of these copies once sent the database library round in circles for ever,
        // silent or printing a warning each time.
        QTest::newRow("a block copied over another, silent")
            << sampleWithBlockCopied("nwind.mdb", 557, 372) << "no table OKVED";
        QTest::newRow("a block copied over another, printing")
            << sampleWithBlockCopied("nwind.mdb", 193, 368) << "no table OKVED";
        // clang-format on
    }
    void brokenClassifierFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, reason);
        if (m_realImport.isEmpty())
            QSKIP("vorn-import is not built");
        Environment env;
        const QString mdb = env.path("OKVED.mdb");
        if (contents.isEmpty())
            QVERIFY(QFile::copy(kSamples + "/nwind.mdb", mdb));
        else
            writeFile(mdb, contents);
        env.writeSettings(env.defaultSettings().replace(env.classifierFile(), mdb));
        MainWindowHarness h(env);
        QVERIFY(!h.start());
        QCOMPARE(h.ui.shown, QStringList{kClassifierBroken});
        QCOMPARE(copiesIn(env), QStringList());
        const QString log = readFile(env.errorLog());
        QVERIFY2(log.contains(mdb) && log.contains(reason), qPrintable(log));
    }

    // A refused import logs its reason once, with the number of warnings the library printed.
    void refusedImportLogsItsReasonOnce()
    {
        Environment env;
        const QString mdb = env.path("OKVED.mdb");
        writeFile(mdb, "the Access file");
        env.writeSettings(env.defaultSettings().replace(env.classifierFile(), mdb));
        const QString path = env.path("refusing-import.sh");
        writeFile(path, "#!/bin/sh\n"
                        "printf '\\r0%%' >&2\n"
                        "yes \"warning: page 7 from map doesn't match: Type=1\" | head -n 2000 >&2\n"
                        "echo \"vorn-import: $4: the table OKVED is damaged\" >&2; exit 1\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("VORN_IMPORT", path.toLocal8Bit());
        MainWindowHarness h(env);
        QVERIFY(!h.start());
        QCOMPARE(h.ui.shown, QStringList{kClassifierBroken});
        const QString log = readFile(env.errorLog());
        QCOMPARE(log.count("the table OKVED is damaged"), 1);
        QVERIFY2(log.contains(mdb + ": the table OKVED is damaged (сообщений библиотеки: 2000)"),
                 qPrintable(log.left(2000)));
        QVERIFY2(!log.contains("warning:"), qPrintable(log.left(2000)));
    }

    // An import that only prints the database library's warnings, without end, is stopped like a
    // silent one: the start-up ends with its message, and the program keeps little of what it printed.
    void importPrintingWithoutProgress()
    {
        Environment env;
        const QString mdb = env.path("OKVED.mdb");
        writeFile(mdb, "the Access file");
        env.writeSettings(env.defaultSettings().replace(env.classifierFile(), mdb));
        const QString path = env.path("noisy-import.sh");
        writeFile(path, "#!/bin/sh\n"
                        "printf '\\r0%%' >&2\n"
                        "exec yes \"warning: page 7 from map doesn't match: Type=1\" >&2\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("VORN_IMPORT", path.toLocal8Bit());
        QElapsedTimer timer;
        timer.start();
        MainWindowHarness h(env);
        QVERIFY(!h.start());
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(h.ui.shown, QStringList{kClassifierBroken});
        QCOMPARE(copiesIn(env), QStringList());
        const QString log = readFile(env.errorLog());
        QVERIFY2(log.contains(mdb) && log.contains("не отвечает"), qPrintable(log.left(2000)));
        QVERIFY2(log.size() < 30000, qPrintable(QString::number(log.size())));
    }

    void catalogueFile()
    {
        Environment env;
        const QString mdb = env.path("Catalog.mdb");
        QVERIFY(QFile::copy(kSamples + "/nwind.mdb", mdb));
        env.writeSettings(env.defaultSettings().replace(env.catalogueFile(), mdb));

        // A real Access file without the Catalogue table: the start-up goes on without the catalogue.
        if (!m_realImport.isEmpty()) {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            QCOMPARE(h.ui.shown, QStringList{kCatalogueMissing});
            QVERIFY(!h.form->workspace().catalogueAvailable);
            QVERIFY(!h.menu("MList")->menuAction()->isVisible());
            QVERIFY(!h.menu("MReport")->menuAction()->isVisible());
            QCOMPARE(h.codes(), (QStringList{"A", "B", "C"}));
            QCOMPARE(copiesIn(env), QStringList());
            QVERIFY(readFile(env.errorLog()).contains("no table Catalogue"));
            QVERIFY(h.close(Interaction::Answer::No));
        }

        // Imported, the copy takes the program's writes.
        qputenv("VORN_IMPORT", fakeImport(env).toLocal8Bit());
        qputenv("FAKE_IMPORT_LOG", env.path("imports.log").toLocal8Bit());
        qputenv("FAKE_IMPORT_SOURCE", env.catalogueFile().toLocal8Bit());
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QCOMPARE(h.ui.shown, QStringList());
        QVERIFY(h.form->workspace().catalogueAvailable);
        QCOMPARE(runs(env).size(), 1);
        QVERIFY2(runs(env).value(0).startsWith("--catalogue -- " + mdb + " " + env.workDir() + "/imported/"),
                 qPrintable(runs(env).value(0)));
        QCOMPARE(h.form->workspace().catalogueDb.exec(
                     "INSERT INTO Catalogue (Keyword, Name) VALUES ('LIST', 'saved.lst')"),
                 1);
        QVERIFY(h.close(Interaction::Answer::No));
        MainWindowHarness again(env);
        QVERIFY(again.start());
        QCOMPARE(again.form->workspace()
                     .catalogueDb.scalar("SELECT count(*) FROM Catalogue WHERE Name = 'saved.lst'")
                     .toInt(),
                 1);
        QCOMPARE(runs(env).size(), 1);
    }

private:
    QString m_realImport;
};

VORN_GUI_TEST_MAIN(TestMdbStart)
#include "tst_mdbstart.moc"

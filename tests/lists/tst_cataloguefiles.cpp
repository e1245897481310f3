#include "lists/cataloguefiles.h"

#include "fixture.h"
#include "scriptedinteraction.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

namespace {
struct Bench
{
    Bench()
    {
        db.open(env.catalogueFile(), Database::Mode::ReadWrite);
        QDir().mkpath(env.path("src"));
        QDir().mkpath(env.path("dst"));
        entry = {"OKVED", "list", "lst", env.path("src"), "01.01.24", "10:00:00", "мой", 5, 2, "List"};
        catalogue.insert(entry);
        writeFile(entry.fileName(), "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\n");
    }
    std::vector<CatalogueEntry> rows() const { return catalogue.entries("OKVED", "List"); }
    QString dst(const QString &name = "list.lst") const { return env.path("dst/") + name; }

    Environment env;
    Database db;
    Catalogue catalogue{db};
    ScriptedInteraction ui;
    CatalogueFiles files{catalogue, ui, [] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); }};
    CatalogueEntry entry;
};

} // namespace

class TestCatalogueFiles : public QObject
{
    Q_OBJECT

private slots:
    void copyAddsARowForTheCopy()
    {
        Bench b;
        QVERIFY(b.files.copy(b.entry, b.env.path("dst")));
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
        b.catalogue.insert(there);
        writeFile(b.dst(), "old");
        QVERIFY(b.files.copy(b.entry, b.env.path("dst")));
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
            move ? b.files.move(b.entry, b.env.path("src/")) : b.files.copy(b.entry, b.env.path("src"));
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
        QVERIFY(b.files.move(b.entry, b.env.path("dst")));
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
        b.catalogue.insert(there);
        writeFile(b.dst(), "old");
        QVERIFY(b.files.move(b.entry, b.env.path("dst")));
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
        QVERIFY(!b.files.move(b.entry, folder));
        QVERIFY(QFile::exists(b.entry.fileName()));
        QCOMPARE(b.rows().front().path, b.env.path("src"));
        const QStringList shown = b.ui.take();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.front().startsWith("error: "), qPrintable(shown.front()));
    }

    void moveWhoseRowCouldNotChangeKeepsTheSource()
    {
        Bench b;
        b.db.open(b.env.catalogueFile(), Database::Mode::ReadOnly);
        QVERIFY(!b.files.move(b.entry, b.env.path("dst")));
        QCOMPARE(b.ui.take(), QStringList{"error: Изменить запись в каталоге не удалось :("});
        QVERIFY(QFile::exists(b.entry.fileName()));
        b.db.open(b.env.catalogueFile(), Database::Mode::ReadWrite);
        QCOMPARE(b.rows().size(), size_t(1));
        QCOMPARE(b.rows().front().path, b.env.path("src"));
    }

    void copyWhoseRowFailedKeepsTheCopy()
    {
        Bench b;
        b.db.open(b.env.catalogueFile(), Database::Mode::ReadOnly);
        QVERIFY(!b.files.copy(b.entry, b.env.path("dst")));
        QCOMPARE(b.ui.take(), QStringList{"error: Добавить запись в каталог не удалось :("});
        QVERIFY(QFile::exists(b.dst()));
    }

    void deleteRemovesRowThenFile()
    {
        Bench b;
        QVERIFY(b.files.remove(b.entry));
        QVERIFY(!QFile::exists(b.entry.fileName()));
        QVERIFY(b.rows().empty());
    }

    void deleteOfAStaleRowRemovesTheRow()
    {
        Bench b;
        QFile::remove(b.entry.fileName());
        QVERIFY(b.files.remove(b.entry));
        QVERIFY(b.rows().empty());
        QVERIFY(b.ui.shown.isEmpty());
    }

    void deleteWhoseRowFailedKeepsTheFile()
    {
        Bench b;
        b.db.open(b.env.catalogueFile(), Database::Mode::ReadOnly);
        QVERIFY(!b.files.remove(b.entry));
        QCOMPARE(b.ui.take(), QStringList{"error: Удалить запись из каталога не удалось :("});
        QVERIFY(QFile::exists(b.entry.fileName()));
    }

    void quotesInFolderNamesAreValues()
    {
        Bench b;
        const QString folder = b.env.path("it's \"here\"");
        QDir().mkpath(folder);
        QVERIFY(b.files.move(b.entry, folder));
        QCOMPARE(b.rows().front().path, folder);
        CatalogueEntry moved = b.rows().front();
        QVERIFY(QFile::exists(moved.fileName()));
        QVERIFY(b.files.remove(moved));
        QVERIFY(b.rows().empty());
    }
};

QTEST_GUILESS_MAIN(TestCatalogueFiles)
#include "tst_cataloguefiles.moc"

/*
 * Tests HierarchyWalker and UnitLookup against classifier files built in a temporary folder. walk
 * fills the level entries of a code from its chain of parents and records each look-up; the cases
 * check the filled levels, the look-ups and that those look-ups are the only statements run.
 * UnitLookup gives a unit text only for TNVD at level 4 and TNVDR at level 6, asking nothing
 * otherwise, logs a missing unit table once and lets other failures through. initTestCase builds
 * c.sqlite and opens m_db, which the walk cases share.
 */
#include "browse/hierarchy.h"
#include "data/errorlog.h"
#include "fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

namespace {
// Codes written as <branch><level>: the A branch has the full path, B4's parent sits at level 2, C3's
// parent is missing, D2 has no parent code, H8 stands at level 8 below a path of eight levels.
QStringList pathRows()
{
    return {
        "A1|Имя A1||1|",   "A2|Имя A2|A1|2|", "A3|Имя A3|A2|3|", "A4|Имя A4|A3|4|",     "A5|Имя A5|A4|5|",
        "B1|Имя B1||1|",   "B2|Имя B2|B1|2|", "B4|Имя B4|B2|4|", "C3|Имя C3|NOSUCH|3|", "D2|Имя D2||2|",
        "H1|Имя H1||1|",   "H2|Имя H2|H1|2|", "H3|Имя H3|H2|3|", "H4|Имя H4|H3|4|",     "H5|Имя H5|H4|5|",
        "H6|Имя H6|H5|6|", "H7|Имя H7|H6|7|", "H8|Имя H8|H7|8|", "Q'2|Имя Q'2|Q'1|2|",  "Q'1|Имя Q'1||1|",
    };
}

// Each look-up is written as its column count and code, 4 or 2. In the cases a two-column look-up
// appears only where the parent must stand at level 1 because the child is at level 2, as in "4:B2
// 2:B1" for B4.
QString lookups(const HierarchyPath &path)
{
    QStringList out;
    for (const auto &l : path.lookups)
        out << QStringLiteral("%1:%2").arg(l.fourColumns ? 4 : 2).arg(l.code);
    return out.join(QLatin1Char(' '));
}

// Codes of the nine levels, "-" for an empty one, trailing empties dropped.
QString codes(const HierarchyPath &path)
{
    QStringList out;
    for (const auto &e : path.entries)
        out << (e.code.isEmpty() ? QStringLiteral("-") : e.code);
    while (!out.isEmpty() && out.last() == QLatin1String("-"))
        out.removeLast();
    return out.join(QLatin1Char(' '));
}
} // namespace

class TestHierarchy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The classifier's table is named REVO_VI, the name every walk case passes.
        createClassifier(m_dir.filePath("c.sqlite"), "REVO_VI", pathRows());
        m_db.open(m_dir.filePath("c.sqlite"), Database::Mode::ReadOnly);
    }

    void walk_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expectedCodes");
        QTest::addColumn<QString>("expectedLookups");
        // clang-format off
        QTest::newRow("full path at level 5") << "A5" << "A4" << 5 << "A1 A2 A3 A4 A5" << "4:A4 4:A3 4:A2 2:A1";
        // B4's parent sits at level 2, so level 3 stays empty and only two look-ups run.
        QTest::newRow("level 4 below level 2") << "B4" << "B2" << 4 << "B1 B2 - B4" << "4:B2 2:B1";
        // The parent has no row, so the walk stops after its one look-up and only C3's own level
        // is filled.
        QTest::newRow("parent missing") << "C3" << "NOSUCH" << 3 << "- - C3" << "4:NOSUCH";
        QTest::newRow("level 2, no parent code") << "D2" << "" << 2 << "- D2" << "";
        QTest::newRow("level 2") << "A2" << "A1" << 2 << "A1 A2" << "2:A1";
        QTest::newRow("level 1") << "A1" << "" << 1 << "A1" << "";
        QTest::newRow("level 8 keeps the hidden levels")
            << "H8" << "H7" << 8 << "H1 H2 H3 H4 H5 H6 H7 H8" << "4:H7 4:H6 4:H5 4:H4 4:H3 4:H2 2:H1";
        // A level outside 1 to 9 gives no entries and runs no look-up.
        QTest::newRow("level 0") << "A1" << "" << 0 << "" << "";
        QTest::newRow("level 10") << "A1" << "A0" << 10 << "" << "";
        QTest::newRow("quote in a code") << "Q'2" << "Q'1" << 2 << "Q'1 Q'2" << "2:Q'1";
        // clang-format on
    }
    void walk()
    {
        QFETCH(QString, code);
        QFETCH(QString, parent);
        QFETCH(int, level);
        QFETCH(QString, expectedCodes);
        QFETCH(QString, expectedLookups);
        const int before = m_db.statementCount();
        // Names are passed as "Имя " plus the code, the names of the rows, so the loop below can
        // check every filled level against the same pattern.
        const HierarchyPath path = HierarchyWalker(m_db, "REVO_VI").walk(code, "Имя " + code, parent, level);
        QCOMPARE(codes(path), expectedCodes);
        QCOMPARE(lookups(path), expectedLookups);
        // Every look-up is one statement, and nothing else runs.
        QCOMPARE(m_db.statementCount() - before, int(path.lookups.size()));
        for (const auto &e : path.entries)
            QCOMPARE(e.name, e.code.isEmpty() ? QString() : "Имя " + e.code);
    }

    void failingLookupReachesTheCaller()
    {
        // m_db is shared with the other slots, so the injection is reset to -1 after the expected
        // exception.
        m_db.setFailureInjection(1);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, HierarchyWalker(m_db, "REVO_VI").walk("A5", "", "A4", 5));
        m_db.setFailureInjection(-1);
    }

    void units_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("statements");
        // clang-format off
        QTest::newRow("TNVD level 4 with unit") << "TNVD" << "0101 21" << 4 << "Доп. ед. изм.: шт" << 1;
        QTest::newRow("TNVD level 4 without unit") << "TNVD" << "0101 29" << 4 << "" << 1;
        QTest::newRow("TNVD level 3") << "TNVD" << "0101 21" << 3 << "" << 0;
        QTest::newRow("TNVDR level 6") << "TNVDR" << "0101 21" << 6 << "Доп. ед. изм.: шт" << 1;
        QTest::newRow("TNVDR level 4") << "TNVDR" << "0101 21" << 4 << "" << 0;
        QTest::newRow("other classifier") << "OKVED" << "0101 21" << 4 << "" << 0;
        // clang-format on
    }
    void units()
    {
        QFETCH(QString, table);
        QFETCH(QString, code);
        QFETCH(int, level);
        QFETCH(QString, expected);
        QFETCH(int, statements);
        const QString file = m_dir.filePath(table + ".sqlite");
        // Each table's file is built once, with a unit for 0101 21 only, and reused by the later
        // rows.
        if (!QFile::exists(file))
            createClassifier(file, table, {"0101 21|Лошади||4|", "0101 29|Прочие||4|"}, {"0101 21|шт"});
        Database db;
        db.open(file, Database::Mode::ReadOnly);
        UnitLookup units(db, table);
        const int before = db.statementCount();
        QCOMPARE(units.text(code, level), expected);
        QCOMPARE(db.statementCount() - before, statements);
    }

    void missingUnitTableIsLoggedOnce()
    {
        const QString file = m_dir.filePath("nounits.sqlite");
        // The file is built without unit rows, the case that is logged instead of thrown.
        createClassifier(file, "TNVD", {"0101 21|Лошади||4|"});
        const QString log = m_dir.filePath("Error.log");
        // The log goes into the temporary folder, where it is read back below.
        ErrorLog::setFile(log);
        Database db;
        db.open(file, Database::Mode::ReadOnly);
        UnitLookup units(db, "TNVD");
        QCOMPARE(units.text("0101 21", 4), QString());
        const int counted = db.statementCount();
        QCOMPARE(units.text("0101 21", 4), QString());
        QCOMPARE(db.statementCount(), counted); // asks no more
        const QString text = readFile(log);
        QVERIFY2(text.contains("TNVD_UNIT"), qPrintable(text));
        QCOMPARE(text.count("TNVD_UNIT"), 1);
    }

    void otherUnitFailuresReachTheCaller()
    {
        const QString file = m_dir.filePath("TNVD.sqlite");
        createClassifier(file, "TNVD", {"0101 21|Лошади||4|"}, {"0101 21|шт"});
        Database db;
        db.open(file, Database::Mode::ReadOnly);
        UnitLookup units(db, "TNVD");
        // With failure injection set to 0, the unit look-up must throw DatabaseError, unlike a
        // missing table.
        db.setFailureInjection(0);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, units.text("0101 21", 4));
        // A passing failure does not stop the look-ups for the rest of the run.
        db.setFailureInjection(-1);
        QCOMPARE(units.text("0101 21", 4), QString("Доп. ед. изм.: шт"));
    }

private:
    QTemporaryDir m_dir;
    Database m_db;
};

QTEST_GUILESS_MAIN(TestHierarchy)
#include "tst_hierarchy.moc"

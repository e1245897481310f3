/*
 * Checks how PanelOptions turns an integer of option bits into its seven flags and back. Each data
 * row gives a bit value and the flags fromBits must produce. The test then requires toBits to give
 * back the same value with bit 3 (8) cleared, because that bit sets no flag. A last test pins the
 * bits that a default-constructed PanelOptions writes.
 */
#include "browse/paneloptions.h"

#include <QTest>

using namespace vorn;

Q_DECLARE_METATYPE(PanelOptions)

namespace {
// Builds the expected value with every flag set explicitly, in the order quick mode, hierarchy,
// names, description, tree, undo, report all codes, so each row states all seven.
PanelOptions options(bool quick, bool hierarchy, bool names, bool description, bool tree, bool undo,
                     bool report)
{
    PanelOptions o;
    o.namesQuickMode = quick;
    o.hierarchy = hierarchy;
    o.names = names;
    o.description = description;
    o.tree = tree;
    o.undoEnabled = undo;
    o.reportAllCodes = report;
    return o;
}
} // namespace

class TestPanelOptions : public QObject
{
    Q_OBJECT

private slots:
    void fromBits_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<PanelOptions>("expected");
        // clang-format off
        QTest::newRow("6") << 6 << options(false, true, true, false, false, false, false);
        // 255 sets every bit, and every flag comes on.
        QTest::newRow("255") << 255 << options(true, true, true, true, true, true, true);
        // 247 is 255 − 8 and reads as the same seven flags, so bit 3 plays no part in reading.
        QTest::newRow("247: 255 without bit 3") << 247 << options(true, true, true, true, true, true, true);
        QTest::newRow("8: bit 3 alone") << 8 << options(false, false, false, false, false, false, false);
        QTest::newRow("0") << 0 << options(false, false, false, false, false, false, false);
        // The single bits 16, 64 and 128 each set exactly one flag: description, reportAllCodes
        // and tree.
        QTest::newRow("16: description") << 16 << options(false, false, false, true, false, false, false);
        QTest::newRow("64: report") << 64 << options(false, false, false, false, false, false, true);
        QTest::newRow("128: tree") << 128 << options(false, false, false, false, true, false, false);
        // clang-format on
    }
    void fromBits()
    {
        QFETCH(int, bits);
        QFETCH(PanelOptions, expected);
        const PanelOptions o = PanelOptions::fromBits(bits);
        QVERIFY(o == expected);
        // Written back, bit 3 is never set.
        QCOMPARE(o.toBits(), bits & ~8);
    }

    // 39 is 32 + 4 + 2 + 1, so the defaults write bits 0, 1, 2 and 5 only; by the row for 6, bits
    // 1 and 2 are hierarchy and names.
    void defaultsWriteAs39() { QCOMPARE(PanelOptions().toBits(), 39); }
};

QTEST_GUILESS_MAIN(TestPanelOptions)
#include "tst_paneloptions.moc"

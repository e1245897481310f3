#pragma once

namespace vorn {

// The option bits kept per classifier in the settings store ("Options"), and what each one switches.
struct PanelOptions
{
    enum Bit {
        NamesQuickBit = 1,
        HierarchyBit = 2,
        NamesBit = 4,
        UnusedBit = 8, // never written, ignored when read
        DescriptionBit = 16,
        UndoBit = 32,
        ReportAllBit = 64,
        TreeBit = 128,
    };

    bool namesQuickMode = true;
    bool hierarchy = true;
    bool names = true;
    bool description = false;
    bool tree = false;
    bool undoEnabled = true;
    bool reportAllCodes = false;

    static PanelOptions fromBits(int bits);
    int toBits() const;
    bool operator==(const PanelOptions &) const = default;
};

} // namespace vorn

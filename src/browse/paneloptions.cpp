/*
 * Converts panel options to and from the settings bit mask, one bit per flag; the unused bit is
 * neither read nor written, so a round trip drops it.
 */
#include "browse/paneloptions.h"

namespace vorn {

PanelOptions PanelOptions::fromBits(int bits)
{
    PanelOptions o;
    // Every flag is taken from the mask, defaults included: bits 6 (2|4) give hierarchy and names
    // only, and 0 gives all false.
    o.namesQuickMode = bits & NamesQuickBit;
    o.hierarchy = bits & HierarchyBit;
    o.names = bits & NamesBit;
    o.description = bits & DescriptionBit;
    o.undoEnabled = bits & UndoBit;
    o.reportAllCodes = bits & ReportAllBit;
    o.tree = bits & TreeBit;
    return o;
}

int PanelOptions::toBits() const
{
    return (namesQuickMode ? NamesQuickBit : 0) | (hierarchy ? HierarchyBit : 0) | (names ? NamesBit : 0) |
           (description ? DescriptionBit : 0) | (undoEnabled ? UndoBit : 0) |
           (reportAllCodes ? ReportAllBit : 0) | (tree ? TreeBit : 0);
}

} // namespace vorn

// Code set texts as the work state and list files hold them: whatever parses writes back to a text that
// parses to the same set.
#include "fuzzsupport.h"
#include "worklist/codeset.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<CodeSet> set = CodeSet::fromText(QString::fromUtf8(fuzz::bytesOf(data, size)));
    if (!set)
        return 0;
    const QString text = set->toText();
    const std::optional<CodeSet> again = CodeSet::fromText(text);
    if (!again || !(*again == *set) || again->size() != set->size())
        fuzz::fail("a parsed code set does not read back from its own text");
    return 0;
}

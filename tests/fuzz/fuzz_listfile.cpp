// List files, read as the catalogue reads them for the classifier OKVED.
#include "fuzzsupport.h"
#include "lists/listfile.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("list.lst"), fuzz::bytesOf(data, size));
    const ListFileContent content = ListFile::read(path, QStringLiteral("OKVED"));
    if (!content.problem.isEmpty() && (!content.selected.isEmpty() || !content.unselected.isEmpty()))
        fuzz::fail("a refused list file gave codes");
    (void)mergeListCodeSets(content.unselected, content.selected).toText();
    return 0;
}

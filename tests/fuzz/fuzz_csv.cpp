// The CSV importer: a classifier CSV file made into a classifier database, as vorn-import does it.
#include "fuzzsupport.h"
#include "importer.h"

#include <QFile>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = fuzz::writeInput(QStringLiteral("classifier.csv"), fuzz::bytesOf(data, size));
    const QString output = fuzz::folder() + QStringLiteral("/classifier.sqlite");
    QFile::remove(output);
    const import::ImportStatus imported =
        import::importClassifierCsv(input, QString(), QString::fromLatin1(import::kDefaultTable), output, {});
    if (!imported.ok() && QFile::exists(output))
        fuzz::fail("a refused import left its output");
    return 0;
}

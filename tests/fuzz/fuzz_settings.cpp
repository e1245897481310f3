// The settings store, read as start-up reads it: the product key, the installed classifiers and their
// values.
#include "data/configuration.h"
#include "data/settingsstore.h"
#include "fuzzsupport.h"

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzz::writeInput(QStringLiteral("registry.ini"), fuzz::bytesOf(data, size));
    SettingsStore store(QString(), path);
    Configuration config(store, fuzz::folder() + QStringLiteral("/no-work-state"));
    config.readRootSettings();
    config.readInstalledClassifiers();
    config.readWorkState();
    (void)config.readOptions();
    (void)config.databasePassword();
    for (const KnownClassifier &known : knownClassifiers())
        (void)config.readClassifierValue(known.key, QStringLiteral("Help"));
    return 0;
}

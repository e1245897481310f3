// The work-state file, read as start-up reads it with OKVED installed: the classifier, the two code sets
// (also through the long-value reader when a value looks cut) and the digest that ties it to Exit.db.
#include "data/configuration.h"
#include "data/settingsstore.h"
#include "fuzzsupport.h"
#include "worklist/codeset.h"

#include <QDir>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString settings =
        fuzz::writeInput(QStringLiteral("workstate-registry.ini"),
                         "[SOFTWARE\\VORN\\REVO_VI]\nUpgrade=/"
                         "nonexistent\n[SOFTWARE\\VORN\\REVO_VI\\OKVED]\nPath=/okved.sqlite\n");
    static const QString stateFolder = [] {
        const QString folder = fuzz::folder() + QStringLiteral("/state");
        QDir().mkpath(folder);
        return folder;
    }();
    (void)fuzz::writeInput(QStringLiteral("state/Revo_vi.ini"), fuzz::bytesOf(data, size));
    SettingsStore store(QString(), settings);
    Configuration config(store, stateFolder);
    config.readRootSettings();
    config.readInstalledClassifiers();
    try {
        config.readWorkState();
    } catch (const std::exception &) {
        // A file that cannot be read gives no work state.
    }
    (void)config.workStateLinkOnDisk();
    (void)CodeSet::fromText(config.selectedCodes);
    (void)CodeSet::fromText(config.unselectedCodes);
    return 0;
}

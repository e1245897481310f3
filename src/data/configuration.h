#pragma once

#include "data/settingsstore.h"
#include "platform/result.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace vorn {

struct KnownClassifier
{
    QString key;       // table name and settings subkey
    QString caption;   // title of the printed names panel
    QString fullTitle; // main window caption
};

constexpr int kKnownClassifierCount = 14;
const std::array<KnownClassifier, kKnownClassifierCount> &knownClassifiers();
// The row whose key equals `key` exactly (case-sensitive); 0 when none does.
int findClassifier(const QString &key);

// The level names every classifier showed before it could name its own, levels 1 to 6.
const QStringList &defaultLevelNames();

// What the program learns at start-up from the settings store and the work-state file, and the work-state
// file itself. Window-free: the main window asks, then shows the messages.
class Configuration
{
public:
    static const QString kProductKey; // SOFTWARE\VORN\REVO_VI
    static const QString kDefaultDatabasePassword;

    // `workStateFolder` stands in for the Windows directory (VORN_CONFIG_DIR or the per-user folder).
    Configuration(SettingsStore &store, const QString &workStateFolder);
    static QString defaultWorkStateFolder();
    // The per-user data folder (XDG data home/vorn): the catalogue, the work folder, the lists folder and
    // the classifiers connected from the program live there when the settings name no other place.
    static QString userDataFolder();

    // Product key values: help file, catalogue path, work folder.
    void readRootSettings();
    void readInstalledClassifiers();
    // Chooses the classifier and reads the code sets from the work-state file.
    void readWorkState();

    QString readClassifierValue(const QString &classifierKey, const QString &name) const;
    // Row `index` of the known classifiers with the caption and full title its own settings give
    // (`Caption`, `Title`) in place of the table's.
    KnownClassifier classifierInfo(int index) const;
    // The names of levels 1 to `depth` of a classifier: its setting `LevelNames` (names separated by
    // ";"), else the default names; a level neither names is "Уровень N".
    QStringList levelNames(const QString &classifierKey, int depth) const;
    // The text after the first "=" of the first line of `path` that contains `keyName`; empty if none.
    // Throws DatabaseError when the file cannot be read.
    static QString readLongValue(const QString &path, const QString &keyName);

    // Writes section Work with Base, List and Select (in that order) into the work-state file, keeping any
    // other section. Fails with the reason.
    Status writeWorkState(const QString &unselectedCodes, const QString &selectedCodes) const;
    // The bytes writeWorkState writes: Windows-1251 when every character has a place in it, else UTF-8.
    QByteArray workStateText(const QString &unselectedCodes, const QString &selectedCodes) const;
    // What ties Exit.db to the work-state text saved with it: a digest of that text.
    static QByteArray workStateLink(const QByteArray &text);
    // The link of the work-state file as it is on disk; none when it cannot be read.
    std::optional<QByteArray> workStateLinkOnDisk() const;

    // Options of the current classifier: -1 when absent or not a number.
    int readOptions() const;
    Status writeOptions(int options);
    QString databasePassword() const;

    SettingsStore &store() { return m_store; }

    // State read at start-up.
    QString classifierTable;
    int classifierIndex = 0;
    QString classifierDatabasePath;
    QString helpFile;
    QString cataloguePath;
    // Where this computer sees the team's shared lists folder (SharedListsFolder); empty when not set.
    QString sharedListsFolder;
    QString upgradeFolder; // with a trailing "/", or empty (the current folder)
    QString workStateFile;
    QString listsFolder;               // "Списки" in the per-user data folder
    bool cataloguePathDefault = false; // the settings named no catalogue: the per-user one is used
    bool workFolderDefault = false;    // the settings named no work folder: the per-user one is used
    std::array<bool, kKnownClassifierCount> installedClassifiers{};
    QString selectedCodes;   // text form, as read
    QString unselectedCodes; // text form, as read

    QString exitFile() const { return upgradeFolder + QStringLiteral("Exit.db"); }
    QString undoFile() const { return upgradeFolder + QStringLiteral("Undo.db"); }
    // The working list a classifier had when the user last left it for another one.
    QString classifierSaveFile(const QString &classifierKey) const
    {
        return upgradeFolder + QStringLiteral("Exit_") + classifierKey + QStringLiteral(".db");
    }
    QString classifierKeyPath(const QString &classifierKey) const;

private:
    void chooseFirstInstalled();

    SettingsStore &m_store;
    QString m_workStateFolder;
};

} // namespace vorn

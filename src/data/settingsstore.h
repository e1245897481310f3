#pragma once

#include "platform/inidocument.h"
#include "platform/result.h"

#include <QString>

namespace vorn {

// The per-machine settings store: a file that reads like a registry export, one INI section per key path
// below the machine root (`SOFTWARE\VORN\REVO_VI`), values verbatim. A system-wide file holds what the
// installer wrote; a per-user file on top of it takes the writes and wins where both hold a value.
class SettingsStore
{
public:
    // VORN_SETTINGS names a single file (tests, portable installs); otherwise the system and the per-user
    // files.
    static SettingsStore fromEnvironment();
    static QString userStoreFile();

    SettingsStore(const QString &systemFile, const QString &userFile);

    bool keyExists(const QString &keyPath) const;
    bool hasValue(const QString &keyPath, const QString &name) const;
    QString value(const QString &keyPath, const QString &name) const;

    // Write to the per-user file at once, atomically; fail with the reason, leaving the store as it was.
    Status createKey(const QString &keyPath);
    Status setValue(const QString &keyPath, const QString &name, const QString &value);

    QString userFile() const { return m_userFile; }

private:
    QString m_systemFile;
    QString m_userFile;
    IniDocument m_system;
    IniDocument m_user;
};

} // namespace vorn

#include "data/settingsstore.h"

#include "platform/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace vorn {

namespace {
IniDocument loadIfPresent(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    // Not reported yet: a settings file that is there but cannot be read counts as an empty one. A
    // damaged UTF-8 one is read as far as it goes rather than lose every setting.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return IniDocument::fromText(decodeAnsiOrUtf8(file.readAll()));
}

// Key paths are written with backslashes; a leading one is dropped so that "\SOFTWARE\..." and
// "SOFTWARE\..." name the same key.
QString normalizedKey(const QString &keyPath)
{
    QString key = keyPath;
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}
} // namespace

QString SettingsStore::userStoreFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/vorn/registry.ini");
}

SettingsStore SettingsStore::fromEnvironment()
{
    const QString single = qEnvironmentVariable("VORN_SETTINGS");
    if (!single.isEmpty())
        return SettingsStore(QString(), single);
    return SettingsStore(QStringLiteral("/etc/vorn/registry.ini"), userStoreFile());
}

SettingsStore::SettingsStore(const QString &systemFile, const QString &userFile)
    : m_systemFile(systemFile), m_userFile(userFile), m_system(loadIfPresent(systemFile)),
      m_user(loadIfPresent(userFile))
{
}

bool SettingsStore::keyExists(const QString &keyPath) const
{
    const QString key = normalizedKey(keyPath);
    return m_user.hasSection(key) || m_system.hasSection(key);
}

bool SettingsStore::hasValue(const QString &keyPath, const QString &name) const
{
    const QString key = normalizedKey(keyPath);
    return m_user.hasKey(key, name) || m_system.hasKey(key, name);
}

QString SettingsStore::value(const QString &keyPath, const QString &name) const
{
    const QString key = normalizedKey(keyPath);
    if (m_user.hasKey(key, name))
        return m_user.value(key, name);
    return m_system.value(key, name);
}

Status SettingsStore::createKey(const QString &keyPath)
{
    const QString key = normalizedKey(keyPath);
    if (m_user.hasSection(key))
        return Status::success();
    IniDocument changed = m_user;
    changed.addSection(key);
    Status saved = changed.saveUtf8(m_userFile);
    if (saved.ok())
        m_user = changed;
    return saved;
}

Status SettingsStore::setValue(const QString &keyPath, const QString &name, const QString &value)
{
    IniDocument changed = m_user;
    changed.setValue(normalizedKey(keyPath), name, value);
    Status saved = changed.saveUtf8(m_userFile);
    if (saved.ok())
        m_user = changed;
    return saved;
}

} // namespace vorn

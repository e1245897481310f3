#pragma once

#include "fixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>
#include <utility>

namespace vorn::test {

// The desktop of a user session without a desktop environment of its own, made in a temporary folder:
// the desktop's opener reads the default applications from the folders named here, and nothing else on
// the machine counts. The application for spreadsheets and RTF documents, when there is one, is a script
// that records the file it was given. The environment is put back when the desktop goes.
class FakeDesktop
{
public:
    enum class Application {
        None,         // no application for the type
        Fails,        // one that says no
        Opens,        // one that opens the file and ends
        KeepsRunning, // one that opens the file and runs on, in the opener's stead
    };

    explicit FakeDesktop(Application application, bool openerOnPath = true)
    {
        if (!m_dir.isValid() || m_dir.path().contains(QLatin1Char(' ')))
            return;
        for (const char *dir : {"data/applications", "dirs", "config", "configdirs", "bin", "empty"})
            QDir().mkpath(path(QString::fromLatin1(dir)));
        if (application != Application::None) {
            const QString app = path("bin/record-open");
            const QByteArray end = application == Application::Fails          ? "exit 1\n"
                                   : application == Application::KeepsRunning ? "sleep 3\n"
                                                                              : "exit 0\n";
            writeFile(app, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + recordFile().toUtf8() + "'\n" + end);
            QFile::setPermissions(app, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            writeFile(path("data/applications/vornrecord.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Record\nExec=" + app.toUtf8() +
                          " %f\nMimeType=application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;"
                          "text/rtf;\n");
            writeFile(path("config/mimeapps.list"),
                      "[Default Applications]\n"
                      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet=vornrecord.desktop\n"
                      "text/rtf=vornrecord.desktop\n");
        }
        set("XDG_DATA_HOME", path("data"));
        set("XDG_DATA_DIRS", path("dirs"));
        set("XDG_CONFIG_HOME", path("config"));
        set("XDG_CONFIG_DIRS", path("configdirs"));
        set("XDG_CURRENT_DESKTOP", "X-Generic");
        // No browser to fall back on either.
        set("BROWSER", path("bin/no-browser"));
        // The opener looks for applications only where there is a display.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            set("DISPLAY", ":99");
        if (!openerOnPath)
            set("PATH", path("empty"));
        m_valid = true;
    }
    ~FakeDesktop()
    {
        while (!m_saved.isEmpty()) {
            const auto [name, value] = m_saved.takeLast();
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    FakeDesktop(const FakeDesktop &) = delete;
    FakeDesktop &operator=(const FakeDesktop &) = delete;

    bool isValid() const { return m_valid; }
    // The files the application was given, in order.
    QStringList recorded() const
    {
        QFile f(recordFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    QString path(const char *name) const { return path(QString::fromLatin1(name)); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString recordFile() const { return path("opened.txt"); }
    void set(const char *name, const QString &value)
    {
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                              : std::nullopt});
        qputenv(name, value.toUtf8());
    }

    QTemporaryDir m_dir;
    bool m_valid = false;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

} // namespace vorn::test

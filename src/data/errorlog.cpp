/*
 * Appends error messages to a log file from any thread: one mutex guards both the file path and
 * each append, so a path change never falls in the middle of a write. Each entry is a
 * locale-formatted timestamp line, then the message on one line, written as UTF-8.
 */
#include "data/errorlog.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMutex>

namespace vorn {

namespace {
// The path is a function-local static built on first call; every access holds logMutex.
QString &logPath()
{
    static QString path = QStringLiteral("Error.log");
    return path;
}
QMutex logMutex;
} // namespace

void ErrorLog::setFile(const QString &path)
{
    QMutexLocker lock(&logMutex);
    logPath() = path;
}

QString ErrorLog::file()
{
    QMutexLocker lock(&logMutex);
    return logPath();
}

void ErrorLog::append(const QString &message)
{
    QMutexLocker lock(&logMutex);
    QFile log(logPath());
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return; // nowhere left to report to; the program goes on
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                          locale.toString(now.time(), QLocale::LongFormat);
    QString oneLine = message;
    // Newlines become spaces so each entry stays two lines: stamp, then message.
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    log.write((stamp + QLatin1Char('\n') + oneLine + QLatin1Char('\n')).toUtf8());
}

} // namespace vorn

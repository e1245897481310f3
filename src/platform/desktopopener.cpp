#include "platform/desktopopener.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace vorn {

namespace {
const QString kOpener = QStringLiteral("xdg-open");

// The opener's exit codes, as its manual gives them.
QString exitReason(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("ошибка в командной строке");
    case 2:
        return QStringLiteral("файл не найден");
    case 3:
        return QStringLiteral("нет программы для файлов этого типа");
    case 4:
        return QStringLiteral("программа не смогла открыть файл");
    default:
        return QStringLiteral("код завершения %1").arg(code);
    }
}
} // namespace

Status openWithDesktop(const QString &path, int settleMs)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return Status::failure(QStringLiteral("файл не найден: %1").arg(path));
    auto opener = std::make_unique<QProcess>();
    opener->setProgram(kOpener);
    opener->setArguments({info.absoluteFilePath()});
    // The application may outlive this call and the program: it writes where the program writes, and
    // no pipe of ours is left for it to fill or to lose.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted())
        return Status::failure(QStringLiteral("%1 не запускается: %2").arg(kOpener, opener->errorString()));
    if (!opener->waitForFinished(settleMs)) {
        // The opener runs the application and ends with it. It goes when it ends, or with the program,
        // which leaves the application running.
        QProcess *running = opener.release();
        running->setParent(QCoreApplication::instance());
        QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
        return Status::success();
    }
    if (opener->exitStatus() != QProcess::NormalExit)
        return Status::failure(QStringLiteral("%1 завершился аварийно").arg(kOpener));
    if (opener->exitCode() != 0)
        return Status::failure(QStringLiteral("%1: %2").arg(kOpener, exitReason(opener->exitCode())));
    return Status::success();
}

} // namespace vorn

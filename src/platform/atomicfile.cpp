/*
 * Writes a file through a save file that replaces the old file only on commit, after the test
 * counter lets the write through and any missing folder has been made.
 */
#include "platform/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vorn {

namespace {
// For example, 2 lets two writes pass while counting down to 0, then refuses the third; -1 is
// never counted down.
int writesAllowed = -1;
} // namespace

void setWriteRefusal(int allowed)
{
    writesAllowed = allowed;
}

Status writeFileAtomically(const QString &path, const QByteArray &data)
{
    if (writesAllowed == 0)
        return Status::failure(QStringLiteral("Отказ записи (проверка)"));
    if (writesAllowed > 0)
        --writesAllowed;
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
        return Status::failure(QStringLiteral("Не удалось создать папку %1").arg(info.absolutePath()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    if (file.write(data) != data.size()) {
        // Read before cancelWriting, which throws the temporary file away.
        const QString reason = file.errorString();
        file.cancelWriting();
        return Status::failure(reason);
    }
    if (!file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

} // namespace vorn

/*
 * Checks that a report file is a whole RTF document and converts it to HTML with the external
 * unrtf program. rtfToHtml rejects a file that is missing, unreadable or fails
 * looksLikeCompleteRtf before it starts the converter. Every failure returns a message for the
 * user, and any technical detail goes to the error log.
 */
#include "reports/rtfdocument.h"

#include "data/errorlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace vorn {

namespace {
// One minute for unrtf to finish; after that the process is killed.
constexpr int kConversionTimeoutMs = 60000;

QString cannotShow(const QString &path)
{
    return QStringLiteral("Невозможно показать отчет:\n%1").arg(QDir::toNativeSeparators(path));
}
} // namespace

bool looksLikeCompleteRtf(const QByteArray &bytes)
{
    qsizetype i = 0;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < bytes.size() &&
           (bytes.at(i) == ' ' || bytes.at(i) == '\r' || bytes.at(i) == '\n' || bytes.at(i) == '\t'))
        ++i;
    // After an optional UTF-8 byte order mark and leading whitespace, the text must open with
    // {\rtf.
    if (bytes.mid(i, 5) != "{\\rtf")
        return false;
    // Balanced groups, counting neither escaped braces nor the bytes of \binN data.
    int depth = 0;
    for (; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '\\') {
            if (i + 1 < bytes.size() && bytes.mid(i + 1, 3) == "bin") {
                // The number after \bin counts raw bytes that follow, and the loop jumps over them
                // and past one optional space. Digits stop being read once the count reaches the
                // file size, so a huge count lands past the end and the check fails.
                qsizetype j = i + 4;
                qint64 length = 0;
                while (j < bytes.size() && bytes.at(j) >= '0' && bytes.at(j) <= '9' && length < bytes.size())
                    length = length * 10 + (bytes.at(j++) - '0');
                if (j < bytes.size() && bytes.at(j) == ' ')
                    ++j;
                i = j + length - 1;
                continue;
            }
            ++i; // the escaped character: \{ \} \\ or the first letter of a control word
            continue;
        }
        // The first byte counted is the opening brace, so depth next reaches 0 at the document's
        // closing brace; for {\rtf1 {x}} that is the last byte.
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth < 0)
            return false;
        // Text after the document's closing brace is ignored by readers.
        if (depth == 0)
            return true;
    }
    // The bytes ran out with a group still open.
    return false;
}

Result<QString> rtfToHtml(const QString &path)
{
    // Logs the detail only when there is one, so a missing or non-RTF file shows its message
    // without a log entry.
    const auto fail = [](const QString &message, const QString &logged) {
        if (!logged.isEmpty())
            ErrorLog::append(logged);
        return Result<QString>::failure(message);
    };
    const QFileInfo info(path);
    if (!info.isFile())
        return fail(QStringLiteral("Файл отчета не найден:\n%1").arg(QDir::toNativeSeparators(path)),
                    QString());
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return fail(cannotShow(path), file.errorString());
    const QByteArray bytes = file.readAll();
    file.close();
    if (!looksLikeCompleteRtf(bytes))
        return fail(QStringLiteral("Файл отчета пуст, поврежден или не является документом RTF:\n%1")
                        .arg(QDir::toNativeSeparators(path)),
                    QString());

    // The converter may still drop files in its working folder: give it an empty one of its own.
    QTemporaryDir scratch;
    QProcess process;
    // Without a scratch folder, the converter runs in the program's current folder.
    if (scratch.isValid())
        process.setWorkingDirectory(scratch.path());
    process.start(QStringLiteral("unrtf"),
                  {QStringLiteral("--nopict"), QStringLiteral("--html"), info.absoluteFilePath()});
    if (!process.waitForStarted())
        return fail(cannotShow(path), QStringLiteral("unrtf: ") + process.errorString());
    if (!process.waitForFinished(kConversionTimeoutMs)) {
        process.kill();
        // Waits again after the kill so the process has ended before the QProcess is destroyed.
        process.waitForFinished();
        return fail(cannotShow(path), QStringLiteral("unrtf: превышено время преобразования ") + path);
    }
    const QByteArray html = process.readAllStandardOutput();
    // Empty output counts as a failure whatever the exit code.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || html.isEmpty())
        return fail(cannotShow(path),
                    QStringLiteral("unrtf: ") + QString::fromLocal8Bit(process.readAllStandardError()));
    return Result<QString>::success(QString::fromUtf8(html));
}

} // namespace vorn

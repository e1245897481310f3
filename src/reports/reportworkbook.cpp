#include "reports/reportworkbook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTextBoundaryFinder>

#include <xlsxwriter.h>

#include <cstring>

namespace vorn {

namespace {
QString lxwMessage(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// A field longer than a cell holds, cut on a character boundary so that it ends in "…" within the
// limit. Only called for such fields.
QString fitCellText(QStringView field)
{
    const QChar ellipsis(0x2026);
    // The last boundary of a whole character (a surrogate pair, a letter with its marks) that leaves
    // room for the ellipsis.
    QTextBoundaryFinder bounds(QTextBoundaryFinder::Grapheme, field.left(kMaxCellText).toString());
    bounds.setPosition(kMaxCellText - 1);
    qsizetype end = bounds.isAtBoundary() ? kMaxCellText - 1 : bounds.toPreviousBoundary();
    if (end < 0)
        end = 0;
    return field.left(end).toString() + ellipsis;
}
} // namespace

Result<int> writeReportWorkbook(const QString &path, const QString &text, int columnCount)
{
    // The text goes to UTF-8 once; tabs and line ends are single bytes there, so each field is ended in
    // place and handed to the library without a copy of its own.
    QByteArray all = text.toUtf8();
    char *const bytes = all.data();
    const qsizetype size = all.size();
    // Rows are written in order, so the library keeps only one row in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray fileName = QFile::encodeName(path);
    lxw_workbook *workbook = workbook_new_opt(fileName.constData(), &options);
    if (!workbook)
        return Result<int>::failure(QStringLiteral("не удалось создать книгу %1").arg(path));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, QByteArray("Отчет").constData());
    lxw_format *textFormat = workbook_add_format(workbook);
    format_set_num_format(textFormat, "@");

    QString failure;
    int cut = 0;
    lxw_row_t row = 0;
    qsizetype start = 0;
    while (start < size && failure.isEmpty()) {
        const QByteArrayView rest(bytes + start, size - start);
        qsizetype end = rest.indexOf(QByteArrayView("\r\n", 2));
        end = end < 0 ? size : start + end;
        const qsizetype lineEnd = end;
        if (row >= LXW_ROW_MAX) {
            failure = QStringLiteral("слишком много строк");
            break;
        }
        lxw_col_t col = 0;
        qsizetype fieldStart = start;
        start = end + 2;
        for (;;) {
            const char *tab = static_cast<const char *>(
                std::memchr(bytes + fieldStart, '\t', size_t(lineEnd - fieldStart)));
            const qsizetype fieldEnd = tab ? tab - bytes : lineEnd;
            lxw_error rc;
            if (fieldEnd == fieldStart) {
                rc = worksheet_write_blank(sheet, row, col, textFormat);
            } else {
                const QByteArrayView field(bytes + fieldStart, fieldEnd - fieldStart);
                // A field of no more bytes than a cell holds characters fits: a UTF-16 unit takes at
                // least a byte.
                if (field.size() > kMaxCellText && QString::fromUtf8(field).size() > kMaxCellText) {
                    ++cut;
                    const QByteArray fitted = fitCellText(QString::fromUtf8(field)).toUtf8();
                    rc = worksheet_write_string(sheet, row, col, fitted.constData(), textFormat);
                } else {
                    // The tab or the line end after the field gives way to its end.
                    const char after = fieldEnd < size ? bytes[fieldEnd] : '\0';
                    bytes[fieldEnd] = '\0';
                    rc = worksheet_write_string(sheet, row, col, bytes + fieldStart, textFormat);
                    if (fieldEnd < size)
                        bytes[fieldEnd] = after;
                }
            }
            if (rc != LXW_NO_ERROR) {
                failure = lxwMessage(rc);
                break;
            }
            ++col;
            if (!tab)
                break;
            fieldStart = fieldEnd + 1;
        }
        for (; failure.isEmpty() && int(col) < columnCount; ++col) {
            const lxw_error rc = worksheet_write_blank(sheet, row, col, textFormat);
            if (rc != LXW_NO_ERROR)
                failure = lxwMessage(rc);
        }
        ++row;
    }
    const lxw_error closed = workbook_close(workbook);
    if (failure.isEmpty() && closed != LXW_NO_ERROR)
        failure = lxwMessage(closed);
    return failure.isEmpty() ? Result<int>::success(cut) : Result<int>::failure(failure);
}

Result<SavedWorkbook> saveNewReportWorkbook(const QString &folder, const QString &text, int columnCount)
{
    const auto fail = [](const QString &reason) { return Result<SavedWorkbook>::failure(reason); };
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("не удалось создать папку %1").arg(folder));

    QString partName;
    {
        QTemporaryFile part(dir.filePath(QStringLiteral(".report-XXXXXX.part")));
        part.setAutoRemove(false);
        if (!part.open())
            return fail(
                QStringLiteral("не удалось создать файл в папке %1: %2").arg(folder, part.errorString()));
        partName = part.fileName();
    }
    const Result<int> written = writeReportWorkbook(partName, text, columnCount);
    if (!written.ok()) {
        QFile::remove(partName);
        return fail(written.error());
    }
    // QFile::rename never replaces an existing file, so a name taken meanwhile is skipped too.
    const QString stem = QStringLiteral("Отчет ") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = dir.filePath(stem + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) +
                                               QStringLiteral(".xlsx"));
        if (QFile::exists(candidate))
            continue;
        if (QFile::rename(partName, candidate)) {
            // Temporary files are private to the user; a report is an ordinary document.
            QFile::setPermissions(candidate,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            return Result<SavedWorkbook>::success({candidate, written.value()});
        }
        if (!QFile::exists(candidate))
            break;
    }
    QFile::remove(partName);
    return fail(QStringLiteral("не удалось дать имя файлу отчета в папке %1").arg(folder));
}

} // namespace vorn

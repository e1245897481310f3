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

ReportWorkbook::~ReportWorkbook()
{
    if (m_workbook)
        (void)workbook_close(m_workbook); // an unfinished file; its writer has failed or given up
}

bool ReportWorkbook::fail(const QString &reason)
{
    if (m_failure.isEmpty())
        m_failure = reason;
    return false;
}

Status ReportWorkbook::create(const QString &path)
{
    // Rows are written in order, so the library keeps only one row in memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray fileName = QFile::encodeName(path);
    m_workbook = workbook_new_opt(fileName.constData(), &options);
    if (!m_workbook) {
        fail(QStringLiteral("не удалось создать книгу %1").arg(path));
        return Status::failure(m_failure);
    }
    m_sheet = workbook_add_worksheet(m_workbook, QByteArray("Отчет").constData());
    m_text = workbook_add_format(m_workbook);
    format_set_num_format(m_text, "@");
    return Status::success();
}

bool ReportWorkbook::writeCell(int column, const char *field, qsizetype size)
{
    lxw_error rc;
    if (size == 0) {
        rc = worksheet_write_blank(m_sheet, m_row, lxw_col_t(column), m_text);
    } else if (size > kMaxCellText && QString::fromUtf8(field, size).size() > kMaxCellText) {
        // A field of no more bytes than a cell holds characters fits: a UTF-16 unit takes at least a
        // byte.
        ++m_cut;
        const QByteArray fitted = fitCellText(QString::fromUtf8(field, size)).toUtf8();
        rc = worksheet_write_string(m_sheet, m_row, lxw_col_t(column), fitted.constData(), m_text);
    } else {
        rc = worksheet_write_string(m_sheet, m_row, lxw_col_t(column), field, m_text);
    }
    return rc == LXW_NO_ERROR || fail(lxwMessage(rc));
}

bool ReportWorkbook::pad(int column)
{
    for (; column < m_columnCount; ++column) {
        const lxw_error rc = worksheet_write_blank(m_sheet, m_row, lxw_col_t(column), m_text);
        if (rc != LXW_NO_ERROR)
            return fail(lxwMessage(rc));
    }
    return true;
}

bool ReportWorkbook::startRow()
{
    if (!m_failure.isEmpty())
        return false;
    if (!m_workbook)
        return fail(QStringLiteral("книга не создана"));
    if (m_row >= LXW_ROW_MAX)
        return fail(QStringLiteral("слишком много строк"));
    return true;
}

Status ReportWorkbook::writeText(QByteArray utf8)
{
    // Tabs and line ends are single bytes in UTF-8, so each field is ended in place and handed to the
    // library without a copy of its own.
    char *const bytes = utf8.data();
    const qsizetype size = utf8.size();
    qsizetype start = 0;
    while (start < size) {
        if (!startRow())
            break;
        const QByteArrayView rest(bytes + start, size - start);
        qsizetype end = rest.indexOf(QByteArrayView("\r\n", 2));
        end = end < 0 ? size : start + end;
        const qsizetype lineEnd = end;
        int col = 0;
        qsizetype fieldStart = start;
        start = end + 2;
        bool ok = true;
        for (;;) {
            const char *tab = static_cast<const char *>(
                std::memchr(bytes + fieldStart, '\t', size_t(lineEnd - fieldStart)));
            const qsizetype fieldEnd = tab ? tab - bytes : lineEnd;
            // The tab or the line end after the field gives way to its end.
            const char after = bytes[fieldEnd];
            bytes[fieldEnd] = '\0';
            ok = writeCell(col, bytes + fieldStart, fieldEnd - fieldStart);
            bytes[fieldEnd] = after;
            if (!ok)
                break;
            ++col;
            if (!tab)
                break;
            fieldStart = fieldEnd + 1;
        }
        if (!ok || !pad(col))
            break;
        ++m_row;
    }
    return m_failure.isEmpty() ? Status::success() : Status::failure(m_failure);
}

Status ReportWorkbook::writeRow(std::span<const QByteArrayView> fields)
{
    if (startRow()) {
        bool ok = true;
        int col = 0;
        if (fields.empty())
            ok = writeCell(col++, "", 0);
        for (const QByteArrayView field : fields)
            ok = ok && writeCell(col++, field.data(), field.size());
        if (ok && pad(col))
            ++m_row;
    }
    return m_failure.isEmpty() ? Status::success() : Status::failure(m_failure);
}

Result<int> ReportWorkbook::close()
{
    if (!m_workbook)
        return Result<int>::failure(m_failure.isEmpty() ? QStringLiteral("книга не создана") : m_failure);
    const lxw_error closed = workbook_close(m_workbook);
    m_workbook = nullptr;
    if (closed != LXW_NO_ERROR)
        fail(lxwMessage(closed));
    return m_failure.isEmpty() ? Result<int>::success(m_cut) : Result<int>::failure(m_failure);
}

Result<int> writeReportWorkbook(const QString &path, const QString &text, int columnCount)
{
    ReportWorkbook book(columnCount);
    if (const Status created = book.create(path); !created.ok())
        return Result<int>::failure(created.error());
    // A failure to write is the one told; close() gives it again after ending the file.
    (void)book.writeText(text.toUtf8());
    return book.close();
}

NewReportWorkbook::~NewReportWorkbook()
{
    if (m_partName.isEmpty())
        return;
    (void)m_book.close(); // a workbook given up: its file goes
    QFile::remove(m_partName);
}

Status NewReportWorkbook::create(const QString &folder)
{
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return Status::failure(QStringLiteral("не удалось создать папку %1").arg(folder));
    QTemporaryFile part(dir.filePath(QStringLiteral(".report-XXXXXX.part")));
    part.setAutoRemove(false);
    if (!part.open())
        return Status::failure(
            QStringLiteral("не удалось создать файл в папке %1: %2").arg(folder, part.errorString()));
    m_folder = folder;
    m_partName = part.fileName();
    part.close();
    return m_book.create(m_partName);
}

Result<SavedWorkbook> NewReportWorkbook::save()
{
    const auto fail = [](const QString &reason) { return Result<SavedWorkbook>::failure(reason); };
    if (m_partName.isEmpty())
        return fail(QStringLiteral("книга не создана"));
    const Result<int> written = m_book.close();
    if (!written.ok())
        return fail(written.error()); // the destructor removes the file
    const QDir dir(m_folder);
    // QFile::rename never replaces an existing file, so a name taken meanwhile is skipped too.
    const QString stem = QStringLiteral("Отчет ") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = dir.filePath(stem + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) +
                                               QStringLiteral(".xlsx"));
        if (QFile::exists(candidate))
            continue;
        if (QFile::rename(m_partName, candidate)) {
            m_partName.clear();
            // Temporary files are private to the user; a report is an ordinary document.
            QFile::setPermissions(candidate,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            return Result<SavedWorkbook>::success({candidate, written.value()});
        }
        if (!QFile::exists(candidate))
            break;
    }
    return fail(QStringLiteral("не удалось дать имя файлу отчета в папке %1").arg(m_folder));
}

Result<SavedWorkbook> saveNewReportWorkbook(const QString &folder, const QString &text, int columnCount)
{
    NewReportWorkbook book(columnCount);
    if (const Status created = book.create(folder); !created.ok())
        return Result<SavedWorkbook>::failure(created.error());
    // A failure to write is the one told; save() gives it again after ending the file.
    (void)book.book().writeText(text.toUtf8());
    return book.save();
}

} // namespace vorn

#include "reports/reportgenerator.h"

#include "data/errorlog.h"
#include "reports/reportworkbook.h"
#include "workspace/workspace.h"

#include <QDir>

#include <atomic>
#include <optional>

namespace vorn {

namespace {
const QString kWaitText = QStringLiteral("Формируется отчет. Ждите...");
const QString kEmptyReport = QStringLiteral("Отчет пустой... Проверьте Ваши установки.");
const QString kRefused = QStringLiteral("Операции с таким большим списком невозможны...");
const QString kTooManyRows = QStringLiteral("Excel не может работать с отчетами из более чем 65536 строк.");
const QString kNoSpreadsheet = QStringLiteral("Невозможно запустить MS Excel");
const QString kCellsCut = QStringLiteral("Текст длиннее %1 знаков не помещается в ячейку и обрезан; в конце "
                                         "обрезанного текста стоит «…».\nОбрезано ячеек: %2");
} // namespace

ReportGenerator::ReportGenerator(Workspace &ws) : m_ws(ws) {}

QString ReportGenerator::reportsFolder() const
{
    const QString work =
        m_ws.config.upgradeFolder.isEmpty() ? QDir::currentPath() : m_ws.config.upgradeFolder;
    return QDir(work).filePath(QStringLiteral("Отчеты"));
}

bool ReportGenerator::generate(const ReportSettings &settings)
{
    const Workspace::LongCommand held(m_ws);
    BusyScope busy(m_ws.feedback, kWaitText);
    // The statement and the workbook are the worker's; the window goes on painting. The list's sets are
    // read first, so that the worker only reads them.
    m_ws.readListSets();
    const QString folder = reportsFolder();
    bool hasRows = false;
    std::optional<QString> refused;
    int rowCount = 0;
    std::optional<Result<SavedWorkbook>> written;
    std::atomic<int> percent{-1};
    m_ws.readInBackground(
        m_ws.list.count(),
        [&](const Classifier &reader) {
            ReportBuilder builder(m_ws, settings, &reader);
            // The rows go into the workbook as they are read; the workbook is begun at the first row, so
            // that an empty report leaves nothing behind.
            NewReportWorkbook book(int(settings.titles.size()));
            bool begun = false;
            const auto writeRow = [&](std::span<const QByteArrayView> fields) {
                Status done = Status::success();
                if (!begun) {
                    begun = true;
                    done = book.create(folder);
                    if (done.ok())
                        done = book.book().writeText(builder.headerLine().toUtf8());
                }
                if (done.ok())
                    done = book.book().writeRow(fields);
                if (!done.ok())
                    written = Result<SavedWorkbook>::failure(done.error());
                return done.ok();
            };
            try {
                rowCount = builder.readReportRows(writeRow, [&percent](int p) { percent = p; });
            } catch (const DatabaseError &e) {
                refused = e.message();
                return;
            }
            hasRows = rowCount > 0;
            if (hasRows && rowCount <= ReportBuilder::kMaxDataRows && !written)
                written = book.save();
        },
        [&busy, &percent]() {
            if (const int p = percent; p >= 0)
                busy.setProgress(p);
        });
    if (refused) {
        ErrorLog::append(*refused);
        m_ws.ui.error(kRefused);
    }
    if (!hasRows) {
        m_ws.ui.information(kEmptyReport);
        return false;
    }
    m_rowCount = rowCount;
    if (m_rowCount > ReportBuilder::kMaxDataRows) {
        m_ws.ui.error(kTooManyRows);
        return false;
    }
    const Result<SavedWorkbook> &saved = *written;
    if (!saved.ok()) {
        ErrorLog::append(QStringLiteral("Отчет не записан: ") + saved.error());
        m_ws.ui.error(kNoSpreadsheet);
        return false;
    }
    const QString &workbook = saved.value().path;
    m_lastWorkbook = workbook;
    const Status opened = openFile ? openFile(workbook) : Status::failure(QStringLiteral("нечем открыть"));
    if (!opened.ok()) {
        // The report is saved all the same: the path tells the user where to find it.
        ErrorLog::append(QStringLiteral("Нет программы, которая открыла бы %1: %2")
                             .arg(QDir::toNativeSeparators(workbook), opened.error()));
        m_ws.ui.error(kNoSpreadsheet + QLatin1Char('\n') + QDir::toNativeSeparators(workbook));
    }
    // Told after the report, whether or not it opened: the saved workbook holds the cut cells either way.
    if (const int cut = saved.value().cutCells; cut > 0)
        m_ws.ui.information(kCellsCut.arg(kMaxCellText).arg(cut));
    return opened.ok();
}

} // namespace vorn

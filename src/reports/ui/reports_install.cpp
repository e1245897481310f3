#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "reports/ui/reportcontroller.h"

#include <QAction>

namespace vorn {

void installReports(TVornForm &form)
{
    // Made once with the main window and kept for the whole run, like the report dialog it owns.
    auto *reports = new ReportController(form);
    const auto wire = [&form](const char *name, auto handler) {
        QAction *action = form.action(QString::fromLatin1(name));
        QObject::connect(action, &QAction::triggered, &form, handler);
        action->setEnabled(true);
    };
    wire("MReportForm", [reports]() { reports->mReportFormClick(); });
    wire("MReturn", [reports]() { reports->mReturnClick(); });
    wire("MWord", [reports]() { reports->mWordClick(); });
    wire("MRSave", [reports]() { reports->mRSaveClick(); });
    wire("TBClip", [reports]() { reports->tbClipClick(); });
    wire("TBPrint", [reports]() { reports->tbPrintClick(); });
    form.workspace().hooks.showReportFile = [reports](const QString &file) { reports->showReportFile(file); };
}

} // namespace vorn

#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "reports/ui/reportcontroller.h"

#include <QAction>

namespace vorn {

void installReports(TVornForm &form)
{
    // Made once with the main window and kept for the whole run, like the report dialog it owns.
    auto *reports = new ReportController(form);
    const auto wire = [&form](QAction *action, auto handler) {
        QObject::connect(action, &QAction::triggered, &form, handler);
        action->setEnabled(true);
    };
    const MainActions &a = form.actions();
    wire(a.MReportForm, [reports]() { reports->mReportFormClick(); });
    wire(a.MReturn, [reports]() { reports->mReturnClick(); });
    wire(a.MWord, [reports]() { reports->mWordClick(); });
    wire(a.MRSave, [reports]() { reports->mRSaveClick(); });
    wire(a.TBClip, [reports]() { reports->tbClipClick(); });
    wire(a.TBPrint, [reports]() { reports->tbPrintClick(); });
    form.workspace().hooks.showReportFile = [reports](const QString &file) {
        return reports->showReportFile(file);
    };
}

} // namespace vorn

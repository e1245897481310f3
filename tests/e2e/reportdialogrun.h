#pragma once

#include "mainwindowharness.h"
#include "reports/ui/reportclass.h"

#include <QTimer>

#include <functional>

namespace vorn::test {

// What became of a report dialog opened by the menu.
struct ReportDialogRun
{
    bool triggered = false; // the menu item could be chosen (else the harness has said why)
    bool shown = false;     // the dialog was shown, and the steps ran in it
    bool stillOpen = false; // the dialog was still open after the steps
};

// Opens the report dialog by the menu and runs `steps` in it while it is shown modally; a dialog still open
// afterwards is closed, so that a failed step cannot hang the test.
inline ReportDialogRun runReportDialog(MainWindowHarness &h, const std::function<void(TReportClass *)> &steps)
{
    ReportDialogRun run;
    QTimer::singleShot(0, h.form.get(), [&]() {
        auto *dlg = h.form->findChild<TReportClass *>();
        run.shown = dlg && dlg->isVisible();
        if (run.shown)
            steps(dlg);
        run.stillOpen = dlg && dlg->isVisible();
        if (run.stillOpen)
            dlg->reject();
    });
    run.triggered = h.trigger("MReportForm");
    return run;
}

} // namespace vorn::test

#include "app/helpwindow.h"
#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "app/textview.h"
#include "lists/registration.h"
#include "lists/ui/listcatalog.h"

#include <QAction>

#include <memory>

namespace vorn {

void installLists(TVornForm &form)
{
    Workspace &ws = form.workspace();
    auto dialog = std::make_shared<LSave>();

    auto *catalog = new TListCatalog(ws, &form);
    catalog->hide();
    // The help window belongs to the catalogue window while it is open: a window of the main window
    // would not take input under the modal catalogue.
    catalog->showHelp = [&ws, catalog](int context) {
        if (!openHelp(ws.config.helpFile, context, catalog))
            ws.ui.information(QStringLiteral("Файл справки не найден: %1").arg(ws.config.helpFile));
    };
    catalog->hideTextViewers = [&form]() {
        form.hierarchyTextView()->hide();
        form.noteTextView()->hide();
    };

    ws.hooks.saveListToFile = [&ws, dialog](const CodeSet &unselected, const CodeSet &selected) {
        return saveListToFile(ws, *dialog, unselected, selected, unselected.size() + selected.size(),
                              selected.size());
    };

    const auto catalogueOpen = [&ws]() {
        if (ws.catalogueOpen())
            return true;
        ws.ui.error(QStringLiteral("База данных Catalog.mdb не найдена"));
        return false;
    };

    const MainActions &a = form.actions();
    QAction *save = a.MLSave;
    QObject::connect(save, &QAction::triggered, &form, [&ws, dialog]() {
        WorkingList &list = ws.list;
        ws.captureCodeSets();
        // A cancel ends the command and a failure has been told to the user: nothing follows either way.
        (void)saveListToFile(ws, *dialog, list.unselectedCodes(), list.selectedCodes(), list.count(),
                             list.markedCount());
    });
    // Taking the sets must not offer "Откат списка" when it was not offered before.
    const auto captureCodeSets = [&ws, undo = a.MUndo]() {
        const bool undoWasEnabled = undo->isEnabled();
        ws.captureCodeSets();
        if (!undoWasEnabled)
            undo->setEnabled(false);
    };
    QAction *load = a.MLLoad;
    QObject::connect(load, &QAction::triggered, catalog, [&ws, catalog, catalogueOpen, captureCodeSets]() {
        if (ws.listCommandRefused() || !catalogueOpen())
            return;
        captureCodeSets();
        catalog->openLists();
    });
    ws.hooks.openListFile = [catalog, captureCodeSets](const QString &file) {
        captureCodeSets();
        catalog->openListFile(file);
    };
    QAction *reports = a.MReportCatalog;
    QObject::connect(reports, &QAction::triggered, catalog, [catalog, catalogueOpen]() {
        if (catalogueOpen())
            catalog->openReports();
    });
    for (QAction *a : {save, load, reports})
        a->setEnabled(true);
}

} // namespace vorn

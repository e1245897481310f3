#include "app/codegrid.h"
#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "worklist/expansion.h"

#include <QAction>

namespace vorn {

void installExpansion(TVornForm &form)
{
    // The toolbar buttons follow their menu items.
    const auto wire = [&form](QAction *item, ExpansionMode mode) {
        QObject::connect(item, &QAction::triggered, &form, [&form, mode]() {
            if (form.workspace().listCommandRefused())
                return;
            // Every outcome but Done has been told to the user or logged; the focus goes back either way.
            (void)DescendantExpansion(form.workspace()).run(mode);
            form.grid()->setFocus();
        });
        item->setEnabled(true);
    };
    const MainActions &a = form.actions();
    wire(a.MAllDownSel, ExpansionMode::Mark);
    wire(a.MAllDownUn, ExpansionMode::Unmark);
    wire(a.MAllDownCodes, ExpansionMode::List);
}

} // namespace vorn

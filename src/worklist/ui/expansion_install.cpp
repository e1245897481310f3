#include "app/codegrid.h"
#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "worklist/expansion.h"

#include <QAction>

namespace vorn {

void installExpansion(TVornForm &form)
{
    // The toolbar buttons follow their menu items.
    const auto wire = [&form](const char *name, ExpansionMode mode) {
        QAction *a = form.action(QString::fromLatin1(name));
        QObject::connect(a, &QAction::triggered, &form, [&form, mode]() {
            // Every outcome but Done has been told to the user or logged; the focus goes back either way.
            (void)DescendantExpansion(form.workspace()).run(mode);
            form.grid()->setFocus();
        });
        a->setEnabled(true);
    };
    wire("MAllDownSel", ExpansionMode::Mark);
    wire("MAllDownUn", ExpansionMode::Unmark);
    wire("MAllDownCodes", ExpansionMode::List);
}

} // namespace vorn

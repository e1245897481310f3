#include "app/mainwindow.h"
#include "app/subsystems.h"
#include "search/ui/quicksearchpanel.h"
#include "search/ui/searchcommands.h"
#include "search/ui/tcontextfinding.h"

#include <QAction>
#include <QBoxLayout>

namespace vorn {

SearchCommands::SearchCommands(TVornForm &form)
    : QObject(&form), m_form(form), m_codeSearch(form.workspace()),
      m_contextWindow(new TContextFinding(form.workspace(), &form))
{
    setObjectName(QStringLiteral("SearchCommands"));
    const MainActions &a = form.actions();
    // A search shows the rows it found in the list: none starts while a long command runs.
    const auto wire = [this](QAction *item, auto &&slot) {
        connect(item, &QAction::triggered, this, [this, slot]() {
            if (!m_form.workspace().listCommandRefused())
                slot();
        });
        item->setEnabled(true);
    };
    wire(a.MFind, [this]() { m_codeSearch.findCode(); });
    wire(a.MContext, [this]() { m_codeSearch.findPartOfCode(); });
    wire(a.MGNFind, [this]() { m_codeSearch.searchGroupNames(true); });
    wire(a.MGNIFind, [this]() { m_codeSearch.searchGroupNames(false); });
    wire(a.MFCont, [this]() { m_codeSearch.continueSearch(); });
    wire(a.MSearch, [this]() { openContextSearch(true); });
    wire(a.MSearchC, [this]() { openContextSearch(false); });
    // Esc in the grid ends the continuation.
    form.workspace().hooks.endSearch = [this]() { m_codeSearch.endSearch(); };
}

void SearchCommands::openContextSearch(bool wholeClassifier)
{
    // Taking the sets must not offer "Откат списка" when it was not offered before.
    QAction *undo = m_form.actions().MUndo;
    const bool undoWasEnabled = undo->isEnabled();
    m_form.workspace().captureCodeSets();
    if (!undoWasEnabled)
        undo->setEnabled(false);
    m_contextWindow->openModal(wholeClassifier);
}

void installSearch(TVornForm &form)
{
    form.parts().search = new SearchCommands(form);
    // The search field stands above the code list.
    auto *quick = new QuickSearchPanel(form);
    form.parts().quickSearch = quick;
    if (auto *layout = qobject_cast<QBoxLayout *>(form.widgets().Panel2->layout())) {
        layout->insertWidget(0, quick, 1);
        // The code list keeps the larger share when both grow.
        layout->setStretch(1, 2);
    }
    QAction *item = form.actions().MQuickSearch;
    QObject::connect(item, &QAction::triggered, quick, &QuickSearchPanel::focusField);
    item->setEnabled(true);
}

} // namespace vorn

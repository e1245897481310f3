#include "app/mainwindow.h"
#include "app/qtinteraction.h"
#include "app/subsystems.h"
#include "search/ui/searchcommands.h"
#include "search/ui/tcontextfinding.h"
#include "search/ui/tsearch.h"

#include <QAction>

namespace vorn {

SearchCommands::SearchCommands(TVornForm &form)
    : QObject(&form), m_form(form), m_codeSearch(form.workspace()),
      m_contextWindow(new TContextFinding(form.workspace(), &form))
{
    setObjectName(QStringLiteral("SearchCommands"));
    Workspace &ws = form.workspace();
    // The program asks in its own search window; a scripted user answers through the Interaction.
    if (dynamic_cast<QtInteraction *>(&ws.ui))
        m_codeSearch.askText = [&form](const QString &caption, const QString &label) {
            return TSearch::ask(&form, caption, label);
        };

    const auto wire = [this, &form](const char *name, auto &&slot) {
        QAction *a = form.action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setEnabled(true);
    };
    wire("MFind", [this]() { m_codeSearch.findCode(); });
    wire("MContext", [this]() { m_codeSearch.findPartOfCode(); });
    wire("MGNFind", [this]() { m_codeSearch.searchGroupNames(true); });
    wire("MGNIFind", [this]() { m_codeSearch.searchGroupNames(false); });
    wire("MFCont", [this]() { m_codeSearch.continueSearch(); });
    wire("MSearch", [this]() { openContextSearch(true); });
    wire("MSearchC", [this]() { openContextSearch(false); });
    form.registerCommand(QStringLiteral("EndSearch"), [this]() { m_codeSearch.endSearch(); });
    ws.hooks.endSearch = [this]() { m_codeSearch.endSearch(); };
}

void SearchCommands::openContextSearch(bool wholeClassifier)
{
    // Taking the sets must not offer "Откат списка" when it was not offered before.
    QAction *undo = m_form.action(QStringLiteral("MUndo"));
    const bool undoWasEnabled = undo && undo->isEnabled();
    m_form.workspace().list.captureCodeSets();
    if (undo && !undoWasEnabled)
        undo->setEnabled(false);
    m_contextWindow->openModal(wholeClassifier);
}

void installSearch(TVornForm &form)
{
    new SearchCommands(form);
}

} // namespace vorn

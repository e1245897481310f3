#pragma once

#include "search/codesearch.h"

#include <QObject>

namespace vorn {

class TContextFinding;
class TVornForm;

// The search commands of the main window: the code and name searches with their continuation, and the
// context search window. Lives as a child of the main window.
class SearchCommands : public QObject
{
    Q_OBJECT
public:
    explicit SearchCommands(TVornForm &form);

    CodeSearch &codeSearch() { return m_codeSearch; }
    TContextFinding *contextWindow() const { return m_contextWindow; }

    // "Контекстный поиск" and "Поиск в найденном".
    void openContextSearch(bool wholeClassifier);

private:
    TVornForm &m_form;
    CodeSearch m_codeSearch;
    TContextFinding *m_contextWindow;
};

} // namespace vorn

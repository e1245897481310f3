#pragma once

#include "search/contextsearch.h"

#include <QDialog>
#include <QHash>

class QAction;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QMenuBar;
class QPushButton;
class QStringListModel;

namespace vorn {

class Workspace;

// The context search window: a text with its history, the codes found, the search regions and method,
// and the commands that combine the working list with the codes found or save them. Created once at
// start and shown modally for each search; the logic is ContextSearch's.
class TContextFinding : public QDialog
{
    Q_OBJECT
public:
    explicit TContextFinding(Workspace &ws, QWidget *parent = nullptr);

    // "Контекстный поиск" (whole classifier) or "Поиск в найденном" (the unmarked codes of the list).
    int openModal(bool wholeClassifier);

    ContextSearch &search() { return m_search; }
    QAction *action(const QString &name) const { return m_actions.value(name); }
    QComboBox *contextString() const { return m_contextString; }
    QPushButton *searchButton() const { return m_searchButton; }
    QListView *foundList() const { return m_foundList; }
    QLabel *countLabel() const { return m_count; }
    QStringList foundCodes() const;

    void bSearchClick();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void formActivate();
    void showRegions();
    void showFound();
    void combine(TOperation::Combine combine);
    void mfSaveClick();
    void mfExitClick();
    void updateSearchButton(int minimumLength);
    QAction *addItem(QMenu *menu, const QString &name, const QString &caption);

    Workspace &m_ws;
    ContextSearch m_search;
    QHash<QString, QAction *> m_actions;
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_execMenu = nullptr;
    QComboBox *m_contextString = nullptr;
    QPushButton *m_searchButton = nullptr;
    QListView *m_foundList = nullptr;
    QStringListModel *m_foundModel = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace vorn

#pragma once

#include "lists/catalogue.h"
#include "lists/listopen.h"
#include "worklist/operation.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTableView;

namespace vorn {

class Workspace;

// The rows of the catalogue window's grid.
class CatalogueModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { NameColumn, ExtColumn, PathColumn, DateColumn, CommentColumn, CodeNumColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    void setEntries(std::vector<CatalogueEntry> entries);
    const std::vector<CatalogueEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<CatalogueEntry> m_entries;
};

// The catalogue window: the registered lists or reports of the current classifier. A list is opened into
// the working list by replace, unite, intersect or exclude; a report is handed to the main window's
// report view. Its "Сервис" menu views a list's codes, copies, moves and deletes files and finds a row.
// Created once, hidden; each opening shows it modally without blocking the caller.
class TListCatalog : public QDialog
{
    Q_OBJECT
public:
    enum class Kind { Lists, Reports };

    explicit TListCatalog(Workspace &ws, QWidget *parent = nullptr);

    // What the main window lends the window.
    std::function<void(int context)> showHelp;
    std::function<void()> hideTextViewers;

    // Openings: the keyword is the current classifier table.
    void openLists();
    void openReports();

    Kind kind() const { return m_kind; }
    CombineMode mode() const { return m_mode; }
    QString subjectWord() const;
    QTableView *grid() const { return m_grid; }
    const CatalogueEntry *currentEntry() const;
    const ListFileContent &listSets() const { return m_listSets; }

    void refreshCatalogue();
    // "Обновить" (F5): the rows as the catalogue has them now, the current row kept when it is there.
    void refreshKeepingCurrent();
    QString catalogueEntryFileName() const;
    // Reads the list file into the window's two list code sets. A file that cannot be used is refused:
    // the user is told why (`consequence` says what stays as it was) and it gives false.
    [[nodiscard]] bool readListFile(const QString &fileName, const QString &consequence = {});
    void openListFromCatalogue();
    // A list file named outside the catalogue (the command line, a file manager) replaces the working
    // list as the catalogue's "Заменить" would, without the window.
    void openListFile(const QString &fileName);
    // Hands a report to the main window; false when it was not shown (the user has been told).
    [[nodiscard]] bool showReportFile(const QString &fileName);
    void removeCatalogueEntry();

    // Commands
    void openCurrent(); // double click, Enter
    void showInformation();
    void setMode(CombineMode mode);
    void findEntry();
    void viewEntry();
    void returnFromView();
    void copyEntry();
    void moveEntry();
    void deleteEntry();

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activate(Kind kind, const QString &caption);
    void fitColumns();
    // The stale-entry prompt when the current row's file is gone; false then.
    [[nodiscard]] bool fileIsThere(const QString &fileName);
    void copyOrMove(bool move);
    QAction *menuAction(QMenuBar *bar, const QString &name, const QString &caption);

    Workspace &m_ws;
    TOperation m_operation;
    Kind m_kind = Kind::Lists;
    QString m_keyword;
    CombineMode m_mode = CombineMode::Replace;
    bool m_result = true;
    ListFileContent m_listSets;

    CatalogueModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QWidget *m_codePanel = nullptr;
    QListWidget *m_codeList = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_modeStatus = nullptr;
    QLabel *m_countStatus = nullptr;
    QAction *m_info = nullptr;
    QAction *m_modeMenu = nullptr;
    QAction *m_service = nullptr;
    QAction *m_return = nullptr;
    QAction *m_exit = nullptr;
    QActionGroup *m_modes = nullptr;
};

} // namespace vorn

#pragma once

#include "browse/groupnames.h"
#include "browse/hierarchy.h"
#include "browse/paneloptions.h"
#include "data/configuration.h"

#include <QFont>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QSplitter;
class QTableWidget;
class QTreeWidget;

namespace vorn {

class GridLineSizer;
class GroupNamesView;
struct MainActions;
class TVornForm;
class TextView;
class Workspace;

// The panels beside the main grid that show the current code (hierarchy, note, grouping names), the
// "Вид" menu that switches them, the options dialog and the font. One per main window; other parts find
// it with TPanels::of(form), the window's installed parts.
class TPanels : public QObject
{
    Q_OBJECT
public:
    explicit TPanels(TVornForm &form);
    static TPanels *of(const TVornForm &form);

    // ------------------------------------------------------------------ layout and options
    void setDefaultLayout();
    void prepareViewMenu();
    // The stored option bits of the current classifier; the defaults when none are stored.
    void applyOptions();
    // `bits` < 0: nothing stored, the flags take their defaults and the panels stay as they are.
    void applyOptionBits(int bits);
    // The dialog's OK: names mode, write the bits, apply them, names panel back at the current code.
    void storeOptions(int bits);
    void showOptionsDialog();
    PanelOptions currentOptions() const;
    // The "Вид" toggles: each flips its menu item and shows the panel exactly when it is then checked.
    void hierarchyClick();
    void namesClick();
    void descriptionClick();
    void treeClick();
    void setNamesQuickMode(bool quick);
    void chooseFont();
    void applyFont(const QFont &font);
    QFont font() const { return m_font; }

    // The font dialog; tests put their own answer here. Nothing when the user cancels.
    std::function<std::optional<QFont>(const QFont &current)> fontChooser;
    // The code tree plugs in here: built when the tree is switched on, cleared (with its reaction to
    // selection changes stopped first) when it is switched off. The nodes are removed after clearTree.
    std::function<void()> buildTree;
    std::function<void()> clearTree;

    // ------------------------------------------------------------------ hierarchy panel
    // The path of the current row, then the level commands, the note, the open text windows, the unit.
    void showHierarchy();
    // The current classifier's level names; the panel shows a row for each of its levels.
    void showLevelNames();
    void updateLevelCommands(int level);
    void showUnits(int level);
    // Fills the hierarchy text window from row 0 to 8 of the panel; other rows do nothing.
    void showHierarchyRow(int row);
    int viewedHierarchyRow() const { return m_viewedRow; }
    QString hierarchyCell(int row, int column) const;

    // ------------------------------------------------------------------ description panel
    void showDescription();
    void showNoteText();
    QString noteCell() const;

    // ------------------------------------------------------------------ names panel
    // Refills the panel: in quick mode the codes that fit from the current row on, else every code (and
    // the working list is then on its first row).
    void showGroupNames();
    // Puts the code's line at the top of the panel, or as far as the text allows; a code that is not in
    // the panel leaves it as it is.
    void scrollGroupNamesTo(const QString &code);
    // After a move within the same list: refill in quick mode, scroll in full mode.
    void syncGroupNames();
    // After the deletion of `removedCode`, with the current row already on the code that took its place:
    // cuts the removed code's lines out instead of refilling, then follows the current row.
    void removeGroupNames(const QString &removedCode);
    // The number of codes the quick mode shows for the panel's height and font.
    int namesPerPanel() const;
    const GroupNamesText &groupNames() const;

    // Names panel, then hierarchy panel for the current row.
    void refreshForCurrentRow();
    // Hierarchy panel, then names panel, for a new working list.
    void listReplaced();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHierarchyShown(bool on);
    void setNamesShown(bool on);
    void setDescriptionShown(bool on);
    void setTreeShown(bool on);
    void refillNamesKeepingRow();
    void setCodesStatus();
    int currentEntryHint() const;
    // Scrolls the hierarchy panel to the current code's row when the panel is too short for all rows.
    void showCurrentLevelRow();
    void hierarchyCellClicked(int row, int column);
    void noteCellClicked(int row, int column);
    void fitGridRows();
    void focusMainGrid();

    TVornForm &m_form;
    Workspace &m_ws;
    const MainActions &m_actions;
    QTableWidget *m_hierarchy;
    QWidget *m_hierarchyViewport = nullptr;
    QTableWidget *m_description;
    GridLineSizer *m_hierarchySizer = nullptr;
    GridLineSizer *m_descriptionSizer = nullptr;
    QGroupBox *m_namesBox;
    GroupNamesView *m_names;
    QGroupBox *m_treeBox;
    QTreeWidget *m_tree;
    QSplitter *m_treeSplitter;
    QLabel *m_codesStatus;
    QLabel *m_unitStatus;
    std::unique_ptr<UnitLookup> m_units;
    QString m_unitsTable;
    QFont m_font;
    QStringList m_levelNames = defaultLevelNames(); // as shown in the hierarchy panel
    int m_shownLevels = 6;                          // rows of the hierarchy panel not hidden
    int m_currentLevel = 0;                         // of the code the hierarchy panel shows
    int m_viewedRow = 0;
    int m_lastFit = -1;
    bool m_namesReady = false; // set at the first activation: the names panel is filled from then on
    bool m_resizeRefillQueued = false;
};

} // namespace vorn

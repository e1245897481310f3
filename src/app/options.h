#pragma once

#include "browse/paneloptions.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QRadioButton;
class QTabWidget;

namespace vorn {

// The options dialog: the names panel mode, the panels shown at start and the undo and report options.
// OK hands the chosen bits to `storeOptions`, which writes and applies them.
class TOptions : public QDialog
{
    Q_OBJECT
public:
    // `current`: the state of the main window; `descriptionCaption`: the caption of the description
    // panel's menu item, which the fourth panel check box takes.
    TOptions(const PanelOptions &current, const QString &descriptionCaption, QWidget *parent = nullptr);

    // The bits of the checked controls.
    int optionBits() const;

    std::function<void(int bits)> storeOptions;
    std::function<void(int context)> showHelp;

    static constexpr int kPanelsHelpContext = 5;
    static constexpr int kSpeedHelpContext = 6;

private:
    void okBtnClick();
    void helpBtnClick();

    QTabWidget *m_pages;
    QWidget *m_speedPage;
    QRadioButton *m_quick;
    QRadioButton *m_slow;
    QCheckBox *m_hierarchy;
    QCheckBox *m_names;
    QCheckBox *m_description;
    QCheckBox *m_tree;
    QCheckBox *m_undo;
    QCheckBox *m_reportAll;
};

} // namespace vorn

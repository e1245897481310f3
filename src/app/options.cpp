/*
 * Builds the options dialog from the current panel options and hands the edited options back as
 * bits. The constructor puts named controls on three tab pages and sets their check states from
 * `current`. `optionBits` packs those states into a new `PanelOptions`. OK first passes the bits
 * to `storeOptions` and then accepts the dialog. Help picks its context from the tab on display,
 * so both callbacks must be set before the dialog runs for these buttons to do anything.
 */
#include "app/options.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vorn {

namespace {
// Names the widget and returns the same pointer, so that a control can be created, named and
// stored in one expression.
template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Makes a named tab page and stacks the controls on it from top to bottom. The final stretch keeps
// them packed at the top instead of spread over the page's height. The page is returned so that
// the caller can keep it, both to make it current and to recognise it later.
QWidget *page(QTabWidget *pages, const char *name, const QString &title, const QList<QWidget *> &controls)
{
    auto *w = named(new QWidget, name);
    auto *layout = new QVBoxLayout(w);
    for (QWidget *control : controls)
        layout->addWidget(control);
    layout->addStretch(1);
    pages->addTab(w, title);
    return w;
}
} // namespace

TOptions::TOptions(const PanelOptions &current, const QString &descriptionCaption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TOptions"));
    setWindowTitle(QStringLiteral("Настройки"));
    // Only a title and a close button are requested, with a fixed-size hint for Windows.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    // Both radio buttons land on the same page and so share a parent, which is what makes Qt treat
    // them as mutually exclusive.
    m_quick = named(new QRadioButton(QStringLiteral("В панель 'Наименования группировок'\n"
                                                    "помещается информация всего о\n"
                                                    "нескольких кодах списка, начиная с\n"
                                                    "текущего (по умолчанию)")),
                    "RBGrQuick");
    m_slow = named(new QRadioButton(QStringLiteral("В панель 'Наименования группировок'\n"
                                                   "помещается информация о всех кодах\n"
                                                   "текущего списка")),
                   "RBGrSlow");
    m_hierarchy = named(new QCheckBox(QStringLiteral("Иерархия")), "CheckBox1");
    m_names = named(new QCheckBox(QStringLiteral("Наименования группировок")), "CheckBox2");
    // The caption comes from the caller, so this check box reads the same as the menu item it
    // stands for.
    m_description = named(new QCheckBox(descriptionCaption), "CheckBox4");
    m_tree = named(new QCheckBox(QStringLiteral("Дерево иерархии кодов")), "CheckBox7");
    m_undo = named(new QCheckBox(QStringLiteral("Откат списка")), "CheckBox5");
    m_reportAll = named(new QCheckBox(QStringLiteral("Отчет по всем кодам списка")), "CheckBox6");

    m_pages = named(new QTabWidget, "PageControl1");
    // Every tab is shown whole in any font: the dialog is as wide as the tabs need, never scrolled.
    m_pages->tabBar()->setUsesScrollButtons(false);
    m_pages->tabBar()->setElideMode(Qt::ElideNone);
    page(m_pages, "TabSheetNames", QStringLiteral("Наименования группировок"), {m_quick, m_slow});
    QWidget *panels = page(m_pages, "TabSheetPanels", QStringLiteral("Панели"),
                           {m_hierarchy, m_names, m_description, m_tree});
    m_speedPage = page(m_pages, "TabSheetSpeed", QStringLiteral("Быстродействие"), {m_undo, m_reportAll});
    // The dialog opens on the Panels tab, not on the first one.
    m_pages->setCurrentWidget(panels);

    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    // Enter triggers OK.
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    QPushButton *help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("HelpBtn"));
    // The caption is the program's own; a screen reader says it in Russian.
    help->setAccessibleName(QStringLiteral("Справка"));
    // OK goes through `okBtnClick` rather than straight to `accept`, so the options are stored
    // before the dialog closes.
    connect(ok, &QPushButton::clicked, this, &TOptions::okBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, &TOptions::helpBtnClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);

    (current.namesQuickMode ? m_quick : m_slow)->setChecked(true);
    m_hierarchy->setChecked(current.hierarchy);
    m_names->setChecked(current.names);
    m_description->setChecked(current.description);
    m_tree->setChecked(current.tree);
    m_undo->setChecked(current.undoEnabled);
    m_reportAll->setChecked(current.reportAllCodes);
}

int TOptions::optionBits() const
{
    PanelOptions o;
    // Only the quick button is read, since the slow one is always its opposite.
    o.namesQuickMode = m_quick->isChecked();
    o.hierarchy = m_hierarchy->isChecked();
    o.names = m_names->isChecked();
    o.description = m_description->isChecked();
    o.tree = m_tree->isChecked();
    o.undoEnabled = m_undo->isChecked();
    o.reportAllCodes = m_reportAll->isChecked();
    return o.toBits();
}

void TOptions::okBtnClick()
{
    // With no `storeOptions` set, OK still closes the dialog but nothing is stored.
    if (storeOptions)
        storeOptions(optionBits());
    accept();
}

void TOptions::helpBtnClick()
{
    // Only the speed tab has its own context; both other tabs open the panels context. With no
    // `showHelp` set, the button does nothing.
    if (showHelp)
        showHelp(m_pages->currentWidget() == m_speedPage ? kSpeedHelpContext : kPanelsHelpContext);
}

} // namespace vorn

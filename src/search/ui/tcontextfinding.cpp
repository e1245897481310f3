/*
 * A modal window for context search. It builds a menu bar with search regions, a search method and
 * the execute commands, a text box with a history of searches, a five-column list of found codes
 * and a count of them. The search logic lives in the ContextSearch member. Its foundChanged
 * callback calls showFound, which refreshes the list, the count and which execute commands are
 * enabled. Every action is stored in m_actions under its object name, and the show methods look
 * actions up by that name. openModal opens a search session, refreshes the view, sizes and centres
 * the window and runs it; done clears the text however the window closes.
 */
#include "search/ui/tcontextfinding.h"

#include "app/countlabel.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QStyle>
#include <QVBoxLayout>

namespace vorn {

namespace {
// Indexed by ContextSearch::Region: the loops turn an index i into Region(i), so this order must
// match the Region values.
const char *const kRegionNames[ContextSearch::kRegionCount] = {"MSRGroup", "MSRDescription", "MSRIncl",
                                                               "MSRPost", "MSRExcl"};
constexpr int kListColumns = 5;

// The widest code of the classifiers, as the panels measure it.
const QString kCodeSample = QStringLiteral("00.00.00.000");

// Lays the codes out in five columns that fill the width, scrolled sideways. A column is never narrower
// than the widest code found needs in the list's font, so that no code is cut: fewer columns are seen
// at a time instead.
class FoundListView : public QListView
{
public:
    using QListView::QListView;

    // The width of one column that shows `text` whole.
    int columnWidth(const QString &text) const
    {
        // The focus frame margin plus one pixel on each side. For example, a margin of 2 gives
        // 2*(2+1) = 6, and a 60-pixel code then needs 60 + 6 + 2 = 68.
        const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
        return fontMetrics().horizontalAdvance(text) + margins + 2;
    }
    // Measures every row of the model in the current font, so it runs in time proportional to the
    // number of codes; it is called on each showFound and on each font change.
    void fitGrid()
    {
        int widest = 0;
        if (model())
            for (int r = 0; r < model()->rowCount(); ++r)
                widest = std::max(widest, columnWidth(model()->index(r, 0).data().toString()));
        m_widest = widest;
        layOut();
    }

    // Five columns of the longest codes.
    QSize sizeHint() const override
    {
        // Five columns of the sample code plus the frame on both sides. The height is whatever the
        // base view asks for.
        return {kListColumns * columnWidth(kCodeSample) + 2 * frameWidth(), QListView::sizeHint().height()};
    }

protected:
    // The grid depends on the viewport width, so it is recomputed after each resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QListView::resizeEvent(event);
        layOut();
    }
    // Column widths are measured in pixels of the list's font, so a new font needs a new
    // measurement.
    void changeEvent(QEvent *event) override
    {
        QListView::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            fitGrid();
    }

private:
    void layOut()
    {
        // A column is at least 20 pixels, a fifth of the viewport, or the widest code, whichever
        // is largest. For example, a 500-pixel viewport gives 100, but a widest code of 120 wins,
        // so only about four columns fit and the rest scroll sideways. The row height is the font
        // height plus 2.
        setGridSize(
            QSize(std::max({20, viewport()->width() / kListColumns, m_widest}), fontMetrics().height() + 2));
    }

    int m_widest = 0;
};
} // namespace

TContextFinding::TContextFinding(Workspace &ws, QWidget *parent) : QDialog(parent), m_ws(ws), m_search(ws)
{
    // Set first, so each change to the found codes is shown through showFound.
    m_search.foundChanged = [this]() { showFound(); };
    setObjectName(QStringLiteral("TContextFinding"));
    setWindowTitle(QStringLiteral("Контекстный поиск"));
    resize(360, 640);

    auto *bar = m_menuBar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // The menu's own action is registered under the menu's name, which lets showFound enable or
    // disable the whole "Выполнить" menu by name.
    const auto topMenu = [&](const QString &name, const QString &caption) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        m_actions.insert(name, menu->menuAction());
        return menu;
    };
    QMenu *region = topMenu(QStringLiteral("MFRegion"), QStringLiteral("Область поиска"));
    // Parallel to kRegionNames. The fourth caption is empty; formActivate hides that item and also
    // renames the description item.
    const QString regionCaptions[ContextSearch::kRegionCount] = {
        QStringLiteral("Наименования группировок"), QStringLiteral("Описание группировки"),
        QStringLiteral("Группировка включает"), QString(), QStringLiteral("Исключения")};
    for (int i = 0; i < ContextSearch::kRegionCount; ++i) {
        QAction *a = addItem(region, QString::fromLatin1(kRegionNames[i]), regionCaptions[i]);
        a->setCheckable(true);
        const auto r = ContextSearch::Region(i);
        // After toggling, showRegions reads every check mark back from m_search, so the menu shows
        // what the search holds and not only what the click changed.
        connect(a, &QAction::triggered, this, [this, r]() {
            m_search.toggleRegion(r);
            showRegions();
        });
    }
    // Not checkable: it sets every region in m_search, and showRegions then checks the region
    // items.
    connect(addItem(region, QStringLiteral("MSRAll"), QStringLiteral("По всем полям")), &QAction::triggered,
            this, [this]() {
                m_search.checkAllRegions();
                showRegions();
            });

    QMenu *method = topMenu(QStringLiteral("MFMethod"), QStringLiteral("Метод поиска"));
    // The group makes the two methods exclusive. Union starts checked, and m_search is told about
    // a method only when one is clicked.
    auto *methods = new QActionGroup(this);
    QAction *ob = addItem(method, QStringLiteral("MFOb"), QStringLiteral("Объединение"));
    QAction *per = addItem(method, QStringLiteral("MFPer"), QStringLiteral("Пересечение"));
    for (QAction *a : {ob, per}) {
        a->setCheckable(true);
        methods->addAction(a);
    }
    ob->setChecked(true);
    connect(ob, &QAction::triggered, this, [this]() { m_search.setUnionMethod(true); });
    connect(per, &QAction::triggered, this, [this]() { m_search.setUnionMethod(false); });

    // The four combine commands pass a TOperation member to combine. These items and the menu
    // itself are enabled together in showFound.
    m_execMenu = topMenu(QStringLiteral("MFExec"), QStringLiteral("Выполнить"));
    connect(addItem(m_execMenu, QStringLiteral("MFRepl"), QStringLiteral("Заменить")), &QAction::triggered,
            this, [this]() { combine(&TOperation::replace); });
    connect(addItem(m_execMenu, QStringLiteral("MFAdd"), QStringLiteral("Объединить")), &QAction::triggered,
            this, [this]() { combine(&TOperation::unite); });
    connect(addItem(m_execMenu, QStringLiteral("MFCross"), QStringLiteral("Пересечь")), &QAction::triggered,
            this, [this]() { combine(&TOperation::intersect); });
    connect(addItem(m_execMenu, QStringLiteral("MFExcl"), QStringLiteral("Исключить")), &QAction::triggered,
            this, [this]() { combine(&TOperation::exclude); });
    connect(addItem(m_execMenu, QStringLiteral("MFSave"), QStringLiteral("Записать на диск")),
            &QAction::triggered, this, &TContextFinding::mfSaveClick);
    // With a null menu, addItem only registers the action; it is then placed directly on the bar
    // as a top-level command.
    QAction *exit = addItem(nullptr, QStringLiteral("MFExit"), QStringLiteral("Выход"));
    bar->addAction(exit);
    connect(exit, &QAction::triggered, this, &TContextFinding::mfExitClick);

    // Top panel: the text with its history and "Искать".
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("Panel1"));
    m_contextString = new QComboBox(top);
    m_contextString->setObjectName(QStringLiteral("ContextString"));
    m_contextString->setAccessibleName(QStringLiteral("Строка поиска"));
    m_contextString->setEditable(true);
    // Enter never adds the text to the history itself; the history is filled only by bSearchClick.
    m_contextString->setInsertPolicy(QComboBox::NoInsert);
    m_contextString->setDuplicatesEnabled(true);
    // The history is offered in the drop-down; what the user types is searched as typed, never completed.
    m_contextString->setCompleter(nullptr);
    // A key reaches the combo box, which has the focus, and then its line edit: Enter is taken at both.
    m_contextString->installEventFilter(this);
    // Both the combo box and its line edit are filtered, because either one can receive the key
    // press.
    m_contextString->lineEdit()->installEventFilter(this);
    // While the user edits, two non-blank characters enable "Искать"; when the window opens,
    // formActivate asks for three.
    connect(m_contextString, &QComboBox::editTextChanged, this, [this]() { updateSearchButton(2); });
    m_searchButton = new QPushButton(QStringLiteral("Искать"), top);
    m_searchButton->setObjectName(QStringLiteral("BSearch"));
    // Enter in the text searches by itself, whatever the state of the button.
    m_searchButton->setAutoDefault(false);
    connect(m_searchButton, &QPushButton::clicked, this, &TContextFinding::bSearchClick);
    // A combo box is read by the text it holds; the label tells a screen reader what it is.
    auto *contextCaption = new QLabel(QStringLiteral("Контекст:"), top);
    contextCaption->setObjectName(QStringLiteral("Label3"));
    contextCaption->setBuddy(m_contextString);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(4, 4, 4, 4);
    topLayout->addWidget(contextCaption);
    topLayout->addWidget(m_contextString, 1);
    topLayout->addWidget(m_searchButton);

    auto *box = new QGroupBox(QStringLiteral("Список найденных кодов"), this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    m_foundModel = new QStringListModel(this);
    m_foundList = new FoundListView(box);
    m_foundList->setObjectName(QStringLiteral("DList"));
    m_foundList->setAccessibleName(QStringLiteral("Список найденных кодов"));
    // The model is a child of the dialog, so the list shows whatever showFound last put into it.
    m_foundList->setModel(m_foundModel);
    // Tab reaches the codes found, so that they can be read without a mouse.
    m_foundList->setFocusPolicy(Qt::StrongFocus);
    m_foundList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Codes fill each column from top to bottom and wrap into new columns, which scroll sideways.
    m_foundList->setFlow(QListView::TopToBottom);
    m_foundList->setWrapping(true);
    m_foundList->setResizeMode(QListView::Adjust);
    // With uniform sizes the view does not measure each item, and Batched lays long lists out in
    // portions.
    m_foundList->setUniformItemSizes(true);
    m_foundList->setLayoutMode(QListView::Batched);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    boxLayout->addWidget(m_foundList);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    auto *countCaption = new QLabel(QStringLiteral("Кодов:"), bottom);
    countCaption->setObjectName(QStringLiteral("Label1"));
    m_count = new QLabel(QStringLiteral("0"), bottom);
    m_count->setObjectName(QStringLiteral("Label2"));
    m_count->setAccessibleDescription(QStringLiteral("Число найденных кодов"));
    setSpokenText(m_count, QStringLiteral("0"), QStringLiteral("Кодов: 0"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 2, 4, 2);
    bottomLayout->addWidget(countCaption);
    bottomLayout->addWidget(m_count, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The menu bar is managed by the layout, above the three panels.
    layout->setMenuBar(bar);
    layout->addWidget(top);
    layout->addWidget(box, 1);
    layout->addWidget(bottom);
}

// Registers every action under its object name. A second action with the same name would replace
// the first in m_actions.
QAction *TContextFinding::addItem(QMenu *menu, const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    if (menu)
        menu->addAction(a);
    m_actions.insert(name, a);
    return a;
}

// The order matters. The session is opened before formActivate so that showFound shows the new
// session. The window is resized after that, so sizeHint uses the current font. The return value
// is exec's: Accepted after a successful combine or save, and Rejected on "Выход".
int TContextFinding::openModal(bool wholeClassifier)
{
    setWindowTitle(wholeClassifier ? QStringLiteral("Контекстный поиск")
                                   : QStringLiteral("Поиск в найденном"));
    m_search.open(wholeClassifier);
    formActivate();
    // Wide enough for every menu and for five columns of the longest codes, in the window's font now.
    resize(std::max({width(), sizeHint().width(), m_menuBar->sizeHint().width()}), height());
    // Centred on the primary screen; if there is no primary screen, the window keeps its position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    return exec();
}

// Visible regions are group names and the description item, captioned "Примечание"; the three
// other regions are hidden. After that, the check marks and found codes are refreshed and the
// focus goes to the text.
void TContextFinding::formActivate()
{
    updateSearchButton(3);
    action(QStringLiteral("MSRDescription"))->setText(QStringLiteral("Примечание"));
    action(QStringLiteral("MSRDescription"))->setVisible(true);
    for (const char *hidden : {"MSRIncl", "MSRPost", "MSRExcl"})
        action(QString::fromLatin1(hidden))->setVisible(false);
    showRegions();
    showFound();
    m_contextString->setFocus();
}

void TContextFinding::showRegions()
{
    for (int i = 0; i < ContextSearch::kRegionCount; ++i)
        action(QString::fromLatin1(kRegionNames[i]))
            ->setChecked(m_search.isChecked(ContextSearch::Region(i)));
}

// Runs on each change reported by foundChanged and each time the window opens.
void TContextFinding::showFound()
{
    // One pass: the model takes the whole list at once.
    m_foundModel->setStringList(m_search.found());
    // The constructor creates m_foundList as a FoundListView, and this cast depends on that.
    static_cast<FoundListView *>(m_foundList)->fitGrid();
    const QString count = QString::number(m_search.found().size());
    setSpokenText(m_count, count, QStringLiteral("Кодов: ") + count);
    // The menu and all five of its commands follow the same executeEnabled flag.
    m_execMenu->menuAction()->setEnabled(m_search.executeEnabled());
    for (const char *name : {"MFRepl", "MFAdd", "MFCross", "MFExcl", "MFSave"})
        action(QString::fromLatin1(name))->setEnabled(m_search.executeEnabled());
}

// The codes as last placed in the model by showFound.
QStringList TContextFinding::foundCodes() const
{
    return m_foundModel->stringList();
}

void TContextFinding::updateSearchButton(int minimumLength)
{
    // Counts characters after trimming: " ab " counts as 2, which enables the button at a minimum
    // of 2 but not at 3.
    m_searchButton->setEnabled(m_contextString->currentText().trimmed().size() >= minimumLength);
}

// Reached from the button and from Enter whether or not the button is enabled. Blank text is not
// added to the history but is still passed to search.
void TContextFinding::bSearchClick()
{
    const QString text = m_contextString->currentText();
    if (!text.trimmed().isEmpty()) {
        // Every search is remembered for the run, repeats included; the typed text stays in the box.
        const QSignalBlocker block(m_contextString);
        m_contextString->addItem(text);
        m_contextString->setEditText(text);
    }
    // The codes found are shown through foundChanged, before any message about them.
    (void)m_search.search(text);
    m_contextString->setFocus();
}

void TContextFinding::combine(TOperation::Combine operation)
{
    // The same refusal as the main window's list commands: nothing changes while a long command
    // runs.
    if (m_ws.listCommandRefused())
        return;
    // The window closes only when the combine reports Done; on any other result it stays open.
    if (m_search.executeCombine(operation) == ContextSearch::CombineResult::Done)
        accept();
}

void TContextFinding::mfSaveClick()
{
    // The window stays open when saveFound returns false.
    if (m_search.saveFound())
        accept();
}

void TContextFinding::mfExitClick()
{
    reject();
}

void TContextFinding::done(int result)
{
    // However the window is closed, the text is gone the next time.
    m_contextString->clearEditText();
    // accept, reject, Esc and the close button all pass through done.
    QDialog::done(result);
}

bool TContextFinding::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_contextString || watched == m_contextString->lineEdit()) &&
        event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Both Return and the keypad Enter key search. Returning true stops the key from going on
        // to the combo box or the dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            bSearchClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vorn

/*
 * A modal dialog where the user picks the levels, the codes and the columns of a report, then asks
 * for the report to be made. Three lists stay parallel row for row: the chosen parameters, their
 * column titles and their widths. Every move, removal and selection is applied to all three, so a
 * row always means one column. The parameters on offer come from m_parameterTable, whose last used
 * slot depends on whether the last level item, the note, is checked. Changes made by the code
 * itself run with m_filling set, so list signals do not re-enter the click handlers.
 */
#include "reports/ui/reportclass.h"

#include "data/configuration.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

namespace vorn {

namespace {
// The value the width editor shows when no column is loaded; the columns themselves start at 20,
// 30 or 90 from addDefaultColumnWidth.
constexpr int kDefaultWidth = 5;

// Each list allows one selected row, so currentRow() is the single row the handlers act on.
QListWidget *listBox(const QString &name, const QString &accessible, QWidget *parent)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->setAccessibleName(accessible);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

// A titled group of radio buttons; the buttons are named after the group with their index.
QGroupBox *radioGroup(const QString &name, const QString &title, const QStringList &items,
                      QButtonGroup *&group, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    group = new QButtonGroup(box);
    auto *layout = new QVBoxLayout(box);
    // Each button's id is its index, so checkedId() gives the position of the checked item, or -1
    // when none is checked.
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items.at(i), box);
        radio->setObjectName(name + QString::number(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return box;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}
} // namespace

// Builds the widgets and layouts and wires the signals, then fills the dialog once through
// formActivate with the default level names. formActivate fills under m_filling, so the
// connections made before it do not fire.
TReportClass::TReportClass(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TReportClass"));
    setWindowTitle(QStringLiteral("Формирование отчета"));
    setModal(true);

    auto *levelsBox = new QGroupBox(QStringLiteral("Уровни, выводимые в отчет"), this);
    levelsBox->setObjectName(QStringLiteral("GBLevels"));
    m_levels = listBox(QStringLiteral("Levels"), QStringLiteral("Уровни, выводимые в отчет"), levelsBox);
    // Without a frame and on the window's colour, the level list looks like part of its group box.
    m_levels->setFrameShape(QFrame::NoFrame);
    m_levels->setBackgroundRole(QPalette::Window);
    m_levels->viewport()->setBackgroundRole(QPalette::Window);
    auto *levelsLayout = new QVBoxLayout(levelsBox);
    levelsLayout->addWidget(m_levels);

    m_codesBox = radioGroup(
        QStringLiteral("RGCodes"), QStringLiteral("Коды, выводимые в отчет"),
        {QStringLiteral("   Все"), QStringLiteral("   Отмеченные"), QStringLiteral("   Неотмеченные")},
        m_codes, this);

    m_parameters = listBox(QStringLiteral("Parameters"), QStringLiteral("Параметры"), this);
    m_reportParameters =
        listBox(QStringLiteral("ReportParameters"), QStringLiteral("Параметры, выводимые в отчет"), this);
    m_columnsName =
        listBox(QStringLiteral("ColumnsName"), QStringLiteral("Наименование колонок отчета"), this);
    m_columnsWidth = listBox(QStringLiteral("ColumnsWidth"), QStringLiteral("Ширина колонок"), this);

    QFont bold = font();
    bold.setBold(true);
    m_right = button(QStringLiteral("BRight"), QStringLiteral(">"), this);
    m_rightAll = button(QStringLiteral("BRightAll"), QStringLiteral(">>"), this);
    m_left = button(QStringLiteral("BLeft"), QStringLiteral("<"), this);
    for (QPushButton *b : {m_right, m_rightAll, m_left})
        b->setFont(bold);
    // The arrows say nothing to a screen reader; their names say what they do.
    m_right->setAccessibleName(QStringLiteral("Добавить параметр в отчет"));
    m_rightAll->setAccessibleName(QStringLiteral("Добавить все параметры в отчет"));
    m_left->setAccessibleName(QStringLiteral("Убрать колонку из отчета"));
    m_up = button(QStringLiteral("BUp"), QString(), this);
    m_up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_up->setAccessibleName(QStringLiteral("Колонку выше"));
    m_down = button(QStringLiteral("BDown"), QString(), this);
    m_down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    m_down->setAccessibleName(QStringLiteral("Колонку ниже"));

    m_titleEditor = new QLineEdit(this);
    m_titleEditor->setObjectName(QStringLiteral("frComboEdit1"));
    m_titleEditor->setAccessibleName(QStringLiteral("Наименование колонки"));
    QAction *apply = m_titleEditor->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton),
                                              QLineEdit::TrailingPosition);
    apply->setObjectName(QStringLiteral("frComboEdit1Button"));
    apply->setText(QStringLiteral("Применить наименование и ширину колонки"));
    apply->setToolTip(apply->text());
    m_widthEditor = new QSpinBox(this);
    m_widthEditor->setObjectName(QStringLiteral("RxSpinEdit1"));
    m_widthEditor->setAccessibleName(QStringLiteral("Ширина колонки"));
    // The upper bound 200 is also the widest value fitLists measures for the width list.
    m_widthEditor->setRange(4, 200);
    m_widthEditor->setValue(kDefaultWidth);

    m_formButton = button(QStringLiteral("FormButton"), QStringLiteral("Сформировать отчет"), this);
    auto *helpButton = button(QStringLiteral("BHelp"), QStringLiteral("Помощь"), this);

    m_typeBox = radioGroup(QStringLiteral("RGType"), QStringLiteral("Вид"),
                           {QStringLiteral("MS Word"), QStringLiteral("MS Excel")}, m_type, this);
    m_typeBox->hide();
    QGroupBox *formatBox = radioGroup(QStringLiteral("RGFormat"), QStringLiteral("Формат"),
                                      {QStringLiteral("А3"), QStringLiteral("А4")}, m_format, this);
    QGroupBox *orientationBox =
        radioGroup(QStringLiteral("RGOrientation"), QStringLiteral("Ориентация листа"),
                   {QStringLiteral(" Portrait"), QStringLiteral(" Landscape")}, m_orientation, this);
    // The captions are the program's own; a screen reader says them in Russian.
    m_orientation->button(0)->setAccessibleName(QStringLiteral("Книжная"));
    m_orientation->button(1)->setAccessibleName(QStringLiteral("Альбомная"));
    auto *margin = new QSpinBox(this);
    margin->setObjectName(QStringLiteral("RxSpinEdit2"));
    margin->setAccessibleName(QStringLiteral("Отступ (мм)"));
    margin->setRange(0, 100);
    margin->setValue(10);
    auto *tableBorder = new QCheckBox(QStringLiteral("Рамки таблицы"), this);
    tableBorder->setObjectName(QStringLiteral("TableBorder"));
    tableBorder->setChecked(true);
    auto *pageNumbers = new QCheckBox(QStringLiteral("Номера страниц"), this);
    pageNumbers->setObjectName(QStringLiteral("PageNumbers"));
    pageNumbers->setChecked(true);
    auto *pageTitle = new QCheckBox(QStringLiteral("Шапка на каждой странице"), this);
    pageTitle->setObjectName(QStringLiteral("PageTitle"));

    // Layout: levels and codes at the left, the column lists in the middle, page settings below.
    auto *left = new QVBoxLayout;
    left->addWidget(levelsBox, 1);
    left->addWidget(m_codesBox);

    auto *moveButtons = new QVBoxLayout;
    moveButtons->addStretch();
    for (QPushButton *b : {m_right, m_rightAll, m_left})
        moveButtons->addWidget(b);
    moveButtons->addStretch();
    auto *upDown = new QVBoxLayout;
    upDown->addStretch();
    upDown->addWidget(m_up);
    upDown->addWidget(m_down);
    upDown->addStretch();

    auto *columns = new QGridLayout;
    columns->addWidget(caption(QStringLiteral("Параметры"), this), 0, 0, Qt::AlignBottom);
    columns->addWidget(caption(QStringLiteral("Параметры,\nвыводимые в отчет"), this), 0, 2, Qt::AlignBottom);
    columns->addWidget(caption(QStringLiteral("Наименование\nколонок отчета"), this), 0, 4, Qt::AlignBottom);
    columns->addWidget(caption(QStringLiteral("Ширина\nколонок"), this), 0, 5, Qt::AlignBottom);
    columns->addWidget(m_parameters, 1, 0);
    columns->addLayout(moveButtons, 1, 1);
    columns->addWidget(m_reportParameters, 1, 2);
    columns->addLayout(upDown, 1, 3);
    columns->addWidget(m_columnsName, 1, 4);
    columns->addWidget(m_columnsWidth, 1, 5);
    columns->addWidget(m_titleEditor, 2, 4);
    columns->addWidget(m_widthEditor, 2, 5);
    // The parameter and title lists get most of the stretch and the width list little. Columns 1
    // and 3, which hold the buttons, get none.
    columns->setColumnStretch(0, 3);
    columns->setColumnStretch(2, 3);
    columns->setColumnStretch(4, 4);
    columns->setColumnStretch(5, 1);

    auto *page = new QHBoxLayout;
    page->addWidget(formatBox);
    page->addWidget(orientationBox);
    auto *marginBox = new QVBoxLayout;
    auto *marginCaption = new QLabel(QStringLiteral("Отступ (мм):"), this);
    marginCaption->setBuddy(margin);
    marginBox->addWidget(marginCaption);
    marginBox->addWidget(margin);
    marginBox->addStretch();
    page->addLayout(marginBox);
    auto *checks = new QVBoxLayout;
    for (QCheckBox *c : {tableBorder, pageNumbers, pageTitle})
        checks->addWidget(c);
    page->addLayout(checks);
    page->addWidget(m_typeBox);
    page->addStretch();
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_formButton);
    buttons->addWidget(helpButton);
    buttons->addStretch();
    page->addLayout(buttons);

    auto *top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addLayout(columns, 7);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addLayout(page);
    resize(760, 420);

    // Checking a level emits itemChanged; fillReportLevels raises m_filling so its own
    // setCheckState calls are not taken as clicks.
    connect(m_levels, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_filling)
            levelsClickCheck(m_levels->row(item));
    });
    connect(m_right, &QPushButton::clicked, this, &TReportClass::bRightClick);
    connect(m_rightAll, &QPushButton::clicked, this, &TReportClass::bRightAllClick);
    connect(m_left, &QPushButton::clicked, this, &TReportClass::bLeftClick);
    connect(m_up, &QPushButton::clicked, this, &TReportClass::bUpClick);
    connect(m_down, &QPushButton::clicked, this, &TReportClass::bDownClick);
    connect(apply, &QAction::triggered, this, &TReportClass::frComboEdit1ButtonClick);
    // Enter in the name or width applies them, as the editor's button does; it builds nothing.
    m_titleEditor->installEventFilter(this);
    m_widthEditor->installEventFilter(this);
    connect(m_formButton, &QPushButton::clicked, this, &TReportClass::formButtonClick);
    // help is optional; with no callback set, the button does nothing.
    connect(helpButton, &QPushButton::clicked, this, [this]() {
        if (help)
            help();
    });
    // A click, or a move of the selection by the keyboard, selects the column in all lists.
    const auto userSelection = [this](QListWidget *list, void (TReportClass::*handler)()) {
        connect(list, &QListWidget::itemClicked, this, [this, handler]() {
            if (!m_filling)
                (this->*handler)();
        });
        // currentRowChanged also follows keyboard moves. Row -1 comes when a list is left without
        // a current item, and it loads nothing.
        connect(list, &QListWidget::currentRowChanged, this, [this, handler](int row) {
            if (!m_filling && row >= 0)
                (this->*handler)();
        });
    };
    userSelection(m_reportParameters, &TReportClass::reportParametersClick);
    userSelection(m_columnsName, &TReportClass::columnsNameClick);
    userSelection(m_columnsWidth, &TReportClass::columnsWidthClick);
    // A double click loads the current row into the editors.
    connect(m_columnsName, &QListWidget::itemDoubleClicked, this,
            [this]() { loadEditors(m_columnsName->currentRow()); });
    connect(m_columnsWidth, &QListWidget::itemDoubleClicked, this,
            [this]() { loadEditors(m_columnsWidth->currentRow()); });

    // Opens with reportAllCodes false, so the levels and the code choice start enabled.
    formActivate(false, defaultLevelNames());
}

// A new font changes the text widths and row heights that fitLists measures, so the minimum sizes
// are computed again.
void TReportClass::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitLists();
}

void TReportClass::fitLists()
{
    // The lists are never narrower than the parameter names and widths they show, and the level list
    // shows every level, in the dialog's font now; the dialog grows to hold them.
    // At most three parameters: the lists never scroll.
    const auto widest = [](const QListWidget *list, const QStringList &texts) {
        // Starts from the widest item the list holds now, then widens for each text given, whether
        // or not that text is in the list yet.
        int width = list->sizeHintForColumn(0);
        for (const QString &text : texts) {
            // Measured as the list measures its items.
            QStyleOptionViewItem item;
            item.initFrom(list);
            item.font = list->font();
            item.fontMetrics = list->fontMetrics();
            item.text = text;
            item.features = QStyleOptionViewItem::HasDisplay;
            width = std::max(
                width,
                list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), list).width());
        }
        return width + 2 * list->frameWidth();
    };
    const QStringList parameters{kParameterCode, kParameterName, kParameterNote};
    for (QListWidget *list : {m_parameters, m_reportParameters, m_columnsName})
        list->setMinimumWidth(widest(list, parameters));
    // The widest width value has three digits: 200, the spin box's maximum.
    m_columnsWidth->setMinimumWidth(widest(m_columnsWidth, {QStringLiteral("200")}));
    // Width fits the level names already filled in. Height gives each item the first row's height
    // plus the frame; for example, four levels and the note at 20 pixels a row with a 1-pixel
    // frame give 102.
    m_levels->setMinimumSize(widest(m_levels, {}),
                             m_levels->count() * m_levels->sizeHintForRow(0) + 2 * m_levels->frameWidth());
}

// ---------------------------------------------------------------------------------------------- opening

void TReportClass::formActivate(bool reportAllCodes, const QStringList &levelNames)
{
    // The levels come first because buildParameterTable reads the note item, the last of them,
    // which every fill leaves checked.
    fillReportLevels(levelNames);
    m_codes->button(0)->setChecked(true);
    m_orientation->button(0)->setChecked(true);
    m_typeBox->hide();
    m_type->button(1)->setChecked(true);
    m_format->button(1)->setChecked(true);
    m_parameters->setFocus();
    // This call only puts the note in slot 2. Slots 0 and 1 are set next, and the later call
    // repeats the count for refillParameters.
    buildParameterTable();
    m_parameterTable[0] = kParameterCode;
    m_parameterTable[1] = kParameterName;
    resetReportColumns();
    refillParameters(buildParameterTable());
    // With reportAllCodes, the code choice and the level list are disabled; settings() still reads
    // them.
    m_codesBox->setEnabled(!reportAllCodes);
    m_levels->setEnabled(!reportAllCodes);
    // Another classifier may have more levels or longer names.
    fitLists();
}

// fillReportLevels puts the note last. It is not a level and is left out of
// ReportSettings::levels.
int TReportClass::noteItem() const
{
    return m_levels->count() - 1;
}

// Each level item except the note gives one flag, in order. Parameters and titles are read row by
// row from the parallel lists, so titles[i] is the edited name of parameters[i]. When no radio
// button is checked, checkedId() is -1, which is taken as the first choice, 0.
ReportSettings TReportClass::settings() const
{
    ReportSettings s;
    s.levels.clear();
    for (int i = 0; i < noteItem(); ++i)
        s.levels << (m_levels->item(i)->checkState() == Qt::Checked);
    s.noteChecked = m_levels->item(noteItem())->checkState() == Qt::Checked;
    s.codes = ReportCodes(std::max(0, m_codes->checkedId()));
    for (int i = 0; i < m_reportParameters->count(); ++i) {
        s.parameters << m_reportParameters->item(i)->text();
        s.titles << m_columnsName->item(i)->text();
    }
    return s;
}

void TReportClass::fillReportLevels(const QStringList &levelNames)
{
    // Each setCheckState below raises itemChanged, which m_filling keeps from being handled; every
    // level and the note start checked.
    QScopedValueRollback<bool> filling(m_filling, true);
    m_levels->clear();
    const QStringList captions = levelNames + QStringList{kParameterNote};
    for (const QString &text : captions) {
        auto *item = new QListWidgetItem(text, m_levels);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
}

// With the note checked, three parameters are offered (slots 0 to 2) and 2 is returned; otherwise
// two are offered and 1 is returned. Slot 2 is left as it is when the note is unchecked, and
// refillParameters then stops before it. With no level items, item() gives null and the note
// counts as unchecked.
int TReportClass::buildParameterTable()
{
    const QListWidgetItem *note = m_levels->item(noteItem());
    if (note && note->checkState() == Qt::Checked) {
        m_parameterTable[2] = kParameterNote;
        m_lastParameter = 2;
    } else {
        m_lastParameter = 1;
    }
    return m_lastParameter;
}

// Also empties the parameters on offer, so callers follow with refillParameters. Only the add
// buttons stay enabled, since there is no column to remove, move or build.
void TReportClass::resetReportColumns()
{
    QScopedValueRollback<bool> filling(m_filling, true);
    m_columnsName->clear();
    m_parameters->clear();
    m_reportParameters->clear();
    m_columnsWidth->clear();
    m_titleEditor->clear();
    setColumnButtons(false);
    m_right->setEnabled(true);
    m_rightAll->setEnabled(true);
    m_widthEditor->setValue(kDefaultWidth);
}

// Starting width of a new column by its parameter: the code 20, the note 90, and anything else 30,
// including the name and a text not in the table (position -1).
QString TReportClass::addDefaultColumnWidth(int parameterPosition) const
{
    const QString parameter = parameterPosition >= 0 && parameterPosition < int(m_parameterTable.size())
                                  ? m_parameterTable[size_t(parameterPosition)]
                                  : QString();
    if (parameter == kParameterCode)
        return QStringLiteral("20");
    if (parameter == kParameterNote)
        return QStringLiteral("90");
    return QStringLiteral("30");
}

// Offers parameters 0 to last in table order and selects the first, so that > works at once.
void TReportClass::refillParameters(int last)
{
    QScopedValueRollback<bool> filling(m_filling, true);
    m_parameters->clear();
    for (int i = 0; i <= last; ++i)
        m_parameters->addItem(m_parameterTable[size_t(i)]);
    m_parameters->setCurrentRow(0);
}

// ---------------------------------------------------------------------------------------------- levels

void TReportClass::levelsClickCheck(int item)
{
    // The levels themselves are read when the report is made; only the note changes the columns.
    if (item != noteItem())
        return;
    // The set of parameters changes, so every chosen column and title is discarded. With the note
    // checked, code, name and note are offered; unchecked, only code and name.
    resetReportColumns();
    refillParameters(buildParameterTable());
}

// ---------------------------------------------------------------------------------------------- columns

int TReportClass::parameterPosition(const QString &text) const
{
    for (size_t i = 0; i < m_parameterTable.size(); ++i)
        if (m_parameterTable[i] == text)
            return int(i);
    return -1;
}

void TReportClass::appendColumn(const QString &parameter)
{
    // The three lists grow together, so the new column has the same row in each; its title starts
    // as the parameter name.
    m_reportParameters->addItem(parameter);
    m_columnsName->addItem(parameter);
    m_columnsWidth->addItem(addDefaultColumnWidth(parameterPosition(parameter)));
}

void TReportClass::setColumnButtons(bool enabled)
{
    m_left->setEnabled(enabled);
    m_up->setEnabled(enabled);
    m_down->setEnabled(enabled);
    // The build button goes with the column buttons, because a report needs at least one column.
    m_formButton->setEnabled(enabled);
}

void TReportClass::selectColumn(int row)
{
    // Each list emits currentRowChanged here; under m_filling this does not call the click
    // handlers, which would select all three again.
    QScopedValueRollback<bool> filling(m_filling, true);
    for (QListWidget *list : {m_reportParameters, m_columnsName, m_columnsWidth})
        list->setCurrentRow(row);
}

void TReportClass::loadEditors(int row)
{
    if (row < 0 || row >= m_columnsName->count())
        return;
    selectColumn(row);
    // Width text that is not a number gives 0, which the spin box raises to its minimum of 4.
    m_widthEditor->setValue(m_columnsWidth->item(row)->text().toInt());
    m_titleEditor->setText(m_columnsName->item(row)->text());
}

void TReportClass::bRightClick()
{
    {
        // Under m_filling, row changes in either list do not reach the handlers; the editors are
        // loaded once below.
        QScopedValueRollback<bool> filling(m_filling, true);
        const int row = m_parameters->currentRow();
        if (row >= 0) {
            appendColumn(m_parameters->item(row)->text());
            delete m_parameters->takeItem(row);
        }
        m_parameters->setFocus();
        m_parameters->setCurrentRow(0);
    }
    // With nothing selected and no column chosen yet, there is nothing to select or enable.
    if (m_reportParameters->count() == 0)
        return;
    selectColumn(0);
    reportParametersClick();
    setColumnButtons(true);
    // Once every parameter is chosen, the add buttons are disabled; bLeftClick enables them again.
    if (m_parameters->count() == 0) {
        m_right->setEnabled(false);
        m_rightAll->setEnabled(false);
    }
}

void TReportClass::bRightAllClick()
{
    // Goes on when either list has rows; if nothing is left to add, it only selects the first
    // column again.
    if (m_parameters->count() == 0 && m_reportParameters->count() == 0)
        return;
    setColumnButtons(true);
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        // The parameters keep their table order and are appended after the columns already chosen.
        for (int i = 0; i < m_parameters->count(); ++i)
            appendColumn(m_parameters->item(i)->text());
        m_parameters->clear();
        m_reportParameters->setFocus();
    }
    selectColumn(0);
    reportParametersClick();
    m_right->setEnabled(false);
    m_rightAll->setEnabled(false);
}

void TReportClass::bLeftClick()
{
    if (!m_right->isEnabled()) {
        m_right->setEnabled(true);
        m_rightAll->setEnabled(true);
    }
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        // The parameter goes back to the end of the list on offer, not to its table position. Its
        // row is removed from all three parallel lists, with its title and width.
        const int row = m_reportParameters->currentRow();
        if (row >= 0) {
            m_parameters->addItem(m_reportParameters->item(row)->text());
            delete m_columnsName->takeItem(row);
            delete m_columnsWidth->takeItem(row);
            delete m_reportParameters->takeItem(row);
        }
    }
    if (m_reportParameters->count() > 0) {
        m_reportParameters->setFocus();
        selectColumn(0);
        reportParametersClick();
        return;
    }
    // With no columns left, the dialog goes back to its empty state: the column buttons are off
    // and the editors return to their defaults.
    setColumnButtons(false);
    m_parameters->setFocus();
    {
        QScopedValueRollback<bool> filling(m_filling, true);
        m_parameters->setCurrentRow(0);
    }
    m_widthEditor->setValue(kDefaultWidth);
    m_titleEditor->clear();
}

// Applies the same take-and-insert to all three lists, and `to` is an index in the list after the
// take. Example: from 0 to 2 in three rows takes the first row, leaving two, then inserts it at 2,
// the end.
void TReportClass::moveColumn(int from, int to)
{
    QScopedValueRollback<bool> filling(m_filling, true);
    for (QListWidget *list : {m_reportParameters, m_columnsName, m_columnsWidth})
        list->insertItem(to, list->takeItem(from));
}

void TReportClass::bUpClick()
{
    const int count = m_reportParameters->count();
    const int row = m_reportParameters->currentRow();
    if (count == 0 || row < 0)
        return;
    // Up from the top wraps round to the end.
    moveColumn(row, row == 0 ? count - 1 : row - 1);
    // After a wrap, row - 1 is -1, so row 0 is selected, which now holds the column that was
    // second. Otherwise the selection follows the moved column.
    selectColumn(std::max(0, row - 1));
    reportParametersClick();
}

void TReportClass::bDownClick()
{
    const int count = m_reportParameters->count();
    const int row = m_reportParameters->currentRow();
    if (count == 0 || row < 0)
        return;
    if (row == count - 1) {
        // Down from the end wraps round to the top; the last position stays selected.
        moveColumn(row, 0);
        selectColumn(row);
    } else {
        moveColumn(row, row + 1);
        selectColumn(row + 1);
    }
    reportParametersClick();
}

// Up and down work only from the chosen-parameters list; a click in the name or width list
// disables them.
void TReportClass::reportParametersClick()
{
    m_up->setEnabled(true);
    m_down->setEnabled(true);
    loadEditors(m_reportParameters->currentRow());
}

void TReportClass::columnsNameClick()
{
    m_up->setEnabled(false);
    m_down->setEnabled(false);
    loadEditors(m_columnsName->currentRow());
}

void TReportClass::columnsWidthClick()
{
    m_up->setEnabled(false);
    m_down->setEnabled(false);
    loadEditors(m_columnsWidth->currentRow());
}

// Writes the editors into the current row of the name and width lists; selectColumn keeps that row
// the same as the parameter list's. The title can be anything, and the parameter behind the column
// stays as it was.
void TReportClass::frComboEdit1ButtonClick()
{
    const int row = m_columnsName->currentRow();
    if (row < 0 || row >= m_columnsWidth->count())
        return;
    m_columnsName->item(row)->setText(m_titleEditor->text());
    m_columnsWidth->item(row)->setText(QString::number(m_widthEditor->value()));
}

bool TReportClass::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_titleEditor || watched == m_widthEditor) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // interpretText moves a width still being typed into value() before it is applied.
            // Returning true stops the key here, so Enter goes no further to the dialog.
            m_widthEditor->interpretText();
            frComboEdit1ButtonClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TReportClass::formButtonClick()
{
    // Nothing happens without a column. generate may be unset, and only a true result accepts and
    // closes the dialog, so a failed report leaves the choices in place.
    if (m_reportParameters->count() == 0)
        return;
    if (generate && generate(settings()))
        accept();
}

} // namespace vorn

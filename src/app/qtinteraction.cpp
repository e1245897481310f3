/*
 * Carries out the program's `Interaction` requests with Qt dialogs, each parented on `m_parent`.
 * Message boxes bear the product title and Russian button texts, and their results map onto
 * `Answer` or `bool`. Text and choice prompts return nothing on cancel, and a choice is returned
 * as an index into the items given. File dialogs return an empty string on cancel. They use a type
 * provider that gives folders and drives Russian names, and their columns and side panel are
 * widened to fit their contents.
 */
#include "app/qtinteraction.h"

#include "app/splash.h"
#include "search/ui/tsearch.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>

namespace vorn {

namespace {
// Every message carries the program's title, the start-up ones included, whatever classifier is open.
QString appTitle()
{
    // The constant defined with the splash screen, decoded from UTF-8.
    return QString::fromUtf8(kProductTitle);
}

// Buttons in Russian whatever translations are installed.
void russianButtons(QMessageBox &box)
{
    // A box has only the buttons it was made with; `button` returns null for the others, and these
    // are skipped.
    if (auto *b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("&Да"));
    if (auto *b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("&Нет"));
    if (auto *b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Отмена"));
    if (auto *b = box.button(QMessageBox::Ok))
        b->setText(QStringLiteral("OK"));
}
} // namespace

void QtInteraction::information(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, appTitle(), text, QMessageBox::Ok, m_parent);
    russianButtons(box);
    box.exec();
}

void QtInteraction::error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, appTitle(), text, QMessageBox::Ok, m_parent);
    russianButtons(box);
    box.exec();
}

Interaction::Answer QtInteraction::askYesNoCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, appTitle(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    // Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    russianButtons(box);
    // Anything but Yes or No counts as Cancel, including Escape or closing the box.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool QtInteraction::askYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, appTitle(), text, QMessageBox::Yes | QMessageBox::No, m_parent);
    russianButtons(box);
    // Closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

void QtInteraction::beep()
{
    QApplication::beep();
}

std::optional<QString> QtInteraction::askText(const QString &title, const QString &prompt,
                                              const QString &initial)
{
    bool ok = false;
    // `ok` is false only when the user cancels, so an accepted empty line comes back as an empty
    // string rather than as nothing.
    const QString text = QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<int> QtInteraction::askChoice(const QString &title, const QString &prompt,
                                            const QStringList &items)
{
    QInputDialog dialog(m_parent);
    dialog.setObjectName(QStringLiteral("TChoice"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    dialog.setOkButtonText(QStringLiteral("ОК"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    // The prompt's last line serves as the combo box's accessible name; if no combo box is found,
    // none is set.
    if (auto *combo = dialog.findChild<QComboBox *>())
        combo->setAccessibleName(prompt.section(u'\n', -1));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The index is found by text, so with duplicate items the first match is returned. A text that
    // is not among the items gives nothing.
    const int index = int(items.indexOf(dialog.textValue()));
    return index < 0 ? std::nullopt : std::optional<int>(index);
}

std::optional<QString> QtInteraction::askSearchText(const QString &caption, const QString &label)
{
    return TSearch::ask(m_parent, caption, label);
}

namespace {
// Qt's translation names no folder or drive: they are named here; a file keeps its type's name in the
// desktop's language.
class RussianFileTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        // Files keep the base type text. Drive roots and folders get the Russian words, and
        // anything else falls back to the base provider.
        if (info.isFile())
            return QFileIconProvider::type(info);
        if (info.isRoot())
            return QStringLiteral("Диск");
        if (info.isDir())
            return QStringLiteral("Папка");
        return QFileIconProvider::type(info);
    }
};

// Qt's file dialog sizes its columns for English sample texts and its side panel for one place: each
// column takes the width its title and texts need, and the side panel that of its widest place, in the
// dialog's font.
QString chooseFile(QWidget *parent, QFileDialog::AcceptMode mode, const QString &title, const QString &folder,
                   const QString &filter)
{
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(mode);
    // A save allows a name that does not exist yet; an open accepts only an existing file.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    RussianFileTypes types;
    dialog.setIconProvider(&types);
    // Every header view in the dialog sizes each column to its title and its contents.
    for (QHeaderView *header : dialog.findChildren<QHeaderView *>())
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
    for (QSplitter *splitter : dialog.findChildren<QSplitter *>()) {
        // The first widget of each splitter is taken as the side panel. When it is an item view,
        // its minimum width becomes the width of its widest entry plus the frame on both sides.
        if (auto *places = qobject_cast<QAbstractItemView *>(splitter->widget(0)))
            places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth());
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // Yields an empty string when nothing is selected.
    return dialog.selectedFiles().value(0);
}
} // namespace

QString QtInteraction::saveFileName(const QString &title, const QString &folder, const QString &filter)
{
    return chooseFile(m_parent, QFileDialog::AcceptSave, title, folder, filter);
}

QString QtInteraction::openFileName(const QString &title, const QString &folder, const QString &filter)
{
    return chooseFile(m_parent, QFileDialog::AcceptOpen, title, folder, filter);
}

} // namespace vorn

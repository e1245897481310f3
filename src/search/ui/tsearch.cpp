/*
 * A small fixed-size modal window with a label, an edit box, "Найти" and "Отмена". ask builds one
 * on the stack, runs it, and returns the typed text when the window is accepted, or nothing when
 * it is cancelled. The edit box is cleared and focused every time the window is shown.
 */
#include "search/ui/tsearch.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vorn {

TSearch::TSearch(const QString &caption, const QString &label, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TSearch"));
    setWindowTitle(caption);
    // A fixed-size dialog with a title and a close button only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The background of tool-tips, as the window has always looked.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    setAutoFillBackground(true);

    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setAccessibleName(label);
    m_label->setBuddy(m_edit);
    m_find = new QPushButton(QStringLiteral("Найти"), this);
    m_find->setObjectName(QStringLiteral("BitBtn1"));
    // As the default button, "Найти" is pressed by Enter in the edit box.
    m_find->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("BitBtn2"));
    connect(m_find, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(m_label);
    row->addWidget(m_edit, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_find);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The size is fixed in pixels, so the layout has to fit inside it.
    setFixedSize(297, 98);
}

QString TSearch::text() const
{
    return m_edit->text();
}

void TSearch::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Cleared on each show, so a reused window never offers the previous text.
    m_edit->clear();
    m_edit->setFocus();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

std::optional<QString> TSearch::ask(QWidget *parent, const QString &caption, const QString &label)
{
    TSearch dialog(caption, label, parent);
    // Rejected covers "Отмена", Esc and the close button. An accepted window may still return an
    // empty string.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.text();
}

} // namespace vorn

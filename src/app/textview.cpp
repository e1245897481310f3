/*
 * A separate on-top tool window showing read-only plain text. `showText` sets the caption and the
 * text, raises the `shown` flag and shows the window. Closing it only hides it: it lowers `shown`
 * and calls `onClosed`, so the same window and its text remain for the next `showText`.
 */
#include "app/textview.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace vorn {

TextView::TextView(const QString &objectName, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_memo(new QPlainTextEdit(this))
{
    setObjectName(objectName);
    resize(500, 150);
    m_memo->setObjectName(QStringLiteral("MemoView"));
    m_memo->setReadOnly(true);
    // The vertical scroll bar stays visible even for short texts.
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setAccessibleName(QStringLiteral("Текст"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_memo);
}

void TextView::showText(const QString &caption, const QString &text)
{
    setWindowTitle(caption);
    m_memo->setPlainText(text);
    shown = true;
    show();
}

QString TextView::text() const
{
    return m_memo->toPlainText();
}

void TextView::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the widget alive. It is only hidden, with its text kept, and
    // `onClosed` is called only if it has been set.
    event->ignore();
    hide();
    shown = false;
    if (onClosed)
        onClosed();
}

} // namespace vorn

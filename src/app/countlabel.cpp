/*
 * Sizes a count label so that it never gets narrower than its widest caption plus a seven-digit
 * count in the current font, and sets a label's text together with its accessible name. `sizeHint`
 * takes the largest of QLabel's own hint, the design width and `neededWidth`. `minimumSizeHint`
 * reuses that width, so a layout cannot squeeze the label.
 */
#include "app/countlabel.h"

#include <QAccessible>

#include <algorithm>

namespace vorn {

CountLabel::CountLabel(const QStringList &captions, int designWidth, QWidget *parent)
    : QLabel(parent), m_captions(captions), m_designWidth(designWidth)
{
}

int CountLabel::widestCount(const QFontMetrics &metrics)
{
    // Digits need not all be as wide as each other, and a digit's width need not be whole pixels.
    int widest = 0;
    // Each digit is measured as a run of kDigits copies, "0000000" through "9999999", and the
    // widest run wins.
    for (char c = '0'; c <= '9'; ++c)
        widest = std::max(widest, metrics.horizontalAdvance(QString(kDigits, QLatin1Char(c))));
    return widest;
}

int CountLabel::neededWidth() const
{
    const QFontMetrics metrics = fontMetrics();
    int caption = 0;
    for (const QString &text : m_captions)
        caption = std::max(caption, metrics.horizontalAdvance(text));
    const QMargins margins = contentsMargins();
    // Margins, indent (a negative indent counts as zero) and one average character of slack are
    // added to the widest caption and count.
    return caption + widestCount(metrics) + margins.left() + margins.right() + 2 * margin() +
           std::max(indent(), 0) + metrics.averageCharWidth();
}

QSize CountLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    return {std::max({hint.width(), m_designWidth, neededWidth()}), hint.height()};
}

QSize CountLabel::minimumSizeHint() const
{
    return {sizeHint().width(), QLabel::minimumSizeHint().height()};
}

void setSpokenText(QLabel *label, const QString &text, const QString &spoken)
{
    label->setText(text);
    const QString name = spoken.isEmpty() ? text : spoken;
    // The name is set, and NameChanged sent, only when it differs, so an unchanged count is not
    // announced again.
    if (label->accessibleName() == name)
        return;
    label->setAccessibleName(name);
    QAccessibleEvent changed(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

} // namespace vorn

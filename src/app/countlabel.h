#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace vorn {

// A label that shows a count after a caption. It is as wide as its design width, or as the widest caption
// with a count of seven digits needs in its current font, or as its text needs, whichever is most, and
// the layout may not make it narrower: no count is ever cut, at any font size, and the label does not
// jump as the count grows.
class CountLabel : public QLabel
{
    Q_OBJECT
public:
    static constexpr int kDigits = 7;

    CountLabel(const QStringList &captions, int designWidth, QWidget *parent = nullptr);
    // The width of the widest count of kDigits digits in the font.
    static int widestCount(const QFontMetrics &metrics);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    int neededWidth() const;

    QStringList m_captions;
    int m_designWidth;
};

// Shows `text` in a label whose text changes (a count, the wait text) and gives a screen reader the same
// text, or `spoken` when the label's caption stands beside it, as the label's name, which announces every
// change. What the label stands for goes in its accessible description, set once.
void setSpokenText(QLabel *label, const QString &text, const QString &spoken = QString());

} // namespace vorn

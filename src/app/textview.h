#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace vorn {

// A small read-only text window that stays on top (the hierarchy row and the note windows). Closing it
// only hides it.
class TextView : public QWidget
{
    Q_OBJECT
public:
    TextView(const QString &objectName, QWidget *parent = nullptr);

    void showText(const QString &caption, const QString &text);
    QString text() const;
    QPlainTextEdit *memo() const { return m_memo; }
    bool shown = false; // the view's flag: set by the panel that shows it, cleared when closed
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPlainTextEdit *m_memo;
};

} // namespace vorn

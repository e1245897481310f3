#pragma once

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vorn {

// The small input window of the code and name searches: a label, an edit box, "Найти" and "Отмена".
// The caller gives the caption and the label; the edit box starts empty each time.
class TSearch : public QDialog
{
    Q_OBJECT
public:
    TSearch(const QString &caption, const QString &label, QWidget *parent = nullptr);

    QString text() const;

    // Shows the window modally; the text typed, or nothing when cancelled.
    [[nodiscard]] static std::optional<QString> ask(QWidget *parent, const QString &caption,
                                                    const QString &label);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_label;
    QLineEdit *m_edit;
    QPushButton *m_find;
    QPushButton *m_cancel;
};

} // namespace vorn

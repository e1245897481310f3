/*
 * Declares the Qt dialogs behind `Interaction`. Every dialog is parented on the widget in
 * `m_parent`, which may be null, and `setParent` can change it after construction.
 */
#pragma once

#include "data/interaction.h"

class QWidget;

namespace vorn {

// The program's dialogs: message boxes with the system's Russian texts, the input line, file dialogs.
class QtInteraction : public Interaction
{
public:
    // A null parent makes each dialog a top-level window.
    explicit QtInteraction(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void information(const QString &text) override;
    void error(const QString &text) override;
    Answer askYesNoCancel(const QString &text) override;
    bool askYesNo(const QString &text) override;
    void beep() override;
    std::optional<QString> askText(const QString &title, const QString &prompt,
                                   const QString &initial) override;
    std::optional<int> askChoice(const QString &title, const QString &prompt,
                                 const QStringList &items) override;
    std::optional<QString> askSearchText(const QString &caption, const QString &label) override;
    QString saveFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;

private:
    // Only used as the parent of dialogs; nothing in this class deletes it.
    QWidget *m_parent;
};

} // namespace vorn

#pragma once

#include "data/interaction.h"

#include <QQueue>
#include <QStringList>

#include <functional>

namespace vorn::test {

// Answers from a script and records every text shown, in order: "info: <text>", "error: <text>",
// "ask: <text>", "beep", "input: <prompt>", "choose: <prompt> [items]", "save: <title>",
// "open: <title>".
class ScriptedInteraction : public Interaction
{
public:
    QStringList shown;
    QQueue<Answer> answers;               // for askYesNoCancel; Cancel when empty
    QQueue<bool> yesNo;                   // for askYesNo; false when empty
    QQueue<std::optional<QString>> texts; // for askText; cancelled when empty
    QQueue<QString> fileNames;            // for the file dialogs; cancelled when empty
    QQueue<std::optional<int>> choices;   // for askChoice; cancelled when empty
    QStringList folders;                  // the folder each file dialog started in
    // Called with each entry while it is on screen, before the program goes on: a test reads there what
    // the user sees behind the message.
    std::function<void(const QString &entry)> onShown;

    void information(const QString &text) override { record(QStringLiteral("info: ") + text); }
    void error(const QString &text) override { record(QStringLiteral("error: ") + text); }
    Answer askYesNoCancel(const QString &text) override;
    bool askYesNo(const QString &text) override;
    void beep() override { record(QStringLiteral("beep")); }
    std::optional<QString> askText(const QString &title, const QString &prompt,
                                   const QString &initial) override;
    std::optional<int> askChoice(const QString &title, const QString &prompt,
                                 const QStringList &items) override;
    QString saveFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;

    // The texts shown since the last call, and forget them.
    QStringList take();

private:
    void record(const QString &entry);
};

} // namespace vorn::test

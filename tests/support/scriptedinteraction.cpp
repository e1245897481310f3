/*
 * Answers each dialog from its queue. Every call first records a tagged entry through record,
 * which also fires onShown, and then dequeues the next scripted answer. When a queue is empty, the
 * call falls back to Cancel, false, or a cancelled result.
 */
#include "scriptedinteraction.h"

namespace vorn::test {

Interaction::Answer ScriptedInteraction::askYesNoCancel(const QString &text)
{
    record(QStringLiteral("ask: ") + text);
    return answers.isEmpty() ? Answer::Cancel : answers.dequeue();
}

bool ScriptedInteraction::askYesNo(const QString &text)
{
    record(QStringLiteral("ask: ") + text);
    return yesNo.isEmpty() ? false : yesNo.dequeue();
}

std::optional<QString> ScriptedInteraction::askText(const QString &, const QString &prompt, const QString &)
{
    record(QStringLiteral("input: ") + prompt);
    return texts.isEmpty() ? std::nullopt : texts.dequeue();
}

std::optional<int> ScriptedInteraction::askChoice(const QString &, const QString &prompt,
                                                  const QStringList &items)
{
    record(QStringLiteral("choose: ") + prompt + QStringLiteral(" [") + items.join(QStringLiteral("|")) +
           u']');
    return choices.isEmpty() ? std::nullopt : choices.dequeue();
}

// Save and open dialogs share one fileNames queue, so a test queues names in the order the dialogs
// appear. The start folder is noted before the entry is recorded.
QString ScriptedInteraction::saveFileName(const QString &title, const QString &folder, const QString &)
{
    folders << folder;
    record(QStringLiteral("save: ") + title);
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedInteraction::openFileName(const QString &title, const QString &folder, const QString &)
{
    folders << folder;
    record(QStringLiteral("open: ") + title);
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

void ScriptedInteraction::record(const QString &entry)
{
    shown << entry;
    if (onShown)
        onShown(entry);
}

// Copies the entries and then clears them, so each call returns only what was shown since the
// previous call.
QStringList ScriptedInteraction::take()
{
    QStringList result = shown;
    shown.clear();
    return result;
}

} // namespace vorn::test

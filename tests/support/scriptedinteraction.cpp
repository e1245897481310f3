#include "scriptedinteraction.h"

namespace vorn::test {

Interaction::Answer ScriptedInteraction::askYesNoCancel(const QString &text)
{
    shown << QStringLiteral("ask: ") + text;
    return answers.isEmpty() ? Answer::Cancel : answers.dequeue();
}

bool ScriptedInteraction::askYesNo(const QString &text)
{
    shown << QStringLiteral("ask: ") + text;
    return yesNo.isEmpty() ? false : yesNo.dequeue();
}

std::optional<QString> ScriptedInteraction::askText(const QString &, const QString &prompt, const QString &)
{
    shown << QStringLiteral("input: ") + prompt;
    return texts.isEmpty() ? std::nullopt : texts.dequeue();
}

QString ScriptedInteraction::saveFileName(const QString &title, const QString &, const QString &)
{
    shown << QStringLiteral("save: ") + title;
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QString ScriptedInteraction::openFileName(const QString &title, const QString &, const QString &)
{
    shown << QStringLiteral("open: ") + title;
    return fileNames.isEmpty() ? QString() : fileNames.dequeue();
}

QStringList ScriptedInteraction::take()
{
    QStringList result = shown;
    shown.clear();
    return result;
}

} // namespace vorn::test

#pragma once

#include "data/interaction.h"

namespace vorn::bench {

class SilentInteraction : public Interaction
{
public:
    // What every text question is answered with; nothing (cancelled) by default.
    std::optional<QString> text;
    // Error boxes shown, for a benchmark that must not time a path that failed.
    int errors = 0;

    void information(const QString &) override {}
    void error(const QString &) override { ++errors; }
    Answer askYesNoCancel(const QString &) override { return Answer::Cancel; }
    bool askYesNo(const QString &) override { return false; }
    void beep() override {}
    std::optional<QString> askText(const QString &, const QString &, const QString &) override
    {
        return text;
    }
    std::optional<int> askChoice(const QString &, const QString &, const QStringList &) override
    {
        return std::nullopt;
    }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
};

} // namespace vorn::bench

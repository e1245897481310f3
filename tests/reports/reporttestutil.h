#pragma once

#include "data/interaction.h"
#include "data/settingsstore.h"
#include "fixture.h"
#include "scriptedinteraction.h"
#include "workspace/workspace.h"

#include <memory>

namespace vorn::test {

// A workspace without a window on a fixture classifier: the classifier open, the top level as the
// working list, the work folder of the environment.
struct CoreWorkspace
{
    explicit CoreWorkspace(Environment &env)
        : store(SettingsStore::fromEnvironment()), ws(ui, store, env.configDir())
    {
        ws.config.upgradeFolder = env.workDir() + QLatin1Char('/');
        ws.classifierDb.open(env.classifierFile(), Database::Mode::ReadOnly);
        ws.classifier = std::make_unique<Classifier>(ws.classifierDb, env.classifierKey);
        ws.maxLevel = ws.classifier->readMaxLevel();
        ws.list.replaceRows(ws.classifier->topLevel());
        ws.feedback = &feedback;
    }

    // Replaces the working list with the rows of these codes, marking `marked`, as a command would.
    void setList(const QStringList &codes, const QStringList &marked = {})
    {
        CodeSet all;
        for (const QString &c : codes)
            all.append(c);
        ws.list.replaceRows(ws.classifier->rowsOf({}, all));
        for (int r = 0; r < ws.list.count(); ++r)
            ws.list.setMarked(r, marked.contains(ws.list.codeAt(r)));
        ws.list.captureCodeSets();
    }

    // Records what long operations show.
    struct RecordingFeedback : Feedback
    {
        int busy = 0;
        QString text;
        QList<int> progress;
        void pushBusyCursor() override { ++busy; }
        void popBusyCursor() override { --busy; }
        QString waitText() const override { return text; }
        void setWaitText(const QString &t) override { text = t; }
        void setProgress(int percent) override { progress << percent; }
    };

    ScriptedInteraction ui;
    SettingsStore store;
    RecordingFeedback feedback;
    Workspace ws;
};

} // namespace vorn::test

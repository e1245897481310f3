#pragma once

#include "data/errorlog.h"
#include "fixture.h"
#include "scriptedinteraction.h"
#include "workspace/workspace.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vorn::test {

// Counts the wait cursor, so that a test sees it given back on every path.
struct CountingFeedback : Feedback
{
    int depth = 0;
    int pushes = 0;
    QString text;
    void pushBusyCursor() override
    {
        ++depth;
        ++pushes;
    }
    void popBusyCursor() override { --depth; }
    QString waitText() const override { return text; }
    void setWaitText(const QString &t) override { text = t; }
    void setProgress(int) override {}
};

// A workspace without a window: a classifier of `rows` under `key`, the top level as the working list,
// a scripted user and a counting wait cursor.
struct SearchWorkspace
{
    explicit SearchWorkspace(const QStringList &rows, const QString &key = QStringLiteral("REVO_VI"))
        : store(dir.filePath(QStringLiteral("system.ini")), dir.filePath(QStringLiteral("user.ini"))),
          ws(ui, store, dir.path())
    {
        const QString path = dir.filePath(QStringLiteral("classifier.sqlite"));
        createClassifier(path, key, rows);
        ErrorLog::setFile(errorLog());
        ws.classifierDb.open(path, Database::Mode::ReadOnly);
        ws.classifier = std::make_unique<Classifier>(ws.classifierDb, key);
        ws.config.classifierTable = key;
        ws.config.classifierIndex = findClassifier(key);
        ws.maxLevel = ws.classifier->readMaxLevel();
        ws.list.replaceRows(ws.classifier->topLevel());
        ws.feedback = &feedback;
    }

    QString errorLog() const { return dir.filePath(QStringLiteral("Error.log")); }
    QStringList codes() const
    {
        QStringList result;
        for (int r = 0; r < ws.list.count(); ++r)
            result << ws.list.codeAt(r);
        return result;
    }
    // Makes `code` the current row.
    void moveTo(const QString &code)
    {
        const int row = codes().indexOf(code);
        QVERIFY2(row >= 0, qPrintable(code));
        ws.list.setCurrentRow(row);
    }
    // The list of the children of `code`, as going down a level leaves it.
    void showChildren(const QString &code) { ws.list.replaceRows(ws.classifier->children(code)); }

    QTemporaryDir dir;
    ScriptedInteraction ui;
    SettingsStore store;
    Workspace ws;
    CountingFeedback feedback;
};

} // namespace vorn::test

#pragma once

#include "app/codegrid.h"
#include "app/mainwindow.h"
#include "fixture.h"
#include "scriptedinteraction.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace vorn::test {

// The real main window on a fixture classifier, started as the program starts it (without the splash),
// with a scripted user.
struct MainWindowHarness
{
    explicit MainWindowHarness(Environment &env) : env(env) {}

    // Builds and starts the window; false when start-up ended the program.
    bool start()
    {
        store = std::make_unique<SettingsStore>(SettingsStore::fromEnvironment());
        form = std::make_unique<TVornForm>(ui, *store, env.configDir());
        if (!form->formCreate({false}))
            return false;
        form->show();
        form->activateWindow();
        form->formActivate();
        form->grid()->setFocus();
        return true;
    }
    // Closes the window answering the exit question with `answer`; true when it closed.
    bool close(Interaction::Answer answer)
    {
        ui.answers.enqueue(answer);
        const bool closed = form->close();
        if (closed)
            form.reset();
        return closed;
    }

    CodeGrid *grid() const { return form->grid(); }
    WorkingList &list() const { return form->workspace().list; }
    QStringList codes() const
    {
        QStringList result;
        for (int r = 0; r < list().count(); ++r)
            result << list().codeAt(r);
        return result;
    }
    QStringList markedCodes() const
    {
        QStringList result;
        for (int r = 0; r < list().count(); ++r)
            if (list().isMarked(r))
                result << list().codeAt(r);
        return result;
    }
    QString status(int panel) const
    {
        return form->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(panel))->text();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(grid(), Qt::Key(key), modifiers);
    }
    // Moves the grid's current row to the row of `code` as a click would.
    void clickCode(const QString &code, Qt::MouseButton button = Qt::LeftButton,
                   Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const int row = codes().indexOf(code);
        QVERIFY2(row >= 0, qPrintable(code));
        const QRect rect = grid()->visualRect(grid()->model()->index(row, 0));
        QTest::mouseClick(grid()->viewport(), button, modifiers, rect.center());
    }
    void doubleClickCode(const QString &code)
    {
        const int row = codes().indexOf(code);
        QVERIFY2(row >= 0, qPrintable(code));
        const QRect rect = grid()->visualRect(grid()->model()->index(row, 0));
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    Environment &env;
    ScriptedInteraction ui;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<TVornForm> form;
};

} // namespace vorn::test

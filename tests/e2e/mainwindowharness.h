#pragma once

#include "app/codegrid.h"
#include "app/mainwindow.h"
#include "errorlogwatch.h"
#include "fixture.h"
#include "scriptedinteraction.h"
#include "search/quicksearch.h"
#include "search/ui/quicksearchpanel.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>
#include <source_location>

namespace vorn::test {

// Steps the user takes. Each one fails the test, saying why, when the user could not take it, and returns
// false, so that `QVERIFY(step)` ends the test function there (a QVERIFY inside a helper would only end
// the helper).

namespace detail {
inline QString describe(const QObject *o)
{
    if (!o)
        return QStringLiteral("nothing");
    const QString name = o->objectName();
    return QString::fromLatin1(o->metaObject()->className()) +
           (name.isEmpty() ? QString() : QStringLiteral(" \"") + name + QLatin1Char('"'));
}
inline bool fail(const QString &message, const std::source_location &where)
{
    QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
    return false;
}
inline QString keyName(int key, Qt::KeyboardModifiers modifiers)
{
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key))).toString();
}
// The widget a keyboard types into; fails when there is none.
inline QWidget *focusedWidget(const QString &what, const std::source_location &where)
{
    // A person types after the screen has caught up: a window just shown has become active.
    QCoreApplication::processEvents();
    QWidget *w = QApplication::focusWidget();
    if (!w)
        fail(QStringLiteral("%1: no widget has the keyboard focus (active window: %2)")
                 .arg(what, describe(QApplication::activeWindow())),
             where);
    return w;
}
// The window whose menus, toolbar or shortcuts offer the action: that of its owner, the owner of a menu
// for the menu's items.
inline QWidget *ownerWindow(const QAction *a)
{
    for (QObject *p = a->parent(); p; p = p->parent())
        if (auto *w = qobject_cast<QWidget *>(p); w && !qobject_cast<QMenu *>(w))
            return w->window();
    return nullptr;
}
// Whether `window` takes input while `modal` is open: it is `modal` or one of its windows.
inline bool reachableWith(const QWidget *window, const QWidget *modal)
{
    for (const QWidget *w = window; w; w = w->parentWidget())
        if (w == modal)
            return true;
    return false;
}
} // namespace detail

// Presses and releases `key` on the widget that has the keyboard focus, as a keyboard does.
[[nodiscard]] inline bool sendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                                  std::source_location where = std::source_location::current())
{
    const QString name = detail::keyName(key, modifiers);
    QWidget *w = detail::focusedWidget(QStringLiteral("key ") + name, where);
    if (!w)
        return false;
    QTest::keyClick(w, Qt::Key(key), modifiers);
    return true;
}

// Types `text` key by key, Cyrillic included (QTest's own typing takes ASCII only), into the widget that
// has the keyboard focus.
[[nodiscard]] inline bool sendText(const QString &text,
                                   std::source_location where = std::source_location::current())
{
    for (const QChar c : text) {
        QWidget *w = detail::focusedWidget(QStringLiteral("typing \"") + text + QLatin1Char('"'), where);
        if (!w)
            return false;
        const auto key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, w, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, key, QString(c), Qt::NoModifier);
    }
    return true;
}

// Triggers the action of `window` whose object name is `name`, as a menu item, a toolbar button or a
// shortcut does; fails when the window has no such action (actions of its child windows do not count),
// or when the user could not reach it: disabled, hidden, or the window blocked by another modal window.
[[nodiscard]] inline bool triggerAction(QWidget *window, const QString &name,
                                        std::source_location where = std::source_location::current())
{
    const QString what = QStringLiteral("action \"") + name + QLatin1Char('"');
    if (!window)
        return detail::fail(what + QStringLiteral(": no window"), where);
    QList<QAction *> found;
    for (QAction *a : window->findChildren<QAction *>(name))
        if (detail::ownerWindow(a) == window)
            found << a;
    if (found.isEmpty())
        return detail::fail(what + QStringLiteral(" not found in ") + detail::describe(window), where);
    if (found.size() > 1)
        return detail::fail(what + QStringLiteral(" is not unique in ") + detail::describe(window), where);
    QAction *a = found.first();
    if (!a->isEnabled())
        return detail::fail(what + QStringLiteral(" is disabled"), where);
    if (!a->isVisible())
        return detail::fail(what + QStringLiteral(" is hidden"), where);
    if (QWidget *modal = QApplication::activeModalWidget(); modal && !detail::reachableWith(window, modal))
        return detail::fail(what + QStringLiteral(": ") + detail::describe(window) +
                                QStringLiteral(" is blocked by the modal ") + detail::describe(modal),
                            where);
    a->trigger();
    return true;
}

// Starts a built main window as the program does (without the splash) and waits until it is active;
// false when start-up ended the program.
// `settle`: waits for the background work of the start (the search index) to end.
inline bool startMainWindow(TVornForm &form, const TVornForm::StartOptions &options = {false},
                            bool settle = true)
{
    if (!form.formCreate(options))
        return false;
    form.show();
    form.activateWindow();
    form.formActivate();
    form.grid()->setFocus();
    // Keys go to the focus widget, which only the active window has.
    if (!QTest::qWaitForWindowActive(&form))
        qWarning("the main window did not become active");
    // The search index of a small classifier is built in a moment; the status bar and the progress bar
    // are the test's own once it is there.
    if (settle && form.parts().quickSearch &&
        !QTest::qWaitFor(
            [&form]() {
                return form.parts().quickSearch->search().indexState() != QuickSearch::IndexState::Building;
            },
            10000))
        qWarning("the search index was not built");
    return true;
}

// The real main window on a fixture classifier, started as the program starts it (without the splash),
// with a scripted user.
struct MainWindowHarness
{
    explicit MainWindowHarness(Environment &env) : env(env) {}

    // Builds and starts the window; false when start-up ended the program.
    // `settle`: waits for the background work of the start (the search index) to end.
    bool start(const TVornForm::StartOptions &options = {false}, bool settle = true)
    {
        store = std::make_unique<SettingsStore>(SettingsStore::fromEnvironment());
        form = std::make_unique<TVornForm>(ui, *store, env.configDir());
        return startMainWindow(*form, options, settle);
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
    // The main window's own action or menu with the object name `name`, to read its state; the test
    // fails, naming it, when there is none.
    QAction *action(const QString &name, std::source_location where = std::source_location::current()) const
    {
        for (QAction *a : form->findChildren<QAction *>(name))
            if (detail::ownerWindow(a) == form.get())
                return a;
        detail::fail(QStringLiteral("action \"") + name + QStringLiteral("\" not found in the main window"),
                     where);
        return nullptr;
    }
    QMenu *menu(const QString &name, std::source_location where = std::source_location::current()) const
    {
        QMenu *m = form->menuBar()->findChild<QMenu *>(name, Qt::FindDirectChildrenOnly);
        if (!m)
            detail::fail(QStringLiteral("menu \"") + name + QStringLiteral("\" not found in the menu bar"),
                         where);
        return m;
    }
    // A key to the widget that has the focus (see sendKey); an action of the main window (see
    // triggerAction).
    [[nodiscard]] bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                           std::source_location where = std::source_location::current())
    {
        return sendKey(key, modifiers, where);
    }
    [[nodiscard]] bool trigger(const QString &name,
                               std::source_location where = std::source_location::current())
    {
        return triggerAction(form.get(), name, where);
    }
    // Error log entries this test provokes: a message containing `text`, or matching `pattern`. The other
    // entries fail the test in its cleanup (VORN_VERIFY_ERROR_LOG).
    void expectLog(const QString &text) { ErrorLogWatch::expect(text); }
    void expectLog(const QRegularExpression &pattern) { ErrorLogWatch::expect(pattern); }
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

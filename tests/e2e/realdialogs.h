#pragma once

#include "app/mainwindow.h"
#include "app/qtinteraction.h"
#include "fixture.h"
#include "mainwindowharness.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace vorn::test {

// The real main window with the program's own dialogs and message boxes (no scripted user), for tests
// of what those dialogs show.
struct RealDialogsWindow
{
    // Builds and starts the window as main() does; false when start-up ended the program.
    bool start(Environment &env)
    {
        store = std::make_unique<SettingsStore>(SettingsStore::fromEnvironment());
        form = std::make_unique<TVornForm>(ui, *store, env.configDir());
        ui.setParent(form.get());
        return startMainWindow(*form);
    }
    [[nodiscard]] bool trigger(const QString &name,
                               std::source_location where = std::source_location::current())
    {
        return triggerAction(form.get(), name, where);
    }

    QtInteraction ui;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<TVornForm> form;
};

// Calls `handle` with the next modal window that opens, other than `current`, while it is open; the
// handler answers it with keys (which may open the next one) or leaves it for a later handler. The
// watch ends with `owner`.
inline void onNextModal(QObject *owner, std::function<void(QWidget *)> handle, QWidget *current = nullptr)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(10);
    QPointer<QWidget> skip = current;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, skip, handle = std::move(handle)]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == skip || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        const std::function<void(QWidget *)> h = handle; // the handler may outlive its timer
        h(modal);
    });
    timer->start();
}

// Closes the modal windows open now or opened later with Esc, as a user leaving them would, until
// `owner` goes.
inline void escapeModals(QObject *owner)
{
    onNextModal(owner, [owner](QWidget *modal) {
        escapeModals(owner);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal, Qt::Key_Escape);
    });
}

} // namespace vorn::test

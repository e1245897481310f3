#include "app/application.h"
#include "app/commandline.h"
#include "app/instancechannel.h"
#include "app/mainwindow.h"
#include "app/qtinteraction.h"

#include <QTimer>

#include <optional>

int main(int argc, char *argv[])
{
    // Answered before the application object, which needs a display.
    if (const std::optional<int> status = vorn::runCommandLine(argc, argv))
        return *status;
    vorn::VornApplication app(argc, argv);
    vorn::SettingsStore store = vorn::SettingsStore::fromEnvironment();
    // Qt has taken its own options out of the arguments.
    const vorn::StartArguments start = vorn::readStartArguments(app.arguments().mid(1), store);
    if (start.exitStatus)
        return *start.exitStatus;
    // A program already running for this user and these settings takes the requests over.
    vorn::InstanceChannel channel(vorn::InstanceChannel::socketName(store.userFile()));
    const vorn::Result<vorn::InstanceChannel::Start> started = channel.start(start.requests);
    if (started.ok() && started.value() == vorn::InstanceChannel::Start::HandedOver)
        return 0;

    vorn::QtInteraction ui;
    vorn::TVornForm form(ui, store, vorn::Configuration::defaultWorkStateFolder());
    ui.setParent(&form);
    QObject::connect(&channel, &vorn::InstanceChannel::requested, &form, &vorn::TVornForm::request);
    if (!form.formCreate({true, start.classifier}))
        return 1;
    form.showMaximized();
    form.activateWindow();
    // Without a window manager the window may never be activated; the first activation's set-up (options,
    // names panel) must not wait for it.
    QTimer::singleShot(0, &form, [&form]() {
        if (form.firstActivation())
            form.formActivate();
    });
    if (!started.ok())
        QTimer::singleShot(0, &form, [&ui, reason = started.error()]() {
            ui.error(reason + QStringLiteral("\nПрограмма работает, но следующий её запуск откроет второе "
                                             "окно, и они могут записать списки друг друга."));
        });
    // The classifier was opened at start; the list file comes after start-up.
    for (const vorn::StartRequest &request : start.requests)
        if (request.kind == vorn::StartRequest::Kind::List)
            form.request(request);
    return app.exec();
}

#include "app/application.h"
#include "app/commandline.h"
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
    vorn::QtInteraction ui;
    vorn::SettingsStore store = vorn::SettingsStore::fromEnvironment();
    vorn::TVornForm form(ui, store, vorn::Configuration::defaultWorkStateFolder());
    ui.setParent(&form);
    if (!form.formCreate({}))
        return 1;
    form.showMaximized();
    form.activateWindow();
    // Without a window manager the window may never be activated; the first activation's set-up (options,
    // names panel) must not wait for it.
    QTimer::singleShot(0, &form, [&form]() {
        if (form.firstActivation())
            form.formActivate();
    });
    return app.exec();
}

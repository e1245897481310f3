#include "app/application.h"
#include "app/mainwindow.h"
#include "app/qtinteraction.h"

int main(int argc, char *argv[])
{
    vorn::VornApplication app(argc, argv);
    vorn::QtInteraction ui;
    vorn::SettingsStore store = vorn::SettingsStore::fromEnvironment();
    vorn::TVornForm form(ui, store, vorn::Configuration::defaultWorkStateFolder());
    ui.setParent(&form);
    if (!form.formCreate({}))
        return 1;
    form.showMaximized();
    return app.exec();
}

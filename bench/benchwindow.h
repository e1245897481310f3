#pragma once

#include "app/mainwindow.h"
#include "generator.h"
#include "silentinteraction.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace vorn::bench {

// The real main window on the large classifier, started as the program starts it (first start, no saved
// list, default options: quick names mode), with a user who never answers. Its settings, catalogue and
// work folder lie in a folder of the benchmark named `name`, made anew.
struct BenchWindow
{
    SilentInteraction ui;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<TVornForm> form;

    explicit BenchWindow(const QString &name)
    {
        const QString root = data().folder + u'/' + name;
        const QString config = root + QStringLiteral("/config");
        const QString work = root + QStringLiteral("/work");
        QDir(root).removeRecursively();
        QDir().mkpath(config);
        QDir().mkpath(work);
        const QString catalogue = root + QStringLiteral("/Catalog.sqlite");
        createCatalogue(catalogue);
        const QString settings = root + QStringLiteral("/registry.ini");
        QFile file(settings);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the settings of the benchmark window");
        file.write(
            QStringLiteral(
                "[SOFTWARE\\VORN\\REVO_VI]\nPath=%1\nUpgrade=%2\n[SOFTWARE\\VORN\\REVO_VI\\%3]\nPath=%4\n")
                .arg(catalogue, work, data().table, data().classifierFile)
                .toUtf8());
        file.close();
        store = std::make_unique<SettingsStore>(QString(), settings);
        form = std::make_unique<TVornForm>(ui, *store, config);
        if (!form->formCreate({false}))
            throw std::runtime_error("the benchmark window did not start");
        form->resize(1024, 768);
        form->show();
        form->activateWindow();
        form->formActivate();
        QApplication::processEvents();
    }

    Workspace &ws() const { return form->workspace(); }

    static void createCatalogue(const QString &path)
    {
        QFile::remove(path);
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        const int rc = sqlite3_exec(
            db,
            "CREATE TABLE Catalogue (Keyword TEXT, Name TEXT, Ext TEXT, Path TEXT, CreateDate "
            "TEXT, CreateTime TEXT, Comment TEXT, CodeNum INTEGER, SelCodeNum INTEGER, Type TEXT)",
            nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw std::runtime_error("cannot create the benchmark catalogue");
    }
};

} // namespace vorn::bench

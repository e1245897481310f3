#pragma once

#include "lists/catalogue.h"
#include "lists/servercatalogue.h"
#include "lists/ui/listcatalog.h"
#include "mainwindowharness.h"
#include "pgtestserver.h"

#include <QAction>
#include <QTableView>

#include <memory>

namespace vorn::test {

// The main window with its catalogue window, and rows put into the fixture's catalogue.
struct CatalogHarness : MainWindowHarness
{
    // `onServer`: the product key's Path names a catalogue of its own on the test server instead of the
    // fixture's file.
    explicit CatalogHarness(Environment &env, bool onServer = false) : MainWindowHarness(env)
    {
        if (!onServer)
            return;
        server = std::make_unique<ServerDatabase>();
        QString settings = env.defaultSettings();
        settings.replace("Path=" + env.catalogueFile() + "\n", "Path=" + server->address() + "\n");
        env.writeSettings(settings);
    }
    std::unique_ptr<ServerDatabase> server;

    // A row taken from the catalogue through a connection of its own, as another program would.
    void removeRow(const CatalogueEntry &e) const
    {
        if (server) {
            ServerCatalogue catalogue;
            catalogue.open(server->address());
            catalogue.remove(e.key());
        } else {
            Database db;
            db.open(env.catalogueFile(), Database::Mode::ReadWrite);
            Catalogue(db).remove(e.key());
        }
    }
    // A row put into the catalogue through a connection of its own, as another program would.
    void insertRow(const CatalogueEntry &e) const
    {
        if (server) {
            ServerCatalogue catalogue;
            catalogue.open(server->address());
            catalogue.insert(e);
        } else {
            Database db;
            db.open(env.catalogueFile(), Database::Mode::ReadWrite);
            Catalogue(db).insert(e);
        }
    }

    TListCatalog *catalog() const { return form->findChild<TListCatalog *>(QStringLiteral("TListCatalog")); }
    QAction *catalogAction(const QString &name) const { return catalog()->findChild<QAction *>(name); }
    // An action of the catalogue window, as the user triggers it (see triggerAction).
    [[nodiscard]] bool catalogTrigger(const QString &name,
                                      std::source_location where = std::source_location::current())
    {
        return triggerAction(catalog(), name, where);
    }
    QString catalogStatus(int panel) const
    {
        return catalog()->findChild<QLabel *>(QStringLiteral("StatusPanel%1").arg(panel))->text();
    }
    // The names in the catalogue grid, as shown.
    QStringList catalogNames() const
    {
        QStringList names;
        const QAbstractItemModel *m = catalog()->grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names << m->index(r, 0).data().toString();
        return names;
    }
    QString currentCatalogName() const
    {
        const CatalogueEntry *e = catalog()->currentEntry();
        return e ? e->name : QString();
    }
    [[nodiscard]] bool catalogKey(int key, std::source_location where = std::source_location::current())
    {
        return sendKey(key, Qt::NoModifier, where);
    }
    void selectCatalogRow(int row)
    {
        QTableView *grid = catalog()->grid();
        const QRect rect = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // A row of the fixture's catalogue; `content` (when given) is written as its file.
    CatalogueEntry addRow(const QString &folder, const QString &name, const QString &type = "List",
                          const QByteArray &content = "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\n",
                          bool writeIt = true)
    {
        const QString ext = type == "List" ? "lst" : "rtf";
        CatalogueEntry e{"OKVED", name, ext, folder, "01.02.24", "10:11:12", "комментарий " + name,
                         7,       3,    type};
        insertRow(e);
        if (writeIt)
            writeFile(e.fileName(), content);
        return e;
    }
    // Marks the rows of `marked` and leaves the others unmarked: the working list of both sets.
    void setWorkingList(const QStringList &unmarked, const QStringList &marked)
    {
        CodeSet unselected;
        CodeSet selected;
        for (const QString &c : unmarked)
            unselected.append(c);
        for (const QString &c : marked)
            selected.append(c);
        QVERIFY(form->workspace().rebuildWorkingList(selected, unselected));
    }
};

} // namespace vorn::test

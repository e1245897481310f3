#pragma once

#include "lists/catalogue.h"
#include "platform/result.h"

#include <optional>

namespace vorn {

class Interaction;

// The file commands of the catalogue: copy and move a registered file to another folder and delete it,
// keeping the catalogue in step. Failures are shown through `ui` and leave both the files and the rows
// as consistent as they were: a move deletes its source only after the copy and the row's new folder
// are both in place, and a file is never copied onto itself. On a shared catalogue each command holds
// its files against other users while it changes them and their rows, and commits the rows last: a
// file it made has a row, a file it removed has none, or nothing changed.
class CatalogueFiles
{
public:
    CatalogueFiles(const CatalogueStore &catalogue, Interaction &ui, CatalogueClock clock = systemClock())
        : m_catalogue(catalogue), m_ui(ui), m_clock(std::move(clock))
    {
    }

    // Copies the row's file into `folder` (an older file there is replaced) and registers the copy with
    // the row's comment, counts and type, unless the folder has a row for that file already.
    [[nodiscard]] bool copy(const CatalogueEntry &entry, const QString &folder);
    // Copies the file into `folder`, points the row at it, then deletes the source.
    [[nodiscard]] bool move(const CatalogueEntry &entry, const QString &folder);
    // Removes the row, then the file.
    [[nodiscard]] bool remove(const CatalogueEntry &entry);

    // Copies `source` to `target` through a temporary file, so that an older target is replaced only
    // by a whole copy. Fails with the reason.
    static Status copyFile(const QString &source, const QString &target);

    // "Список удален другим пользователем", or the same of a report.
    static QString deletedByAnotherUser(const CatalogueEntry &entry);

    // A file taken aside (renamed to a hidden name in its folder) until the change of its row is
    // committed; put back when it is not.
    class PendingRemoval
    {
    public:
        static PendingRemoval begin(const QString &file);
        bool ok() const { return m_error.isEmpty(); }
        QString error() const { return m_error; }
        // Removes the file taken aside. Empty when done, else what is left where, to tell the user.
        [[nodiscard]] QString finish();
        // Puts the file back under its name. Empty when done, else where it is, to tell the user.
        [[nodiscard]] QString undo();

    private:
        QString m_file;
        QString m_aside;
        QString m_error;
    };

private:
    // The target file, or nothing after a message when the file cannot go there.
    [[nodiscard]] std::optional<QString> targetIn(const CatalogueEntry &entry, const QString &folder);
    // Copies the row's file to `target`; false after a message.
    [[nodiscard]] bool copyTo(const CatalogueEntry &entry, const QString &target);
    // False after a message when another user has removed the row from a shared catalogue.
    [[nodiscard]] bool stillRegistered(const CatalogueEntry &entry);
    void dropCopy(const QString &target, bool targetHadRow);

    const CatalogueStore &m_catalogue;
    Interaction &m_ui;
    CatalogueClock m_clock;
};

} // namespace vorn

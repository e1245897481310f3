#pragma once

#include "data/database.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace vorn {

// The four values that name one registered file: its classifier, folder, name and extension.
struct CatalogueKey
{
    QString keyword;
    QString path;
    QString name;
    QString ext;
};

// One row of the Catalogue table: a saved list or report file.
struct CatalogueEntry
{
    QString keyword;
    QString name;
    QString ext;
    QString path;
    QString createDate;
    QString createTime;
    QString comment;
    int codeNum = 0;
    int selCodeNum = 0;
    QString type; // "List" or "Report"

    CatalogueKey key() const { return {keyword, path, name, ext}; }
    // Path, a "/" unless the path ends with one, name, ".", extension; empty when all three are empty.
    QString fileName() const;
};

QString catalogueFileName(const QString &path, const QString &name, const QString &ext);

// A chosen file name taken apart as the catalogue stores it: the folder, the name before the last "."
// and the extension after it.
struct SplitFileName
{
    QString path;
    QString name;
    QString ext;
};
SplitFileName splitFileName(const QString &fileName);

// The registration date and time, in the user's short date and long time formats.
struct CatalogueStamp
{
    QString date;
    QString time;
    static CatalogueStamp of(const QDateTime &moment);
};
using CatalogueClock = std::function<QDateTime()>;
CatalogueClock systemClock();

// The Catalogue table, wherever it is kept: a database file or a server. Every value is a bound
// parameter. Failures are thrown as DatabaseError; callers turn them into their own messages.
class CatalogueStore
{
public:
    virtual ~CatalogueStore() = default;

    // The rows of one classifier and kind, in the order they were registered.
    virtual std::vector<CatalogueEntry> entries(const QString &keyword, const QString &type) const = 0;
    virtual bool contains(const CatalogueKey &key) const = 0;
    virtual void insert(const CatalogueEntry &entry) const = 0;
    // A new registration of a file that has a row: the date, time and comment change, the counts and
    // the type stay. Returns the number of rows changed.
    virtual int updateRegistration(const CatalogueKey &key, const CatalogueStamp &stamp,
                                   const QString &comment) const = 0;
    virtual int remove(const CatalogueKey &key) const = 0;
    virtual int changePath(const CatalogueKey &key, const QString &newPath) const = 0;
    // The row moves to `newPath`, taking the place of a row the folder had for a file of that name.
    // Both changes are made or neither.
    virtual void moveEntry(const CatalogueKey &key, const QString &newPath) const = 0;
    // A catalogue on a server is shared: one user's stale-entry prompt must not delete a row that other
    // computers may still reach.
    virtual bool isShared() const { return false; }

    // One change of files and rows that no other user may interleave with: the files of `keys` are held
    // for this user, whether they have rows or not, until commitChange() or rollbackChange(), and the
    // statements in between are one transaction. A catalogue file has one user at a time and makes each
    // statement on its own.
    virtual void beginChange(const std::vector<CatalogueKey> &keys) const { (void)keys; }
    virtual void commitChange() const {}
    virtual void rollbackChange() const noexcept {}
};

// A change begun on construction and rolled back on leaving the scope unless committed.
class CatalogueChange
{
public:
    CatalogueChange(const CatalogueStore &store, const std::vector<CatalogueKey> &keys) : m_store(store)
    {
        store.beginChange(keys);
    }
    ~CatalogueChange()
    {
        if (!m_ended)
            m_store.rollbackChange();
    }
    CatalogueChange(const CatalogueChange &) = delete;
    CatalogueChange &operator=(const CatalogueChange &) = delete;

    // Throws DatabaseError when the server refuses; the change is rolled back then.
    void commit()
    {
        m_store.commitChange();
        m_ended = true;
    }
    void rollback()
    {
        m_store.rollbackChange();
        m_ended = true;
    }

private:
    const CatalogueStore &m_store;
    bool m_ended = false;
};

// The Catalogue table of a catalogue database file.
class Catalogue final : public CatalogueStore
{
public:
    static const QString kList;   // Type of list rows
    static const QString kReport; // Type of report rows

    explicit Catalogue(const Database &db) : m_db(db) {}

    std::vector<CatalogueEntry> entries(const QString &keyword, const QString &type) const override;
    bool contains(const CatalogueKey &key) const override;
    void insert(const CatalogueEntry &entry) const override;
    int updateRegistration(const CatalogueKey &key, const CatalogueStamp &stamp,
                           const QString &comment) const override;
    int remove(const CatalogueKey &key) const override;
    int changePath(const CatalogueKey &key, const QString &newPath) const override;
    void moveEntry(const CatalogueKey &key, const QString &newPath) const override;

private:
    const Database &m_db;
};

} // namespace vorn

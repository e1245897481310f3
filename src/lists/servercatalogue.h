#pragma once

#include "lists/catalogue.h"

#include <QSqlDatabase>
#include <QString>

namespace vorn {

// The Catalogue table on a PostgreSQL server that a team shares (a product key Path of the form
// "postgresql://..."). The schema is made by `vorn-import --new-catalogue`; this class never creates or
// changes it. Type compares without regard to letter case through the table's ICU collation.
class ServerCatalogue final : public CatalogueStore
{
public:
    ServerCatalogue();
    ~ServerCatalogue() override;
    ServerCatalogue(const ServerCatalogue &) = delete;
    ServerCatalogue &operator=(const ServerCatalogue &) = delete;

    // Connects and checks that the catalogue is there; throws DatabaseError with the reason in one line
    // (the server's words for a refused sign-in).
    void open(const QString &address);
    void close();
    bool isOpen() const;
    QString address() const { return m_address; }
    // The team's shared lists folder as this computer sees it (SharedListsFolder): a path inside it is
    // stored relative to it, so that each computer may mount it at another place. Empty: paths are
    // stored as they are, and relative ones are shown as stored.
    void setSharedFolder(const QString &folder);
    QString sharedFolder() const { return m_sharedFolder; }

    std::vector<CatalogueEntry> entries(const QString &keyword, const QString &type) const override;
    // The statement entries() runs, bound to the keyword and the type: the benchmark runs the same text.
    static QString entriesStatement();
    bool contains(const CatalogueKey &key) const override;
    void insert(const CatalogueEntry &entry) const override;
    int updateRegistration(const CatalogueKey &key, const CatalogueStamp &stamp,
                           const QString &comment) const override;
    int remove(const CatalogueKey &key) const override;
    int changePath(const CatalogueKey &key, const QString &newPath) const override;
    void moveEntry(const CatalogueKey &key, const QString &newPath) const override;
    bool isShared() const override { return true; }
    void beginChange(const std::vector<CatalogueKey> &keys) const override;
    void commitChange() const override;
    void rollbackChange() const noexcept override;

private:
    QSqlDatabase connection() const;
    QString toStored(const QString &path) const;
    QString fromStored(const QString &path) const;
    QVariantList keyParams(const CatalogueKey &key) const;

    QString m_connectionName;
    QString m_address;
    QString m_sharedFolder;
    mutable bool m_inChange = false;
};

} // namespace vorn

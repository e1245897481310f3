/*
 * Reads and writes rows of the Catalogue table through m_db, one row per keyword, path, name and
 * extension, and adds helpers that join and split file names and stamp registrations with the
 * locale's date and time. Every statement that targets one row ends with kKeyCondition and binds
 * keyParams() after its own values, so those four placeholders always come last. moveEntry() runs
 * remove() and changePath() inside one savepoint, so that a failure leaves neither change behind.
 */
#include "lists/catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace vorn {

namespace {
const QString kTable = Database::quoteIdentifier(QStringLiteral("Catalogue"));
const QString kKeyCondition = QStringLiteral(" WHERE Keyword = ? AND Path = ? AND Name = ? AND Ext = ?");

// The order must match the placeholders of kKeyCondition: keyword, path, name, ext.
QVariantList keyParams(const CatalogueKey &key)
{
    return {key.keyword, key.path, key.name, key.ext};
}
} // namespace

const QString Catalogue::kList = QStringLiteral("List");
const QString Catalogue::kReport = QStringLiteral("Report");

// All three empty give an empty name instead of "/."; otherwise a slash is added only when
// missing, so ("/lists", "a", "txt") and ("/lists/", "a", "txt") both give "/lists/a.txt", and an
// empty ext still leaves the dot: "/lists/a.".
QString catalogueFileName(const QString &path, const QString &name, const QString &ext)
{
    if (path.isEmpty() && name.isEmpty() && ext.isEmpty())
        return {};
    QString folder = path;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + name + QLatin1Char('.') + ext;
}

QString CatalogueEntry::fileName() const
{
    return catalogueFileName(path, name, ext);
}

SplitFileName splitFileName(const QString &fileName)
{
    const QFileInfo info(fileName);
    SplitFileName split;
    split.path = QDir::cleanPath(info.absolutePath());
    const QString file = info.fileName();
    // Only the last dot splits: "a.b.txt" gives name "a.b" and ext "txt"; a name without a dot
    // keeps an empty ext.
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        split.name = file;
    } else {
        split.name = file.left(dot);
        split.ext = file.mid(dot + 1);
    }
    return split;
}

CatalogueStamp CatalogueStamp::of(const QDateTime &moment)
{
    const QLocale locale;
    // The long time format of this platform names the time zone; the registration keeps the clock time.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    // Trimming drops the space the zone letter left, as "HH:mm:ss t" becomes "HH:mm:ss".
    return {locale.toString(moment.date(), QLocale::ShortFormat),
            locale.toString(moment.time(), timeFormat.trimmed())};
}

CatalogueClock systemClock()
{
    // The clock reads the time on each call, not once when it is made.
    return []() { return QDateTime::currentDateTime(); };
}

std::vector<CatalogueEntry> Catalogue::entries(const QString &keyword, const QString &type) const
{
    // The COLLATE on the placeholder makes Type match regardless of ASCII letter case, while
    // Keyword matches exactly; rowid order returns entries as they were inserted. The loop below
    // reads columns by their position in this list.
    RowSet rows = m_db.query(
        QStringLiteral("SELECT Keyword, Name, Ext, Path, CreateDate, CreateTime, Comment, CodeNum, "
                       "SelCodeNum, Type FROM ") +
            kTable + QStringLiteral(" WHERE Keyword = ? AND Type = ? COLLATE NOCASE ORDER BY rowid"),
        {keyword, type});
    std::vector<CatalogueEntry> result;
    result.reserve(size_t(rows.recordCount()));
    for (int r = 0; r < rows.recordCount(); ++r) {
        CatalogueEntry e;
        e.keyword = rows.valueAt(r, 0).toString();
        e.name = rows.valueAt(r, 1).toString();
        e.ext = rows.valueAt(r, 2).toString();
        e.path = rows.valueAt(r, 3).toString();
        e.createDate = rows.valueAt(r, 4).toString();
        e.createTime = rows.valueAt(r, 5).toString();
        e.comment = rows.valueAt(r, 6).toString();
        e.codeNum = rows.valueAt(r, 7).toInt();
        e.selCodeNum = rows.valueAt(r, 8).toInt();
        e.type = rows.valueAt(r, 9).toString();
        result.push_back(std::move(e));
    }
    return result;
}

bool Catalogue::contains(const CatalogueKey &key) const
{
    // True for one matching row or several, since the condition is not required to be unique here.
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM ") + kTable + kKeyCondition, keyParams(key))
               .toInt() > 0;
}

void Catalogue::insert(const CatalogueEntry &e) const
{
    m_db.exec(QStringLiteral("INSERT INTO ") + kTable +
                  QStringLiteral(
                      " (Keyword, Name, Ext, Path, CreateDate, CreateTime, Comment, CodeNum, SelCodeNum, "
                      "Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {e.keyword, e.name, e.ext, e.path, e.createDate, e.createTime, e.comment, e.codeNum,
               e.selCodeNum, e.type});
}

int Catalogue::updateRegistration(const CatalogueKey &key, const CatalogueStamp &stamp,
                                  const QString &comment) const
{
    return m_db.exec(QStringLiteral("UPDATE ") + kTable +
                         QStringLiteral(" SET CreateDate = ?, CreateTime = ?, Comment = ?") + kKeyCondition,
                     QVariantList{stamp.date, stamp.time, comment} + keyParams(key));
}

int Catalogue::remove(const CatalogueKey &key) const
{
    return m_db.exec(QStringLiteral("DELETE FROM ") + kTable + kKeyCondition, keyParams(key));
}

int Catalogue::changePath(const CatalogueKey &key, const QString &newPath) const
{
    return m_db.exec(QStringLiteral("UPDATE ") + kTable + QStringLiteral(" SET Path = ?") + kKeyCondition,
                     QVariantList{newPath} + keyParams(key));
}

void Catalogue::moveEntry(const CatalogueKey &key, const QString &newPath) const
{
    CatalogueKey target = key;
    target.path = newPath;
    m_db.exec(QStringLiteral("SAVEPOINT move_entry"));
    try {
        // Any row already at the new path goes first, so that the moved entry does not end up
        // beside a row with the same key.
        remove(target);
        changePath(key, newPath);
        m_db.exec(QStringLiteral("RELEASE move_entry"));
    } catch (const DatabaseError &) {
        // The first failure is the one to report; no transaction may stay open after it.
        try {
            // ROLLBACK TO leaves the savepoint open, so RELEASE must follow; if either fails, a
            // plain ROLLBACK ends the whole transaction, and its own error is dropped so that the
            // first one is rethrown.
            m_db.exec(QStringLiteral("ROLLBACK TO move_entry"));
            m_db.exec(QStringLiteral("RELEASE move_entry"));
        } catch (const DatabaseError &) {
            try {
                m_db.exec(QStringLiteral("ROLLBACK"));
            } catch (const DatabaseError &) {
            }
        }
        throw;
    }
}

} // namespace vorn

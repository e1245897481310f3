/*
 * Builds the files that tests run against: SQLite classifier and catalogue databases, settings
 * text and row-set files in the stream format. Classifier rows are strings of the form
 * "K_O_D|INTERPRET|REL_KOD|NUM_UR|PRIM". Environment puts the classifier, the catalogue and the
 * settings in one temporary folder and points the process's environment variables at them. It also
 * hands its error log to ErrorLogWatch when it is built and releases the log when it is destroyed.
 */
#include "fixture.h"

#include "data/errorlog.h"
#include "errorlogwatch.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

#include <stdexcept>

namespace vorn::test {

namespace {
// Treats SQLITE_DONE and SQLITE_ROW as success as well, because sqlite3_step returns them. Any
// other code throws with the connection's message.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// sqlite3_exec runs every statement in the string, so one call can create a table and its indexes.
// The message is copied before sqlite3_free releases it.
void execAll(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite error";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// Quotes an SQL identifier and doubles any inner quotes, so a"b becomes "a""b".
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}
} // namespace

// Removes any old file first, so the database holds only these rows. The index names are the table
// name with a suffix, for example REVO_VI_K_O_D. All inserts, including the unit table's, run in
// one transaction committed at the end.
void createClassifier(const QString &path, const QString &table, const QStringList &rows,
                      const QStringList &unitRows)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    const QString t = quoted(table);
    execAll(
        db,
        QStringLiteral("CREATE TABLE %1 (K_O_D TEXT NOT NULL, INTERPRET TEXT, REL_KOD TEXT, NUM_UR INTEGER, "
                       "PRIM TEXT);"
                       "CREATE UNIQUE INDEX %2 ON %1(K_O_D); CREATE INDEX %3 ON %1(REL_KOD);"
                       "CREATE INDEX %4 ON %1(NUM_UR, K_O_D);")
            .arg(t, quoted(table + QStringLiteral("_K_O_D")), quoted(table + QStringLiteral("_REL_KOD")),
                 quoted(table + QStringLiteral("_NUM_UR"))));
    execAll(db, QStringLiteral("BEGIN"));
    sqlite3_stmt *stmt = nullptr;
    check(sqlite3_prepare_v2(db,
                             QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?)").arg(t).toUtf8().constData(),
                             -1, &stmt, nullptr),
          db);
    for (const QString &line : rows) {
        // Missing trailing fields become empty strings, so "A|x" gets three. Fields beyond the
        // fifth are ignored.
        QStringList f = line.split(QLatin1Char('|'));
        while (f.size() < 5)
            f << QString();
        for (QString &field : f)
            field.replace(QLatin1String("\\n"), QLatin1String("\n"));
        for (int i = 0; i < 5; ++i) {
            // NUM_UR is bound as an integer through toInt, so a non-numeric field stores 0. The
            // other fields are bound as text, so an empty parent is stored as '' and not as NULL.
            if (i == 3) {
                sqlite3_bind_int(stmt, 4, f.at(3).toInt());
                continue;
            }
            const QByteArray bytes = f.at(i).toUtf8();
            sqlite3_bind_text(stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        check(sqlite3_step(stmt), db);
        // Reset lets the one prepared statement serve every row; each row's bindings replace the
        // previous ones.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // The table <table>_UNIT is created only when unit rows are given. Each unit row is
    // "code|unit", and a missing unit is bound as empty text.
    if (!unitRows.isEmpty()) {
        execAll(db, QStringLiteral("CREATE TABLE %1 (K_O_D TEXT NOT NULL, UNIT TEXT)")
                        .arg(quoted(table + QStringLiteral("_UNIT"))));
        check(sqlite3_prepare_v2(db,
                                 QStringLiteral("INSERT INTO %1 VALUES (?,?)")
                                     .arg(quoted(table + QStringLiteral("_UNIT")))
                                     .toUtf8()
                                     .constData(),
                                 -1, &stmt, nullptr),
              db);
        for (const QString &line : unitRows) {
            const QStringList f = line.split(QLatin1Char('|'));
            for (int i = 0; i < 2; ++i) {
                const QByteArray bytes = f.value(i).toUtf8();
                sqlite3_bind_text(stmt, i + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
            }
            check(sqlite3_step(stmt), db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
    execAll(db, QStringLiteral("COMMIT"));
    sqlite3_close(db);
}

// An empty Catalogue table with an index on (Keyword, Type).
void createCatalogue(const QString &path)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    check(sqlite3_open(path.toUtf8().constData(), &db), db);
    execAll(db, QStringLiteral(
                    "CREATE TABLE Catalogue (Keyword TEXT, Name TEXT, Ext TEXT, Path TEXT, CreateDate TEXT, "
                    "CreateTime TEXT, Comment TEXT, CodeNum INTEGER, SelCodeNum INTEGER, Type TEXT);"
                    "CREATE INDEX Catalogue_Keyword ON Catalogue(Keyword, Type);"));
    sqlite3_close(db);
}

// Three sections. A.01 alone has a note, and C has no children.
QStringList smallClassifierRows()
{
    return {
        QStringLiteral("A|РАЗДЕЛ А ТРАКТОРЫ||1|"),
        QStringLiteral("A.01|Класс А.01|A|2|Примечание к A.01"),
        QStringLiteral("A.01.1|Группа А.01.1|A.01|3|"),
        QStringLiteral("A.01.2|Группа А.01.2|A.01|3|"),
        QStringLiteral("A.02|Класс А.02|A|2|"),
        QStringLiteral("B|РАЗДЕЛ Б||1|"),
        QStringLiteral("B.05|Класс Б.05|B|2|"),
        QStringLiteral("B.05.1|Группа Б.05.1|B.05|3|"),
        QStringLiteral("B.06|Класс Б.06|B|2|"),
        QStringLiteral("C|РАЗДЕЛ В без подразделов||1|"),
    };
}

QStringList deepClassifierRows()
{
    return {
        QStringLiteral("A|ПРОДУКЦИЯ СЕЛЬСКОГО ХОЗЯЙСТВА||1|"),
        QStringLiteral("01|Продукция растениеводства|A|2|"),
        QStringLiteral("01.1|Культуры однолетние|01|3|"),
        QStringLiteral("01.11|Культуры зерновые|01.1|4|"),
        QStringLiteral("01.11.1|Пшеница|01.11|5|"),
        QStringLiteral("01.11.11|Пшеница твердая|01.11.1|6|"),
        QStringLiteral("01.11.11.110|Пшеница твердая озимая|01.11.11|7|"),
        QStringLiteral("01.11.11.111|Зерно твердой озимой пшеницы|01.11.11.110|8|"),
        QStringLiteral("01.11.11.112|Семена твердой озимой пшеницы элитные|01.11.11.110|8|"),
        QStringLiteral("01.11.11.120|Пшеница твердая яровая|01.11.11|7|"),
        QStringLiteral("01.11.12|Пшеница мягкая|01.11.1|6|"),
        QStringLiteral("01.11.12.100|Пшеница мягкая озимая|01.11.12|7|"),
        QStringLiteral("01.11.12.110|Зерно мягкой озимой пшеницы|01.11.12.100|8|"),
        QStringLiteral("01.11.12.111|Зерно продовольственное|01.11.12.110|9|"),
        QStringLiteral("01.11.12.119|Зерно фуражное|01.11.12.110|9|"),
        QStringLiteral("01.11.2|Кукуруза|01.11|5|"),
        QStringLiteral("01.2|Культуры многолетние элитные|01|3|"),
        QStringLiteral("02|Продукция лесного хозяйства|A|2|"),
        QStringLiteral("B|ПРОДУКЦИЯ ГОРНОДОБЫВАЮЩИХ ПРОИЗВОДСТВ||1|"),
        QStringLiteral("05|Уголь|B|2|"),
        QStringLiteral("C|ПРОДУКЦИЯ ОБРАБАТЫВАЮЩИХ ПРОИЗВОДСТВ||1|"),
    };
}

// A, A.1 and A.1.1 name one another as parents in a cycle, and E names itself; D and D.1 form a
// sound branch.
QStringList brokenClassifierRows()
{
    return {
        QStringLiteral("A|Раздел, связь которого замкнута|A.1.1|1|"),
        QStringLiteral("A.1|Группа, связь которой замкнута|A|2|"),
        QStringLiteral("A.1.1|Подгруппа, связь которой замкнута|A.1|3|"),
        QStringLiteral("D|Раздел, связь которого цела||1|"),
        QStringLiteral("D.1|Группа, связь которой цела|D|2|"),
        QStringLiteral("E|Раздел, связь которого ведет к нему самому|E|1|"),
    };
}

// Creates the folders and files before exporting the variables that point at them. Throws when no
// temporary folder could be made.
Environment::Environment(const QStringList &classifierRows, const QString &key) : classifierKey(key)
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    QDir().mkpath(configDir());
    QDir().mkpath(workDir());
    createClassifier(classifierFile(), key, classifierRows);
    createCatalogue(catalogueFile());
    writeSettings(defaultSettings());
    qputenv("VORN_SETTINGS", settingsFile().toUtf8());
    qputenv("VORN_CONFIG_DIR", configDir().toUtf8());
    // The search index built for the classifier stays with this environment.
    qputenv("XDG_CACHE_HOME", path(QStringLiteral("cache")).toUtf8());
    // The application's error log goes to this environment's file, and the watch starts reading it
    // from offset 0.
    ErrorLog::setFile(errorLog());
    ErrorLogWatch::watch(errorLog());
}

Environment::~Environment()
{
    // Runs before the members are destroyed, so the log is read while the temporary folder still
    // exists.
    ErrorLogWatch::release(errorLog());
}

// Global entries for help, the catalogue and the work folder, then a section named by the
// classifier key that holds the classifier's path.
QString Environment::defaultSettings() const
{
    return QStringLiteral("[SOFTWARE\\VORN\\REVO_VI]\nHelp=%1\nPath=%2\nUpgrade=%3\n[SOFTWARE\\VORN\\REVO_"
                          "VI\\%4]\nPath=%5\n")
        .arg(path(QStringLiteral("help/index.html")), catalogueFile(), workDir(), classifierKey,
             classifierFile());
}

void Environment::writeSettings(const QString &text) const
{
    writeFile(settingsFile(), text.toUtf8());
}

// Returns an empty string when the file cannot be opened, the same result as for an empty file.
QString readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// Truncates an existing file; throws when the file cannot be opened for writing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write fixture file");
    f.write(bytes);
}

// A text line, then a Qt 6.4 data stream header of version, payload size and checksum, and then
// the payload itself.
QByteArray rowSetFile(const QByteArray &payload, quint32 version)
{
    QByteArray file = "VORN-ROWSET\n";
    QDataStream header(&file, QIODevice::Append);
    header.setVersion(QDataStream::Qt_6_4);
    header << version << quint64(payload.size()) << RowSet::payloadChecksum(version, payload);
    return file + payload;
}

// Version 2 when a link is given, written first, and version 1 otherwise. Then come the columns,
// the record count, each record as a vector of variants, and the current record stored zero-based,
// so recNo 1 is written as 0.
QByteArray earlierRowSetFile(const RowSet &rows, const std::optional<QByteArray> &link)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    if (link)
        out << *link;
    out << rows.columns() << quint64(rows.recordCount());
    for (int r = 0; r < rows.recordCount(); ++r) {
        QVector<QVariant> row;
        for (int c = 0; c < rows.columns().size(); ++c)
            row << rows.valueAt(r, c);
        out << row;
    }
    out << qint32(rows.recNo() - 1);
    return rowSetFile(payload, link ? 2 : 1);
}

// One K_O_D column and one record whose single value is a QVariant list nested depth times. Each
// level writes a list type id, a not-null flag and a size of 1, and an invalid QVariant sits
// innermost. The empty byte array in front takes the link's place.
QByteArray nestedListRowSetFile(int depth)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << QByteArray() << QStringList{QStringLiteral("K_O_D")} << quint64(1) << quint32(1);
    for (int i = 0; i < depth; ++i)
        out << quint32(QMetaType::QVariantList) << qint8(0) << quint32(1);
    out << QVariant() << qint32(0);
    return rowSetFile(payload);
}

} // namespace vorn::test

/*
 * Writes synthetic classifier tables into fresh SQLite files and reads their codes back for the
 * benchmarks. The TableWriter class creates one table, inserts rows in a single transaction with
 * pseudo-random names from a fixed word list, and builds the indexes once all rows are in.
 * generateClassifier fills branches depth first through a local `add` lambda, which can also
 * rename every code by its write position. generateWideClassifier writes one flat, wide level-1
 * node. readCodes, behind both generatedCodes overloads, returns the codes in code order.
 */
#include "generator.h"

#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace vorn::bench {

namespace {
const char *const kWords[] = {"трактор",  "комбайн", "станок", "насос",    "двигатель", "прибор",
                              "кабель",   "ткань",   "обувь",  "мебель",   "зерно",     "молоко",
                              "услуга",   "ремонт",  "монтаж", "поставка", "деталь",    "оборудование",
                              "материал", "изделие", "Машины", "Средства", "ПРОДУКЦИЯ"};
// The number of words in kWords, so that `random() % kWordCount` always picks a valid index.
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// Runs statements that return no rows. On failure it frees SQLite's message and throws it as
// std::runtime_error, or "sqlite" if there is no message.
void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

// Builds a six-level code in "NNN NNNNNNN" form. For example, code(1,2,3,4,5,6) gives "001
// 0234506": l1 is padded to three digits, l2 and l6 to two, and l3 to l5 stay single digits
// because the loops keep them at 5 or below.
QString code(int l1, int l2, int l3, int l4, int l5, int l6)
{
    return QStringLiteral("%1 %2%3%4%5%6")
        .arg(l1, 3, 10, QLatin1Char('0'))
        .arg(l2, 2, 10, QLatin1Char('0'))
        .arg(l3)
        .arg(l4)
        .arg(l5)
        .arg(l6, 2, 10, QLatin1Char('0'));
}

// A classifier table being written: rows with generated names and notes, in one transaction; the
// indexes of an installed classifier are made at the end.
class TableWriter
{
public:
    TableWriter(const QString &path, const QString &table) : m_table(table.toUtf8())
    {
        QFile::remove(path);
        // The old file is removed first, so the table is always created in an empty database.
        if (sqlite3_open(path.toUtf8().constData(), &m_db) != SQLITE_OK)
            throw std::runtime_error("cannot create the benchmark classifier");
        exec(m_db,
             QByteArray("CREATE TABLE \"" + m_table +
                        "\" (K_O_D TEXT NOT NULL, INTERPRET TEXT, REL_KOD TEXT, NUM_UR INTEGER, PRIM TEXT)")
                 .constData());
        // Every insert runs inside this one transaction. finish() commits it.
        exec(m_db, "BEGIN");
        if (sqlite3_prepare_v2(m_db,
                               QByteArray("INSERT INTO \"" + m_table + "\" VALUES (?,?,?,?,?)").constData(),
                               -1, &m_insert, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
    }
    ~TableWriter()
    {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    void add(const QString &c, const QString &parent, int level)
    {
        // Each name is four words drawn from the table.
        QString name = QString::fromUtf8(kWords[random() % kWordCount]);
        for (int i = 0; i < 3; ++i)
            name += QLatin1Char(' ') + QString::fromUtf8(kWords[random() % kWordCount]);
        const QByteArray cb = c.toUtf8(), nb = name.toUtf8(), pb = parent.toUtf8();
        QByteArray note;
        // Rows 0, 3, 6 and so on in write order get a note, which is one third of the rows.
        if (m_written % 3 == 0)
            note = QStringLiteral("Эта группировка включает: %1, %2 и прочее")
                       .arg(QString::fromUtf8(kWords[random() % kWordCount]),
                            QString::fromUtf8(kWords[random() % kWordCount]))
                       .toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy each value, because the byte arrays are local and are
        // gone before the next add.
        sqlite3_bind_text(m_insert, 1, cb.constData(), int(cb.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 2, nb.constData(), int(nb.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_insert, 3, pb.constData(), int(pb.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_insert, 4, level);
        sqlite3_bind_text(m_insert, 5, note.constData(), int(note.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        // Resetting lets the same prepared statement be bound again for the next row.
        sqlite3_reset(m_insert);
        ++m_written;
    }
    int written() const { return m_written; }

    void finish()
    {
        // The indexes are built only after the commit, so the bulk insert does not have to
        // maintain them. If a code is repeated, the unique index fails and exec throws.
        exec(m_db, "COMMIT");
        exec(m_db, QByteArray("CREATE UNIQUE INDEX \"" + m_table + "_K_O_D\" ON \"" + m_table + "\"(K_O_D)")
                       .constData());
        exec(m_db, QByteArray("CREATE INDEX \"" + m_table + "_REL_KOD\" ON \"" + m_table + "\"(REL_KOD)")
                       .constData());
        exec(m_db, QByteArray("CREATE INDEX \"" + m_table + "_NUM_UR\" ON \"" + m_table + "\"(NUM_UR, K_O_D)")
                       .constData());
    }

private:
    int random()
    {
        // A fixed-seed linear congruential step. Every generated file therefore gets the same
        // names and notes in the same order. Only bits 16 to 30 are returned, which gives 0 to
        // 32767.
        m_seed = m_seed * 1103515245u + 12345u;
        return int((m_seed >> 16) & 0x7fff);
    }

    QByteArray m_table;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    int m_written = 0;
    quint32 m_seed = 12345;
};

int branchSize(int index)
{
    static constexpr int kTimedBranches[] = {kBranch50000.size, kBranch25000.size, kBranch12500.size};
    // Index 0 to 2 are the timed branches. Every later branch holds 10311 codes, which is 1 + 10 ×
    // (1 + 5 × (1 + 5 × (1 + 5 × (1 + 7)))): a level-1 code with ten full level-2 subtrees.
    return index < 3 ? kTimedBranches[index] : 10311;
}

QStringList readCodes(const QString &path, const QString &table, int level)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open the benchmark classifier");
    const QByteArray t = table.toUtf8();
    // A level of 0 or below selects every code. A positive level selects only rows whose NUM_UR
    // equals it.
    const QByteArray sql = level > 0
                               ? QByteArray("SELECT K_O_D FROM \"" + t + "\" WHERE NUM_UR = ? ORDER BY K_O_D")
                               : QByteArray("SELECT K_O_D FROM \"" + t + "\" ORDER BY K_O_D");
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    if (level > 0)
        sqlite3_bind_int(stmt, 1, level);
    QStringList codes;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        codes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return codes;
}
} // namespace

QString unnestedCode(int index)
{
    // A multiplier prime to 10^10 numbers the rows one to one, far apart.
    constexpr qint64 kRange = 10000000000LL;
    // Worked values: index 0 gives 12345, which is "000 0012345", and index 1 gives 20264, which
    // is "000 0020264". The product stays far inside qint64 for any int index.
    const qint64 n = (qint64(index) * 7919 + 12345) % kRange;
    return QStringLiteral("%1 %2")
        .arg(n / 10000000, 3, 10, QLatin1Char('0'))
        .arg(n % 10000000, 7, 10, QLatin1Char('0'));
}

QString branchCode(const Branch &branch, bool nested)
{
    if (nested)
        return QString::fromLatin1(branch.code);
    // The branches are written one after the other, in this order.
    int start = 0;
    // In the unnested file, a branch's first row is its level-1 code, written at offset 0, 50000
    // or 75000. For example, kBranch25000 maps to unnestedCode(50000), which is "039 5962345".
    // Branches are matched by size, and a size that matches none gives an empty string.
    for (const Branch &b : {kBranch50000, kBranch25000, kBranch12500}) {
        if (b.size == branch.size)
            return unnestedCode(start);
        start += b.size;
    }
    return {};
}

void generateClassifier(const QString &path, const QString &table, int count, bool nested)
{
    TableWriter writer(path, table);
    // A parent is always added before its children, so its renamed code is already in the map when
    // a child looks it up.
    QHash<QString, QString> renamed; // the nested code -> the code written, without nesting
    const auto add = [&](const QString &c, const QString &parent, int level) {
        if (nested) {
            writer.add(c, parent, level);
            return;
        }
        const QString code = unnestedCode(writer.written());
        renamed.insert(c, code);
        writer.add(code, parent.isEmpty() ? QString() : renamed.value(parent), level);
    };
    // Level-1 branches of given sizes: three that the subtree commands are timed on, then branches of
    // 10 x 5 x 5 x 5 x 7 codes below a level-1 code (10,311 codes) up to the count. A branch is filled
    // depth first and cut where its size is reached, so every code keeps the prefix of its ancestors.
    for (int a = 1; writer.written() < count; ++a) {
        // The last branch is cut to what remains of `count`. For example, a count of 200000 leaves
        // 112500 codes after the timed branches, which is ten full branches of 10311 and a final
        // one of 9390.
        const int end = writer.written() + std::min(count - writer.written(), branchSize(a - 1));
        // The level-1 code itself is guarded only by the outer loop condition. Every deeper level
        // checks room() before each add, so a branch stops exactly at `end`.
        const auto room = [&]() { return writer.written() < end; };
        const QString c1 = code(a, 0, 0, 0, 0, 0);
        add(c1, QString(), 1);
        for (int b = 1; b <= 99 && room(); ++b) {
            const QString c2 = code(a, b, 0, 0, 0, 0);
            add(c2, c1, 2);
            for (int c = 1; c <= 5 && room(); ++c) {
                const QString c3 = code(a, b, c, 0, 0, 0);
                add(c3, c2, 3);
                for (int d = 1; d <= 5 && room(); ++d) {
                    const QString c4 = code(a, b, c, d, 0, 0);
                    add(c4, c3, 4);
                    for (int e = 1; e <= 5 && room(); ++e) {
                        const QString c5 = code(a, b, c, d, e, 0);
                        add(c5, c4, 5);
                        for (int f = 1; f <= 7 && room(); ++f)
                            add(code(a, b, c, d, e, f), c5, 6);
                    }
                }
            }
        }
    }
    writer.finish();
}

void generateWideClassifier(const QString &path, const QString &table, int children)
{
    TableWriter writer(path, table);
    const QString parent = QString::fromLatin1(kWideParent);
    writer.add(parent, QString(), 1);
    for (int i = 1; i <= children; ++i) {
        // Children are numbered from "001 0000001". Their own children start with "001 1", for
        // example "001 1000002" for i = 2, so the two never collide while `children` stays below a
        // million.
        const QString child = QStringLiteral("001 %1").arg(i, 7, 10, QLatin1Char('0'));
        writer.add(child, parent, 2);
        if (i % 2 == 0)
            writer.add(QStringLiteral("001 1%1").arg(i, 6, 10, QLatin1Char('0')), child, 3);
    }
    // Four more level-1 codes, "002 0000000" to "005 0000000", with no children.
    for (int a = 2; a <= 5; ++a)
        writer.add(code(a, 0, 0, 0, 0, 0), QString(), 1);
    writer.finish();
}

QStringList generatedCodes(const QString &path, const QString &table, int level)
{
    return readCodes(path, table, level);
}

QStringList generatedCodes(const QString &path, const QString &table)
{
    return readCodes(path, table, 0);
}

} // namespace vorn::bench

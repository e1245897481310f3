#include "generator.h"

#include <QFile>

#include <sqlite3.h>

#include <stdexcept>

namespace vorn::bench {

namespace {
const char *const kWords[] = {"трактор", "комбайн", "станок", "насос", "двигатель", "прибор", "кабель", "ткань",
                              "обувь", "мебель", "зерно", "молоко", "услуга", "ремонт", "монтаж", "поставка",
                              "деталь", "оборудование", "материал", "изделие", "Машины", "Средства", "ПРОДУКЦИЯ"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

void exec(sqlite3 *db, const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "sqlite";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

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
} // namespace

void generateClassifier(const QString &path, const QString &table, int count)
{
    QFile::remove(path);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create the benchmark classifier");
    const QByteArray t = table.toUtf8();
    exec(db, QByteArray("CREATE TABLE \"" + t + "\" (K_O_D TEXT NOT NULL, INTERPRET TEXT, REL_KOD TEXT, NUM_UR INTEGER, PRIM TEXT)")
                 .constData());
    exec(db, "BEGIN");
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, QByteArray("INSERT INTO \"" + t + "\" VALUES (?,?,?,?,?)").constData(), -1, &insert, nullptr);
    int written = 0;
    quint32 seed = 12345;
    const auto random = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) & 0x7fff);
    };
    const auto add = [&](const QString &c, const QString &parent, int level) {
        if (written >= count)
            return false;
        QString name = QString::fromUtf8(kWords[random() % kWordCount]);
        for (int i = 0; i < 3; ++i)
            name += QLatin1Char(' ') + QString::fromUtf8(kWords[random() % kWordCount]);
        const QByteArray cb = c.toUtf8(), nb = name.toUtf8(), pb = parent.toUtf8();
        QByteArray note;
        if (written % 3 == 0)
            note = QStringLiteral("Эта группировка включает: %1, %2 и прочее")
                       .arg(QString::fromUtf8(kWords[random() % kWordCount]),
                            QString::fromUtf8(kWords[random() % kWordCount]))
                       .toUtf8();
        sqlite3_bind_text(insert, 1, cb.constData(), int(cb.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, nb.constData(), int(nb.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, pb.constData(), int(pb.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 4, level);
        sqlite3_bind_text(insert, 5, note.constData(), int(note.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        ++written;
        return true;
    };
    // 20 x 10 x 5 x 5 x 5 x 7 gives a little more than 200,000 codes; the count cuts the last branches.
    for (int a = 1; a <= 20; ++a) {
        const QString c1 = code(a, 0, 0, 0, 0, 0);
        add(c1, QString(), 1);
        for (int b = 1; b <= 10; ++b) {
            const QString c2 = code(a, b, 0, 0, 0, 0);
            add(c2, c1, 2);
            for (int c = 1; c <= 5; ++c) {
                const QString c3 = code(a, b, c, 0, 0, 0);
                add(c3, c2, 3);
                for (int d = 1; d <= 5; ++d) {
                    const QString c4 = code(a, b, c, d, 0, 0);
                    add(c4, c3, 4);
                    for (int e = 1; e <= 5; ++e) {
                        const QString c5 = code(a, b, c, d, e, 0);
                        add(c5, c4, 5);
                        for (int f = 1; f <= 7; ++f)
                            add(code(a, b, c, d, e, f), c5, 6);
                    }
                }
            }
        }
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    exec(db, QByteArray("CREATE UNIQUE INDEX \"" + t + "_K_O_D\" ON \"" + t + "\"(K_O_D)").constData());
    exec(db, QByteArray("CREATE INDEX \"" + t + "_REL_KOD\" ON \"" + t + "\"(REL_KOD)").constData());
    exec(db, QByteArray("CREATE INDEX \"" + t + "_NUM_UR\" ON \"" + t + "\"(NUM_UR, K_O_D)").constData());
    sqlite3_close(db);
}

QStringList generatedCodes(const QString &path, const QString &table, int level)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, QByteArray("SELECT K_O_D FROM \"" + table.toUtf8() + "\" WHERE NUM_UR = ? ORDER BY K_O_D").constData(),
                       -1, &stmt, nullptr);
    sqlite3_bind_int(stmt, 1, level);
    QStringList codes;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        codes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return codes;
}

} // namespace vorn::bench

/*
 * Tests that an UndoSnapshot survives being saved to a file and read back with
 * UndoSnapshot::fromBytes, and that damaged or impossible bytes are refused with a DatabaseError
 * naming the file and the reason. Snapshots are made by sample(), written through a temporary file
 * by saved(), then changed, cut or built by hand. In every failing case the test checks the whole
 * error text, so each damage must hit the check meant for it.
 */
#include "data/databaseerror.h"
#include "worklist/undosnapshot.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vorn;

class TestUndoSnapshot : public QObject
{
    Q_OBJECT

    static QByteArray saved(const UndoSnapshot &snapshot)
    {
        // The temporary directory and the file in it are deleted when saved() returns, so the
        // bytes are read before that happens; if the file cannot be opened, the result is an empty
        // array.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Undo.db"));
        snapshot.save(path);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static UndoSnapshot sample()
    {
        // There are six codes and six marks, one mark for each code; one code is 300 characters
        // long.
        UndoSnapshot s;
        // Codes of every kind a classifier holds, a surrogate pair and an empty one among them.
        s.codes = {QStringLiteral("01.11.11.111"), QStringLiteral("С.28.41"),
                   QStringLiteral("XXI"),          QString(),
                   QStringLiteral("код 𝔄"),        QString(300, QLatin1Char('9'))};
        s.marks = {1, 0, 0, 1, 0, 1};
        return s;
    }

private slots:
    void roundTrip()
    {
        const UndoSnapshot s = sample();
        // The name passed to fromBytes is the one that appears in the error text checked below.
        const UndoSnapshot back = UndoSnapshot::fromBytes(saved(s), QStringLiteral("Undo.db"));
        QCOMPARE(back.codes, s.codes);
        QCOMPARE(back.marks, s.marks);
        // A snapshot with no rows must also round-trip, which checks the smallest file save()
        // writes.
        const UndoSnapshot empty = UndoSnapshot::fromBytes(saved(UndoSnapshot()), QStringLiteral("Undo.db"));
        QVERIFY(empty.codes.isEmpty());
    }

    // A damaged file is refused with its reason, never read as another list or past its end.
    void damagedFilesAreRefused_data()
    {
        // The header built in impossibleCountsAreRefused is 32 bytes, so byte 8 is the version,
        // byte 32 is the first row's mark, and byte 40 lies inside its first code; a 20-byte cut
        // ends inside the header.
        QTest::addColumn<int>("at");  // byte to change, or -1
        QTest::addColumn<int>("cut"); // bytes to keep, or -1
        QTest::addColumn<QString>("why");
        // clang-format off
        QTest::newRow("not a snapshot") << 0 << -1 << "это не снимок списка";
        QTest::newRow("version") << 8 << -1 << "неизвестная версия формата";
        QTest::newRow("cut in the header") << -1 << 20 << "это не снимок списка";
        QTest::newRow("cut in a row") << -1 << 60 << "файл обрезан";
        QTest::newRow("a code changed") << 40 << -1 << "не сходится контрольная сумма";
        QTest::newRow("a mark changed") << 32 << -1 << "не сходится контрольная сумма";
        // clang-format on
    }
    void damagedFilesAreRefused()
    {
        QFETCH(int, at);
        QFETCH(int, cut);
        QFETCH(QString, why);
        QByteArray bytes = saved(sample());
        if (at >= 0)
            bytes[at] = char(bytes[at] ^ 0x5A);
        if (cut >= 0)
            bytes.truncate(cut);
        try {
            UndoSnapshot::fromBytes(bytes, QStringLiteral("Undo.db"));
            QFAIL("a damaged file was read");
        } catch (const DatabaseError &e) {
            // The whole message is compared, so the reason must come from the check that matches
            // the damage and not from a later one.
            QCOMPARE(e.message(), QStringLiteral("Файл Undo.db поврежден: ") + why);
        }
    }

    // Counts and lengths that the checksum passes but the bytes cannot hold: made by hand, as a writer
    // with a fault would make them.
    void impossibleCountsAreRefused_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("length");
        QTest::addColumn<QString>("why");
        // The payload is 9 bytes: a 1-byte mark, a 4-byte length and 4 bytes of text. With 1000
        // rows declared, the header cannot fit, whatever the length is.
        QTest::newRow("more rows than bytes") << 1000u << 1u << "неверный заголовок";
        // A length of 0x7FFFFFFF UTF-16 units runs far past the 9-byte payload.
        QTest::newRow("code past the end") << 1u << 0x7FFFFFFFu << "неверная строка";
        // A length of 0 uses 5 bytes for the single row, which leaves "a\0b\0" (4 bytes) unread.
        QTest::newRow("bytes left over") << 1u << 0u << "неверный конец файла";
    }
    void impossibleCountsAreRefused()
    {
        QFETCH(quint32, count);
        QFETCH(quint32, length);
        QFETCH(QString, why);
        // One row: mark 0, the length, two UTF-16 units.
        QByteArray payload(1, '\0');
        payload.append(reinterpret_cast<const char *>(&length), 4);
        payload.append("a\0b\0", 4);
        // The hash covers the payload byte by byte with an XOR and then a multiply, so the
        // checksum check passes and the count and length checks are the ones reached.
        quint64 hash = 14695981039346656037ull;
        for (char c : payload) {
            hash ^= quint8(c);
            hash *= 1099511628211ull;
        }
        // The header is 8 bytes of magic, then version, row count, payload size and hash (4, 4, 8
        // and 8 bytes), written in host byte order.
        QByteArray bytes = QByteArrayLiteral("VORNUNDO");
        const quint32 version = 1;
        const quint64 size = quint64(payload.size());
        bytes.append(reinterpret_cast<const char *>(&version), 4);
        bytes.append(reinterpret_cast<const char *>(&count), 4);
        bytes.append(reinterpret_cast<const char *>(&size), 8);
        bytes.append(reinterpret_cast<const char *>(&hash), 8);
        bytes += payload;
        try {
            UndoSnapshot::fromBytes(bytes, QStringLiteral("Undo.db"));
            QFAIL("an impossible file was read");
        } catch (const DatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("Файл Undo.db поврежден: ") + why);
        }
    }
};

QTEST_GUILESS_MAIN(TestUndoSnapshot)
#include "tst_undosnapshot.moc"

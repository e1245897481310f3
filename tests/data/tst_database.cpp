/*
 * Tests Database, a SQLite connection, and RowSet, a query's rows with a cursor that can be saved
 * to a checksummed file and read back. A five-row classifier, built once in initTestCase and
 * opened read-only, is shared by the query, cursor and persistence tests. Queries are checked for
 * Unicode case folding, bound values and errors. Saved files must load with the same values,
 * types, cursor and marks, while damaged or hand-built files must throw DatabaseError. The last
 * tests check that kept prepared statements follow schema changes, free their locks and stay
 * bounded, and that forEachRow gives values as a query's text.
 */
#include "data/database.h"
#include "data/sqlitetext.h"
#include "fixture.h"

#include <QDataStream>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sqlite3.h>

using namespace vorn;
using namespace vorn::test;

namespace {
// A payload of one column "K_O_D" and one row, its cell written by `cell`, after the link.
template <typename F> QByteArray oneCellPayload(F cell, quint64 rows = 1, quint32 cells = 1)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // The stream version is fixed, so the bytes do not depend on the Qt the test runs with.
    out.setVersion(QDataStream::Qt_6_4);
    // An empty link, the single column name, then the row and cell counts the header claims.
    // Callers pass other counts to make the header disagree with the cells that follow.
    out << QByteArray() << QStringList{"K_O_D"} << rows << cells;
    cell(out);
    // The current row, 0.
    out << qint32(0);
    return payload;
}
// A version 3 payload of one column "K_O_D" and `rows` rows, `withMarks` saying whether marks come
// with them, and then `body` (the rows and the current row), little-endian as that version is.
QByteArray compactPayload(quint64 rows, quint8 withMarks, const QByteArray &body)
{
    QByteArray p;
    // Appends each value's bytes in little-endian order, its width taken from its type: quint16,
    // quint32 and quint64 give 2, 4 and 8 bytes.
    const auto put = [&p](auto value) {
        const auto le = qToLittleEndian(value);
        p.append(reinterpret_cast<const char *>(&le), sizeof le);
    };
    put(quint32(0)); // no link
    // One column, whose name is 5 UTF-16 code units long and is written unit by unit below.
    put(quint32(1));
    put(quint32(5));
    for (const QChar c : QStringView(u"K_O_D"))
        put(quint16(c.unicode()));
    put(rows);
    // The marks flag: 0 for no marks, 1 for a mark byte before each row; the crafted cases show 2
    // is refused.
    put(withMarks);
    return p + body;
}
// A text cell "A" and the current row 0, with a mark before the cell when `mark` is not negative.
QByteArray oneTextRow(int mark = -1)
{
    QByteArray b;
    if (mark >= 0)
        b += char(mark);
    // Type byte 1 for text, a length of 1 as a little-endian 32-bit count, then A as one UTF-16
    // little-endian unit: 7 bytes in all.
    b += QByteArray("\x01\x01\x00\x00\x00\x41\x00", 7);
    // Four zero bytes: the current row 0.
    return b + QByteArray(4, '\0');
}
} // namespace

class TestDatabase : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the shared classifier; m_dir keeps the file for the whole run.
    QString m_path;
    // Opened read-only once in initTestCase and used by most tests, so the later tests depend on
    // no test changing it.
    Database m_db;

private slots:
    void initTestCase()
    {
        m_path = m_dir.filePath("c.sqlite");
        // The rows mix upper- and lower-case Cyrillic, ё and Ё, a literal % and _, and a code with
        // a quote, which the tests below search for.
        createClassifier(m_path, "REVO_VI",
                         {"001 0000001|ТРАКТОРЫ КОЛЕСНЫЕ||1|",
                          "001 0000002|Тракторы гусеничные|001 0000001|2|", "002 0000001|Ёлки и ЁЖИКИ||1|",
                          "003 0000001|Tractors 100%_done||1|", "O'BRIEN|Код с кавычкой||1|"});
        m_db.open(m_path, Database::Mode::ReadOnly);
    }

    void likeIgnoresCaseForCyrillic_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("codes");
        // clang-format off
        QTest::newRow("lower finds upper") << "%трактор%" << QStringList{"001 0000001", "001 0000002"};
        QTest::newRow("upper finds lower") << "%ГУСЕНИЧ%" << QStringList{"001 0000002"};
        // ё in the pattern finds ЁЖИКИ, so ё and Ё fold like any other pair.
        QTest::newRow("yo") << "%ёжики%" << QStringList{"002 0000001"};
        QTest::newRow("latin") << "%TRACTORS%" << QStringList{"003 0000001"};
        QTest::newRow("prefix") << "трак%" << QStringList{"001 0000001", "001 0000002"};
        // _ matches exactly one character, here the space in "Ёлки и".
        QTest::newRow("one char") << "ёлки_и%" << QStringList{"002 0000001"};
        QTest::newRow("no match") << "%комбайн%" << QStringList{};
        // clang-format on
    }
    void likeIgnoresCaseForCyrillic()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, codes);
        RowSet rows =
            m_db.query("SELECT K_O_D FROM REVO_VI WHERE INTERPRET LIKE ? ORDER BY K_O_D", {pattern});
        QStringList found;
        for (rows.first(); !rows.eof(); rows.next())
            found << rows.value(0).toString();
        QCOMPARE(found, codes);
    }

    void likeEscapesWildcards()
    {
        // A typed % is searched as itself when escaped.
        RowSet rows =
            m_db.query("SELECT K_O_D FROM REVO_VI WHERE INTERPRET LIKE ? ESCAPE '\\'", {"%100\\%\\_%"});
        QCOMPARE(rows.recordCount(), 1);
        // No row contains "1000%".
        rows = m_db.query("SELECT K_O_D FROM REVO_VI WHERE INTERPRET LIKE ? ESCAPE '\\'", {"%1000\\%%"});
        QCOMPARE(rows.recordCount(), 0);
        // The lengths passed are byte counts of the pattern and the text. % spans "xx", and A and
        // B match a and b, so only the last letter decides the second call.
        QVERIFY(unicodeLike("a%b", 3, "AxxB", 4, 0));
        QVERIFY(!unicodeLike("a%b", 3, "AxxC", 4, 0));
    }

    void equalityCollationIgnoresCase()
    {
        // The UNICODE_NOCASE collation lets = match the upper-case stored text.
        QCOMPARE(m_db.scalar("SELECT count(*) FROM REVO_VI WHERE INTERPRET = ? COLLATE UNICODE_NOCASE",
                             {"тракторы колесные"})
                     .toInt(),
                 1);
    }

    void codeWithQuoteIsBound()
    {
        // The quote is bound as a value, never put into the SQL text.
        RowSet rows = m_db.query("SELECT INTERPRET FROM REVO_VI WHERE K_O_D = ?", {"O'BRIEN"});
        QCOMPARE(rows.recordCount(), 1);
        // inCodeSet builds a condition over one JSON array parameter. jsonArray must encode the
        // quote, the double quote and the backslash so that each code comes back intact. The code
        // that matches nothing drops out, leaving two rows, and the codes starting with digits
        // sort before O.
        rows = m_db.query("SELECT K_O_D FROM REVO_VI WHERE " + inCodeSet("K_O_D") + " ORDER BY K_O_D",
                          {Database::jsonArray({"O'BRIEN", "002 0000001", "missing\"\\"})});
        QCOMPARE(rows.recordCount(), 2);
        QCOMPARE(rows.value(0).toString(), QString("002 0000001"));
    }

    void refusedStatementThrows()
    {
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_db.query("SELECT nonsense FROM nowhere"));
        // A read-only connection refuses writes.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, m_db.exec("DELETE FROM REVO_VI"));
        // Still five rows: the refused DELETE changed nothing.
        QCOMPARE(m_db.scalar("SELECT count(*) FROM REVO_VI").toInt(), 5);
    }

    void openRefusesWhatIsNotADatabase_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("create");
        // clang-format off
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("text file") << QByteArray("this is not a database at all, just some text\n").repeated(100)
                                   << true;
        // 4096 zero bytes, with no SQLite header.
        QTest::newRow("empty header") << QByteArray(4096, '\0') << true;
        // clang-format on
    }
    void openRefusesWhatIsNotADatabase()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, create);
        // Each row uses its own file, named by its data tag.
        const QString path = m_dir.filePath(QString("bad-%1.sqlite").arg(QTest::currentDataTag()));
        if (create)
            writeFile(path, content);
        Database db;
        // The file is refused at open, not at the first query, and the connection is left closed.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, db.open(path, Database::Mode::ReadOnly));
        QVERIFY(!db.isOpen());
        // Opening read-only never creates a missing file.
        QCOMPARE(QFileInfo::exists(path), create); // never created
    }

    void cursorWalks()
    {
        RowSet rows = m_db.query("SELECT K_O_D, INTERPRET FROM REVO_VI ORDER BY K_O_D");
        QCOMPARE(rows.recordCount(), 5);
        // recNo counts from 1, and a fresh result stands on its first row.
        QCOMPARE(rows.recNo(), 1);
        int n = 0;
        for (rows.first(); !rows.eof(); rows.next())
            ++n;
        QCOMPARE(n, 5);
        rows.last();
        // In K_O_D order the code that starts with a letter comes last.
        QCOMPARE(rows.text("K_O_D"), QString("O'BRIEN"));
        // From 5, moving back 2 gives 3. Moving forward 100 stops on the last row, 5, rather than
        // failing.
        rows.moveBy(-2);
        QCOMPARE(rows.recNo(), 3);
        rows.moveBy(100);
        QCOMPARE(rows.recNo(), 5);
        // A bookmark brings the cursor back to the row it was taken on; an unknown bookmark
        // returns false and leaves the cursor alone.
        const QString mark = rows.bookmark();
        rows.first();
        QVERIFY(rows.gotoBookmark(mark));
        QCOMPARE(rows.recNo(), 5);
        QVERIFY(!rows.gotoBookmark("x"));
        RowSet empty = m_db.query("SELECT * FROM REVO_VI WHERE 0");
        QVERIFY(empty.isEmpty());
        QVERIFY(empty.eof());
        // An empty result is at eof with recNo 0.
        QCOMPARE(empty.recNo(), 0);
    }

    void locateOptions_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("options");
        QTest::addColumn<int>("recNo"); // 0: not found, cursor stays
        // clang-format off
        QTest::newRow("exact") << "K_O_D" << "002 0000001" << int(RowSet::NoOptions) << 3;
        // Without PartialKey the whole value must match.
        QTest::newRow("exact needs whole key") << "K_O_D" << "002" << int(RowSet::NoOptions) << 0;
        QTest::newRow("partial") << "K_O_D" << "002" << int(RowSet::PartialKey) << 3;
        // The stored text is upper case, so only CaseInsensitive finds it.
        QTest::newRow("case sensitive") << "INTERPRET" << "тракторы колесные" << int(RowSet::NoOptions) << 0;
        QTest::newRow("case insensitive")
            << "INTERPRET" << "тракторы колесные" << int(RowSet::CaseInsensitive) << 1;
        // Both options together find "Tractors 100%_done", row 4, from its lower-case start.
        QTest::newRow("both") << "INTERPRET" << "tractors" << int(RowSet::CaseInsensitive | RowSet::PartialKey) << 4;
        // clang-format on
    }
    void locateOptions()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, options);
        QFETCH(int, recNo);
        RowSet rows = m_db.query("SELECT * FROM REVO_VI ORDER BY K_O_D");
        // The cursor starts on row 2, so a failed locate can be seen to leave it there. The
        // case-insensitive row finds row 1, so the search runs from the first row, not from the
        // cursor.
        rows.setRecNo(2);
        QCOMPARE(rows.locate(field, value, options), recNo != 0);
        QCOMPARE(rows.recNo(), recNo != 0 ? recNo : 2);
    }

    void persistedRowsRoundTrip()
    {
        RowSet rows = m_db.query("SELECT * FROM REVO_VI ORDER BY K_O_D DESC");
        // Descending order and cursor 4 make the saved order and position differ from those of a
        // fresh query.
        rows.setRecNo(4);
        const QString file = m_dir.filePath("Exit.db");
        // The second argument is stored as the file's link, and loadSaved returns it.
        rows.saveToFile(file, "work-state digest");
        const SavedRowSet saved = RowSet::loadSaved(file);
        QCOMPARE(saved.link, std::optional<QByteArray>("work-state digest"));
        RowSet loaded = saved.rows;
        QCOMPARE(loaded.columns(), rows.columns());
        QCOMPARE(loaded.recordCount(), rows.recordCount());
        for (int r = 0; r < rows.recordCount(); ++r)
            for (int c = 0; c < rows.columns().size(); ++c)
                QCOMPARE(loaded.valueAt(r, c), rows.valueAt(r, c));
        QCOMPARE(loaded.recNo(), 4);
        // A clone shares the rows and has a cursor of its own.
        RowSet clone = loaded.clone();
        // This compares pointers, not contents: the clone shares the rows.
        QCOMPARE(clone.data().get(), loaded.data().get());
        clone.last();
        // Moving the clone leaves the original's cursor on 4.
        QCOMPARE(loaded.recNo(), 4);
    }

    // The marks come back with the rows when they were saved with them; files of the earlier versions
    // are still read, with their link and without marks.
    void persistedFormsAreRead_data()
    {
        QTest::addColumn<int>("form"); // 3 with marks, 0 without; 2 and 1 as the earlier versions wrote
        QTest::newRow("marks") << 3;
        QTest::newRow("no marks") << 0;
        QTest::newRow("version 2") << 2;
        QTest::newRow("version 1") << 1;
    }
    void persistedFormsAreRead()
    {
        QFETCH(int, form);
        RowSet rows = m_db.query("SELECT * FROM REVO_VI ORDER BY K_O_D");
        rows.setRecNo(3);
        // One mark byte per row; index 1 and the last row are marked.
        std::vector<char> marks(size_t(rows.recordCount()), 0);
        marks[1] = marks.back() = 1;
        const QString file = m_dir.filePath("forms.db");
        if (form == 1 || form == 2)
            writeFile(file, earlierRowSetFile(rows, form == 2 ? std::optional<QByteArray>("digest")
                                                              : std::nullopt));
        else
            rows.saveToFile(file, "digest", form == 3 ? &marks : nullptr);
        const SavedRowSet saved = RowSet::loadSaved(file);
        // Version 1 loads without a link; version 2 and both new forms keep "digest".
        QCOMPARE(saved.link, form == 1 ? std::nullopt : std::optional<QByteArray>("digest"));
        // Marks come back only from a file saved with them.
        QCOMPARE(saved.marks, form == 3 ? std::optional(marks) : std::nullopt);
        QCOMPARE(saved.rows.columns(), rows.columns());
        QCOMPARE(saved.rows.recordCount(), rows.recordCount());
        for (int r = 0; r < rows.recordCount(); ++r)
            for (int c = 0; c < rows.columns().size(); ++c)
                QCOMPARE(saved.rows.valueAt(r, c), rows.valueAt(r, c));
        QCOMPARE(saved.rows.recNo(), 3);
    }

    // Version 3 files with a valid checksum that no program wrote: refused as damaged, with nothing
    // allocated for a count the file cannot hold.
    void craftedCompactFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The well-formed text row that every damaged case starts from.
        const auto text = oneTextRow();
        // clang-format off
        QTest::newRow("unknown cell type") << rowSetFile(compactPayload(1, 0, "\x07" + text.sliced(1)), 3);
        // Marks are on, but the mark byte is 2.
        QTest::newRow("mark other than 0 or 1") << rowSetFile(compactPayload(1, 1, oneTextRow(2)), 3);
        // A marks flag of 2, which is neither 0 nor 1.
        QTest::newRow("marks flag 2") << rowSetFile(compactPayload(1, 2, oneTextRow(1)), 3);
        // 2^60 rows claimed for about a dozen bytes; the count must be refused before any room is
        // reserved for it.
        QTest::newRow("more rows than bytes") << rowSetFile(compactPayload(quint64(1) << 60, 0, text), 3);
        // A text length of 0x7ffffff0 units with no text behind it.
        QTest::newRow("text past the end") << rowSetFile(compactPayload(1, 0,
            QByteArray("\x01\xf0\xff\xff\x7f", 5) + QByteArray(4, '\0')), 3);
        // One stray byte after the current row.
        QTest::newRow("bytes after the end") << rowSetFile(compactPayload(1, 0, text + "x"), 3);
        // Two rows claimed, one given.
        QTest::newRow("cut in the last row") << rowSetFile(compactPayload(2, 0, text), 3);
        // A version 3 payload sealed with the version 2 checksum.
        QTest::newRow("checksum of version 2") << rowSetFile(compactPayload(1, 0, text), 2);
        // clang-format on
    }
    void craftedCompactFileIsRefused()
    {
        QFETCH(QByteArray, file);
        // Every case throws DatabaseError rather than giving a partial result.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, RowSet::fromBytes(file, "Exit.db"));
        // The same bytes less the damage are read: the test reaches the part it means.
        const SavedRowSet good =
            RowSet::fromBytes(rowSetFile(compactPayload(1, 1, oneTextRow(1)), 3), "Exit.db");
        QCOMPARE(good.rows.valueAt(0, 0), QVariant(QString("A")));
        QCOMPARE(good.marks, std::optional(std::vector<char>{1}));
    }

    // The checksum version 3 files carry: a changed value would refuse every Exit.db of an earlier run.
    void compactChecksumKeepsItsValues_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<quint32>("sum");
        QByteArray allBytes;
        for (int i = 0; i < 256; ++i)
            allBytes.append(char(i));
        // clang-format off
        QTest::newRow("empty") << QByteArray() << 0x104458e3u;
        QTest::newRow("shorter than a word") << QByteArray("0123456") << 0xec2b68dcu;
        QTest::newRow("one word") << QByteArray("01234567") << 0x13850e34u;
        QTest::newRow("a word and a byte") << QByteArray("012345678") << 0x03dd6476u;
        QTest::newRow("all bytes") << allBytes << 0xbf3fa4cfu;
        // clang-format on
    }
    void compactChecksumKeepsItsValues()
    {
        QFETCH(QByteArray, payload);
        QFETCH(quint32, sum);
        // The version is passed by number. A version 3 payload sealed with version 2's sum is
        // refused above, so the two versions sum differently.
        QCOMPARE(RowSet::payloadChecksum(3, payload), sum);
    }

    void damagedPersistedFileIsRefused_data()
    {
        QTest::addColumn<int>("cut");    // bytes cut from the end, or -1
        QTest::addColumn<int>("flipAt"); // a byte changed, or -1
        // clang-format off
        QTest::newRow("truncated") << 10 << -1;
        // Byte 60 is xored with 0x5a.
        QTest::newRow("bit flip in a row") << -1 << 60;
        // The file becomes the text that SQLite files begin with, which is not the row-set format.
        QTest::newRow("not ours") << -2 << -1;
        // clang-format on
    }
    void damagedPersistedFileIsRefused()
    {
        QFETCH(int, cut);
        QFETCH(int, flipAt);
        const QString file = m_dir.filePath("damaged.db");
        // A fresh save of the whole shared table is the file that each row damages.
        m_db.query("SELECT * FROM REVO_VI").saveToFile(file);
        QByteArray bytes = readFile(file).toLatin1();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
        f.close();
        if (cut > 0)
            bytes.chop(cut);
        if (cut == -2)
            bytes = "SQLite format 3";
        if (flipAt >= 0)
            bytes[flipAt] = char(bytes[flipAt] ^ 0x5a);
        writeFile(file, bytes);
        // loadFromFile refuses each damaged form with DatabaseError.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, RowSet::loadFromFile(file));
    }

    // Every value a query gives comes back as it was saved, with its type.
    void persistedValuesKeepTheirTypes()
    {
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so integers must not pass
        // through floating point. The empty text must stay text and not become NULL, and the blob
        // must stay bytes.
        RowSet rows = m_db.query("SELECT 7, -9007199254740993, 2.5, 'текст ✓', '', x'00ff10', NULL");
        const QString file = m_dir.filePath("values.db");
        rows.saveToFile(file);
        const RowSet loaded = RowSet::loadFromFile(file);
        QCOMPARE(loaded.columns(), rows.columns());
        QCOMPARE(loaded.recordCount(), 1);
        for (int c = 0; c < rows.columns().size(); ++c) {
            // Types are compared as well as values, so a text-looking blob or a whole-number real
            // would fail here.
            QCOMPARE(loaded.valueAt(0, c).metaType(), rows.valueAt(0, c).metaType());
            QCOMPARE(loaded.valueAt(0, c), rows.valueAt(0, c));
        }
    }

    // Files with a valid checksum that no program wrote: refused as damaged, whatever they claim, with
    // nothing allocated for a count the file cannot hold.
    void craftedPersistedFileIsRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Turns a list of values into a cell callback that streams each of them in turn with a
        // fold expression.
        const auto write = [](auto... values) { return [=](QDataStream &out) { (out << ... << values); }; };
        // clang-format off
        QTest::newRow("list nested 50,000 deep") << nestedListRowSetFile(50000);
        // From here, cells are written field by field the way QDataStream writes a QVariant: type
        // id, null flag, then the value. A list is refused even with a single item.
        QTest::newRow("list of one value") << rowSetFile(oneCellPayload(
            write(quint32(QMetaType::QVariantList), qint8(0), quint32(1), QVariant(1LL))));
        // A date is a valid QVariant but not a type a query gives.
        QTest::newRow("date") << rowSetFile(oneCellPayload(write(QVariant(QDate(2020, 1, 1)))));
        // A user type named by its string.
        QTest::newRow("type by name") << rowSetFile(oneCellPayload(
            write(quint32(QMetaType::User), qint8(0), QByteArray("QVariantMap"))));
        // An integer flagged null but still carrying a value.
        QTest::newRow("null integer") << rowSetFile(oneCellPayload(
            write(quint32(QMetaType::LongLong), qint8(1), qint64(0))));
        // A text claiming 0x7ffffff0 bytes with none behind it.
        QTest::newRow("text past the end") << rowSetFile(oneCellPayload(
            write(quint32(QMetaType::QString), qint8(0), quint32(0x7ffffff0))));
        // Three bytes of text, while UTF-16 needs an even count.
        QTest::newRow("text of an odd length") << rowSetFile(oneCellPayload(
            write(quint32(QMetaType::QString), qint8(0), quint32(3), qint8(0), qint8(65), qint8(0))));
        QTest::newRow("blob past the end") << rowSetFile(oneCellPayload(
            write(quint32(QMetaType::QByteArray), qint8(0), quint32(0x7ffffff0))));
        // 2^60 rows claimed.
        QTest::newRow("more rows than bytes") << rowSetFile(oneCellPayload(
            write(QVariant(1LL)), quint64(1) << 60));
        // Two cells per row for one column.
        QTest::newRow("row of two cells") << rowSetFile(oneCellPayload(
            write(QVariant(1LL), QVariant(2LL)), 1, 2));
        // A stray byte after the payload, under a checksum that still matches.
        QTest::newRow("bytes after the end") << rowSetFile(oneCellPayload(write(QVariant(1LL))) + "x");
        // Sealed as version 4, which is unknown.
        QTest::newRow("unknown version") << rowSetFile(oneCellPayload(write(QVariant(1LL))), 4);
        // clang-format on
    }
    void craftedPersistedFileIsRefused()
    {
        QFETCH(QByteArray, file);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, RowSet::fromBytes(file, "Exit.db"));
        // The same bytes less the damage are read: the test reaches the part it means.
        QVERIFY(RowSet::fromBytes(rowSetFile(oneCellPayload([](QDataStream &out) { out << QVariant(1LL); })),
                                  "Exit.db")
                    .rows.valueAt(0, 0) == QVariant(1LL));
    }

    // Reads are kept prepared between runs; what they read is always the file as it is now.
    void keptReadsFollowTheFile()
    {
        const QString path = m_dir.filePath("kept.sqlite");
        // A file of its own, because this test writes and m_db is read-only.
        createClassifier(path, "REVO_VI", {"001|Один||1|", "002|Два||1|", "003|Три||1|"});
        Database db;
        db.open(path, Database::Mode::ReadWrite);
        Database writer;
        // A second connection to the same file makes the changes this connection has not prepared
        // for.
        writer.open(path, Database::Mode::ReadWrite);
        const QString one = "SELECT INTERPRET FROM REVO_VI WHERE K_O_D = ?";
        const QString all = "SELECT * FROM REVO_VI WHERE K_O_D = ?";
        // Runs both statements once so that the connection keeps them prepared.
        QCOMPARE(db.scalar(one, {"001"}).toString(), QString("Один"));
        const int columns = db.query(all, {"001"}).columns().size();
        // Another connection changes a row and the table's columns; this one's own write, too.
        QCOMPARE(writer.exec("UPDATE REVO_VI SET INTERPRET = ? WHERE K_O_D = ?", {"Первый", "001"}), 1);
        writer.exec("ALTER TABLE REVO_VI ADD COLUMN EXTRA TEXT");
        // The kept statements see both the other connection's update and, through SELECT *, the
        // added column.
        QCOMPARE(db.scalar(one, {"001"}).toString(), QString("Первый"));
        QCOMPARE(db.query(all, {"001"}).columns().size(), columns + 1);
        // A drop made through this connection itself is followed too.
        db.exec("ALTER TABLE REVO_VI DROP COLUMN EXTRA");
        QCOMPARE(db.query(all, {"002"}).columns().size(), columns);
        QCOMPARE(db.scalar(one, {"002"}).toString(), QString("Два"));

        // A read that fails halfway, and one that stops at its first row, leave no lock behind: the
        // other connection writes at once.
        const QString failing = "SELECT CASE WHEN K_O_D = '002' THEN json('не json') ELSE K_O_D END "
                                "FROM REVO_VI ORDER BY K_O_D";
        // Run twice, so the second run reuses the statement the failure left behind.
        for (int run = 0; run < 2; ++run)
            QVERIFY_THROWS_EXCEPTION(DatabaseError, db.query(failing));
        // scalar reads only the first row, leaving the statement unfinished.
        QCOMPARE(db.scalar("SELECT K_O_D FROM REVO_VI ORDER BY K_O_D").toString(), QString("001"));
        // With no busy wait, any lock still held by db makes the DELETE fail at once instead of
        // waiting.
        writer.exec("PRAGMA busy_timeout = 0");
        QCOMPARE(writer.exec("DELETE FROM REVO_VI WHERE K_O_D = ?", {"003"}), 1);
        // The deleted row is gone for db as well: 3 − 1 = 2.
        QCOMPARE(db.scalar("SELECT count(*) FROM REVO_VI").toInt(), 2);
    }

    // A connection closed and opened on another file reads that file, and keeps a bounded number of
    // statements.
    void keptReadsEndWithTheConnection()
    {
        const QString other = m_dir.filePath("other.sqlite");
        createClassifier(other, "REVO_VI", {"001 0000001|Другой файл||1|"});
        Database db;
        db.open(m_path, Database::Mode::ReadOnly);
        const QString sql = "SELECT INTERPRET FROM REVO_VI WHERE K_O_D = ?";
        QCOMPARE(db.scalar(sql, {"001 0000001"}).toString(), QString("ТРАКТОРЫ КОЛЕСНЫЕ"));
        db.close();
        // After reopening on another file, the same SQL text reads that file's row, so kept
        // statements do not outlive close.
        db.open(other, Database::Mode::ReadOnly);
        QCOMPARE(db.scalar(sql, {"001 0000001"}).toString(), QString("Другой файл"));

        // Three times as many distinct statements as the cache holds.
        for (int i = 0; i < 3 * int(Database::kCachedStatements); ++i)
            QCOMPARE(db.scalar(QString("SELECT %1 FROM REVO_VI").arg(i)).toInt(), i);
        int prepared = 0;
        // sqlite3_next_stmt walks every statement still prepared on the handle, so this counts
        // what is really kept, not what the cache reports.
        for (sqlite3_stmt *s = sqlite3_next_stmt(db.handle(), nullptr); s;
             s = sqlite3_next_stmt(db.handle(), s))
            ++prepared;
        QVERIFY2(prepared <= int(Database::kCachedStatements), qPrintable(QString::number(prepared)));
    }

    // Rows read one at a time give each column as the text of the value a query would read, whatever
    // the database holds: what is well-formed is taken as stored, the rest goes the way of the value.
    void rowTextIsTheValueAsText()
    {
        const QString path = m_dir.filePath("values.sqlite");
        // An empty file opens as an empty database, unlike the zero-filled file refused above.
        writeFile(path, {}); // an empty file is an empty database
        Database db;
        db.open(path, Database::Mode::ReadWrite);
        // v has no declared type, so each value keeps the storage class it was inserted with.
        db.exec("CREATE TABLE t (n INTEGER, v)");
        // NULL, integers including 2^53 + 1, reals including -0.0, 1e20 and 0.1, and blobs with
        // valid and invalid UTF-8; the texts that follow add malformed UTF-8 of many kinds.
        QList<QVariant> values{QVariant(), 42LL, -7LL, 9007199254740993LL,          1.5,
                               1e20,       0.1,  -0.0, QByteArray("blob \xd0\x96"), QByteArray("\xff\xfe")};
        // Text as some other program may have stored it, cast from bytes.
        QList<QByteArray> texts{"",
                                "plain ascii text over eight bytes",
                                "Тракторы колесные",
                                "\xef\xbb\xbf"
                                "BOM first",
                                "BOM \xef\xbb\xbf inside",
                                "surrogate \xed\xa0\x80",
                                "overlong \xc0\x80 \xe0\x9f\xbf",
                                "past the last \xf4\x90\x80\x80",
                                "cut short \xd0",
                                "cut \xe2\x82",
                                "emoji \xf0\x9f\x98\x80",
                                "noncharacter \xef\xbf\xbe",
                                "stray \x80 continuation",
                                "eight ascii bytes then \xff",
                                QByteArray("nul\0inside", 11),
                                "\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\x96\xd0\xd0"};
        // And random bytes, most of them near UTF-8, from a fixed seed.
        QRandomGenerator random(19);
        // 3000 strings of 0 to 11 bytes. Each byte is, one time in four, any byte, and otherwise
        // one of sixteen ASCII, lead and continuation bytes, so most strings come close to UTF-8.
        // Seed 19 makes every run the same.
        for (int i = 0; i < 3000; ++i) {
            QByteArray bytes;
            const int length = random.bounded(12);
            for (int k = 0; k < length; ++k) {
                static const char pieces[] = {'a',    '\x80', '\xbf', '\xc2', '\xd0', '\xdf', '\xe0', '\xed',
                                              '\xef', '\xf0', '\xf4', '\xf5', '\xa0', '\x9f', '\x90', '\xbb'};
                bytes += random.bounded(4) == 0 ? char(random.bounded(256)) : pieces[random.bounded(16)];
            }
            texts << bytes;
        }
        db.exec("BEGIN");
        for (int i = 0; i < values.size(); ++i)
            db.exec("INSERT INTO t VALUES (?, ?)", {i, values.at(i)});
        for (int i = 0; i < texts.size(); ++i)
            db.exec("INSERT INTO t VALUES (?, CAST(? AS TEXT))", {int(values.size() + i), texts.at(i)});
        db.exec("COMMIT");
        // Every byte string must have been stored as text.
        QCOMPARE(db.scalar("SELECT count(*) FROM t WHERE typeof(v) = 'text'").toInt(), int(texts.size()));

        // The reference is what the query path gives, read as QString and then as UTF-8.
        const RowSet expected = db.query("SELECT v, n FROM t ORDER BY n");
        int row = 0;
        const qint64 read = db.forEachRow("SELECT v, n FROM t ORDER BY n", {}, [&](const RowText &text) {
            const QByteArray wanted = expected.valueAt(row, 0).toString().toUtf8();
            // The column was created as v and is looked up as V, so fieldIndex ignores case here.
            const QByteArrayView got = text.utf8(text.fieldIndex("V"));
            // Besides matching bytes, the view must be followed by a NUL, and column 0 must give
            // the same view as the named lookup.
            if (got != wanted || (!got.isEmpty() && got.data()[got.size()] != '\0') || text.utf8(0) != got) {
                qWarning("row %d: %s, not %s", row, got.toByteArray().toHex(' ').constData(),
                         wanted.toHex(' ').constData());
                // Returning false stops the walk, so a mismatch leaves row short of the count and
                // the comparisons below fail.
                return false;
            }
            ++row;
            return true;
        });
        // forEachRow returns how many rows it passed to the callback.
        QCOMPARE(read, qint64(expected.recordCount()));
        QCOMPARE(row, expected.recordCount());
        // A callback that stops at once still counts the row it saw, so the result is 1.
        QCOMPARE(db.forEachRow("SELECT v FROM t", {}, [](const RowText &) { return false; }), qint64(1));
        // A statement that fails to prepare throws DatabaseError from forEachRow too.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError, db.forEachRow("SELECT nonsense FROM t", {}, [](const RowText &) { return true; }));
    }

    void catalogueConnectionWrites()
    {
        const QString path = m_dir.filePath("Catalog.sqlite");
        createCatalogue(path);
        Database cat;
        cat.open(path, Database::Mode::ReadWrite);
        // exec returns the number of rows changed; the quotes in both values are bound, not
        // spliced in.
        QCOMPARE(cat.exec("INSERT INTO Catalogue (Keyword, Name, Path) VALUES (?, ?, ?)",
                          {"OKVED", "спис'ок", "/tmp/it's here"}),
                 1);
        // The stored path comes back with its quote, so the value was written as given.
        QCOMPARE(cat.scalar("SELECT Path FROM Catalogue WHERE Name = ?", {"спис'ок"}).toString(),
                 QString("/tmp/it's here"));
    }
};

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"

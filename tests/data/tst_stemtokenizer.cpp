/*
 * Tests the stemming tokenizer both directly through `m_stemmer` and through the SQL side of
 * `Database`. `sameWord` and `tokens` check which word forms fold together and how text splits.
 * `brokenUtf8` drives the byte-level `tokenize` callback. The SQL tests check that
 * `vorn_code_keys` and `vorn_word_count` agree with `codeKeys()` and `tokens()`, and that an fts5
 * table using `vorn_stem` finds rows by stems. Each database test opens its own file in a fresh
 * temporary directory, so no state passes between rows.
 */
#include "data/database.h"
#include "data/stemtokenizer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vorn;

namespace {

// A connection to a new, empty database file, with the program's functions registered.
bool openEmpty(Database &db, const QString &path)
{
    // Opening for writing creates the file, or truncates it to zero bytes, so `db.open` meets an
    // existing empty file; the helper returns false only when the file cannot be created.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.close();
    db.open(path, Database::Mode::ReadWrite);
    return true;
}

} // namespace

class TestStemTokenizer : public QObject
{
    Q_OBJECT

    WordStemmer m_stemmer;

private slots:
    // QtTest runs `initTestCase` before any test function and runs none of them if it fails, so
    // every later slot may assume a usable stemmer.
    void initTestCase() { QVERIFY(m_stemmer.isValid()); }

    // Word forms that must meet in the index, and words that must stay apart.
    void sameWord_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("шина/шины") << "шина"
                                   << "шины" << true;
        QTest::newRow("шина/шин") << "шина"
                                  << "шин" << true;
        QTest::newRow("трактор/тракторы") << "трактор"
                                          << "тракторы" << true;
        QTest::newRow("трактор/тракторов") << "трактор"
                                           << "тракторов" << true;
        // These rows require ё to be read as е in either word and in any letter case.
        QTest::newRow("ёлка/елки") << "ёлка"
                                   << "елки" << true;
        QTest::newRow("елка/ёлки") << "елка"
                                   << "ёлки" << true;
        QTest::newRow("ёлка/елка") << "ёлка"
                                   << "елка" << true;
        QTest::newRow("Ёлки/ЕЛКА") << "Ёлки"
                                   << "ЕЛКА" << true;
        QTest::newRow("ТРАКТОРЫ/Тракторов") << "ТРАКТОРЫ"
                                            << "Тракторов" << true;
        QTest::newRow("колесные/колёсный") << "колесные"
                                           << "колёсный" << true;
        QTest::newRow("tractors/tractor") << "tractors"
                                          << "tractor" << true;
        QTest::newRow("Tyres/TYRE") << "Tyres"
                                    << "TYRE" << true;
        QTest::newRow("boxes/box") << "boxes"
                                   << "box" << true;
        QTest::newRow("companies/company") << "companies"
                                           << "company" << true;
        // Unlike ё, й is never folded into и, so these pairs must give different tokens.
        QTest::newRow("йод/иод") << "йод"
                                 << "иод" << false;
        QTest::newRow("Й/И") << "Й"
                             << "И" << false;
        QTest::newRow("бой/бои") << "бойня"
                                 << "боиня" << false;
        // The stem must not be cut so short that a different, shorter word meets it.
        QTest::newRow("трактор/тракт") << "трактор"
                                       << "тракт" << false;
        // Numbers are kept whole, so a longer number never shares a token with its prefix.
        QTest::newRow("28/280") << "28"
                                << "280" << false;
    }
    void sameWord()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        const QStringList ta = m_stemmer.tokens(a);
        const QStringList tb = m_stemmer.tokens(b);
        // Each input must give exactly one token, so comparing the two lists compares two single
        // stems.
        QCOMPARE(ta.size(), 1);
        QCOMPARE(tb.size(), 1);
        if (same)
            QCOMPARE(ta, tb);
        else
            QVERIFY2(ta != tb, qPrintable(ta.join(' ') + " = " + tb.join(' ')));
    }

    // How text splits into words, and which words are kept as written.
    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // The dot and comma split "28.41" into two number tokens, and letters are lowercased.
        QTest::newRow("digits kept") << "Код 28.41, ОКП 4520"
                                     << QStringList{"код", "28", "41", "окп", "4520"};
        QTest::newRow("letters and digits kept whole")
            << "Т150К A4 iPhone15" << QStringList{"т150к", "a4", "iphone15"};
        // The expected form keeps its plural ending, so a word mixing alphabets is lowercased but
        // not stemmed.
        QTest::newRow("mixed alphabets kept whole") << "Cтолы" << QStringList{"cтолы"};
        QTest::newRow("й kept") << "ЙОД" << QStringList{"йод"};
        QTest::newRow("ё read as е in a word kept whole")
            << "Ёлка2000 ПЁС5" << QStringList{"елка2000", "пес5"};
        // Quotes, asterisk, parentheses, minus, colon and caret all act as separators here; only
        // the Cyrillic word is stemmed.
        QTest::newRow("punctuation splits") << "\"шины\"*NEAR(-a:^b)" << QStringList{"шин", "near", "a", "b"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("only signs") << " .,;-\"* " << QStringList{};
    }
    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(m_stemmer.tokens(text), expected);
    }

    // Broken UTF-8 neither stalls nor overruns the scan, and byte ranges point into the text.
    void brokenUtf8()
    {
        // The bytes are "ab", a lone 0xD0 lead byte, 0xFF (never valid in UTF-8), then "шины",
        // then a three-byte sequence cut after its second byte at the end of the buffer.
        const QByteArray text = QByteArray("ab\xD0") + "\xFF" + QByteArray("шины\xE2\x82");
        QStringList forms;
        QList<QPair<int, int>> ranges;
        QCOMPARE(m_stemmer.tokenize(text.constData(), int(text.size()),
                                    [&](const char *t, int n, int s, int e) {
                                        forms << QString::fromUtf8(t, n);
                                        ranges << qMakePair(s, e);
                                        // Returning 0 from the callback lets the scan continue,
                                        // and `tokenize` itself must return 0.
                                        return 0;
                                    }),
                 0);
        QCOMPARE(forms, (QStringList{"ab", "шин"}));
        QCOMPARE(ranges.at(0), qMakePair(0, 2));
        // The byte range covers the word as written, not its stem: "шины" starts after 2+1+1 = 4
        // bytes and spans 8, so the range must be (4, 12).
        QCOMPARE(text.mid(ranges.at(1).first, ranges.at(1).second - ranges.at(1).first), QByteArray("шины"));
    }

    // The keys the index keeps for a code, made in SQL as codeKeys() makes them, ASCII or not.
    void codeKeysInSql_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("keys");
        // Signs are dropped and letters lowercased; when the code starts with letters, a second
        // key without them is added, as with "2841".
        QTest::newRow("section and digits") << "C.28.41"
                                            << "c2841 2841";
        QTest::newRow("digits only") << "01.11.11.110"
                                     << "011111110";
        QTest::newRow("blanks") << "001 0100000"
                                << "0010100000";
        QTest::newRow("letters only") << "AB"
                                      << "ab";
        // Letters after the digits stay in the single key, because only leading letters give a
        // second key.
        QTest::newRow("letters after digits") << "12-AB"
                                              << "12ab";
        QTest::newRow("letters between") << "Ab1C2"
                                         << "ab1c2 1c2";
        QTest::newRow("signs only") << "-.-"
                                    << "";
        // Cyrillic С yields the same keys as Latin C in the first row, while Ж stays Cyrillic.
        QTest::newRow("Cyrillic С") << "С.28.41"
                                    << "c2841 2841";
        QTest::newRow("Cyrillic Ж") << "Ж.01"
                                    << "ж01 01";
    }
    void codeKeysInSql()
    {
        QFETCH(QString, code);
        QFETCH(QString, keys);
        QCOMPARE(codeKeys(code), keys);
        QTemporaryDir dir;
        Database db;
        QVERIFY(openEmpty(db, dir.filePath("k.sqlite")));
        // The SQL function must give exactly the same string, so keys stored by SQL match keys
        // computed in C++.
        QCOMPARE(db.scalar(QStringLiteral("SELECT vorn_code_keys(?)"), {code}).toString(), keys);
    }

    // The index ranks names by their word count as the tokenizer counts words, without stemming them.
    void wordCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("words and signs") << "Шины, покрышки и камеры (новые)";
        QTest::newRow("digits and letters") << "Тракторы 60 кВт, model X5";
        QTest::newRow("signs only") << " -- , ";
        QTest::newRow("empty") << "";
        // `fromUtf8` turns the invalid 0xFF into a replacement character, so the SQL function
        // receives it as text.
        QTest::newRow("broken UTF-8 and control characters") << QString::fromUtf8("\x01шины\t\nё\xFFлки");
    }
    void wordCount()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        Database db;
        QVERIFY(openEmpty(db, dir.filePath("w.sqlite")));
        // The SQL count must equal the number of tokens, although the tokens themselves are
        // stemmed and the count is not.
        QCOMPARE(db.scalar(QStringLiteral("SELECT vorn_word_count(?)"), {text}).toInt(),
                 int(m_stemmer.tokens(text).size()));
    }

    // Every connection the program opens can create, write and read a table indexed with the tokenizer.
    void fullTextTableOnConnection()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("fts.sqlite");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Database db;
        db.open(path, Database::Mode::ReadWrite);
        // Creating the table works only if the connection has the `vorn_stem` tokenizer
        // registered.
        db.exec(QStringLiteral("CREATE VIRTUAL TABLE t USING fts5(name, tokenize = 'vorn_stem')"));
        db.exec(QStringLiteral("INSERT INTO t(rowid, name) VALUES (1, 'Шины для тракторов'), "
                               "(2, 'Ёлки новогодние'), (3, 'Иод'), (4, 'Tyres for TRACTORS')"));
        const auto rows = [&](const QString &word) {
            QList<qlonglong> out;
            const RowSet r = db.query(QStringLiteral("SELECT rowid FROM t WHERE t MATCH ? ORDER BY rowid"),
                                      {QStringLiteral("\"%1\"").arg(m_stemmer.tokens(word).join(' '))});
            for (int i = 0; i < r.recordCount(); ++i)
                out << r.valueAt(i, 0).toLongLong();
            return out;
        };
        QCOMPARE(rows("шина"), (QList<qlonglong>{1}));
        QCOMPARE(rows("ТРАКТОР"), (QList<qlonglong>{1}));
        QCOMPARE(rows("елка"), (QList<qlonglong>{2}));
        // "Иод" in row 3 must not match, because й is not folded into и.
        QCOMPARE(rows("йод"), (QList<qlonglong>{}));
        QCOMPARE(rows("tyre"), (QList<qlonglong>{4}));
        QCOMPARE(rows("tractor"), (QList<qlonglong>{4}));
        // The read-write connection is closed before the same file is opened read-only.
        db.close();

        // A read-only connection, as the program opens a classifier, reads the index too.
        Database ro;
        ro.open(path, Database::Mode::ReadOnly);
        // The phrase is passed already stemmed, so the match depends only on what the index
        // stored.
        QCOMPARE(
            ro.scalar(QStringLiteral("SELECT count(*) FROM t WHERE t MATCH ?"), {QStringLiteral("\"шин\"")})
                .toInt(),
            1);
    }
};

QTEST_GUILESS_MAIN(TestStemTokenizer)
#include "tst_stemtokenizer.moc"

#include "platform/checksum.h"

#include <QTest>

using namespace vorn;

Q_DECLARE_METATYPE(vorn::Fnv1aStep)

// The sums are stored in files: a changed value would make every file of an earlier run read as damaged.
// The byte-wise values are the published FNV-1a vectors; the word-wise ones are those the files hold.
class TestChecksum : public QObject
{
    Q_OBJECT

    static QByteArray allBytes()
    {
        QByteArray bytes;
        for (int i = 0; i < 256; ++i)
            bytes.append(char(i));
        return bytes;
    }

private slots:
    void knownValues_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<Fnv1aStep>("step");
        QTest::addColumn<quint64>("sum");
        const QByteArray fox("The quick brown fox jumps over the lazy dog");
        // clang-format off
        QTest::newRow("byte: empty") << QByteArray() << Fnv1aStep::Byte << 0xcbf29ce484222325ull;
        QTest::newRow("byte: a") << QByteArray("a") << Fnv1aStep::Byte << 0xaf63dc4c8601ec8cull;
        QTest::newRow("byte: foobar") << QByteArray("foobar") << Fnv1aStep::Byte << 0x85944171f73967e8ull;
        QTest::newRow("byte: one word") << QByteArray("01234567") << Fnv1aStep::Byte << 0x593c2a4dd0080bfdull;
        QTest::newRow("byte: fox") << fox << Fnv1aStep::Byte << 0xf3f9b7f5e7e47110ull;
        QTest::newRow("byte: all bytes") << allBytes() << Fnv1aStep::Byte << 0x4242dc5249c33625ull;
        // Shorter than a word: the same as byte-wise.
        QTest::newRow("word: empty") << QByteArray() << Fnv1aStep::Word << 0xcbf29ce484222325ull;
        QTest::newRow("word: seven") << QByteArray("0123456") << Fnv1aStep::Word << 0x8f3c28601af603b8ull;
        QTest::newRow("word: one word") << QByteArray("01234567") << Fnv1aStep::Word << 0x923ea2a7104eb9afull;
        QTest::newRow("word: word and a byte") << QByteArray("012345678") << Fnv1aStep::Word
                                               << 0xcf27f8e0b5c55b95ull;
        QTest::newRow("word: fox") << fox << Fnv1aStep::Word << 0xaa49e9e4f736e6edull;
        QTest::newRow("word: all bytes") << allBytes() << Fnv1aStep::Word << 0x0e87008cc580a025ull;
        // clang-format on
    }
    void knownValues()
    {
        QFETCH(QByteArray, input);
        QFETCH(Fnv1aStep, step);
        QFETCH(quint64, sum);
        QCOMPARE(fnv1a64(input, step), sum);
    }
};

QTEST_GUILESS_MAIN(TestChecksum)
#include "tst_checksum.moc"

// The encoding guess for the text files users bring and the program keeps: valid UTF-8, Windows-1251
// (whose Cyrillic forms valid UTF-8 pairs now and then), and UTF-8 damaged in a few places.
#include "platform/textcodec.h"

#include "verifyok.h"

#include <QTest>

using namespace vorn;

Q_DECLARE_METATYPE(vorn::EncodingGuess::Kind)

namespace {

QByteArray ansi(const QString &text)
{
    return encodeAnsi(text);
}

} // namespace

class TestTextCodec : public QObject
{
    Q_OBJECT

private slots:
    void guess_data()
    {
        using Kind = EncodingGuess::Kind;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<qint64>("line"); // of the first invalid sequence, 0 for none
        QTest::addColumn<qint64>("byte");
        QTest::addColumn<QString>("text"); // decodeText's result, when it reads the bytes
        const QString names = QStringLiteral("01,Зерновые культуры\r\n02,Овощи и бахчевые\r\n");
        // clang-format off
        QTest::newRow("ASCII") << QByteArray("A,b\r\n") << Kind::Utf8 << 0LL << 0LL << "A,b\r\n";
        QTest::newRow("UTF-8") << names.toUtf8() << Kind::Utf8 << 0LL << 0LL << names;
        QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + names.toUtf8() << Kind::Utf8 << 0LL << 0LL << names;
        QTest::newRow("Windows-1251") << ansi(names) << Kind::Ansi << 1LL << 4LL << names;
        // Windows-1251 text whose bytes hold valid UTF-8 pairs: "М»" and "ДЁ".
        QTest::newRow("«ГАЗПРОМ»") << ansi("«ГАЗПРОМ»") << Kind::Ansi << 1LL << 1LL << "«ГАЗПРОМ»";
        QTest::newRow("ДЁГОТЬ") << ansi("1,ДЁГОТЬ\n") << Kind::Ansi << 1LL << 5LL << "1,ДЁГОТЬ\n";
        QTest::newRow("UTF-8, one byte damaged")
            << names.toUtf8().replace(43, 1, "\xFF") << Kind::DamagedUtf8 << 2LL << 6LL << "";
        QTest::newRow("UTF-8, a sequence cut short")
            << names.toUtf8() + "\xD0" << Kind::DamagedUtf8 << 3LL << 1LL << "";
        QTest::newRow("UTF-8, an overlong form")
            << names.toUtf8().insert(2, "\xC0\xAF") << Kind::DamagedUtf8 << 1LL << 3LL << "";
        // clang-format on
    }
    void guess()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(EncodingGuess::Kind, kind);
        QFETCH(qint64, line);
        QFETCH(qint64, byte);
        QFETCH(QString, text);
        const EncodingGuess guess = guessEncoding(bytes);
        QCOMPARE(guess.kind, kind);
        QCOMPARE(guess.line, line);
        QCOMPARE(guess.byte, byte);
        const Result<QString> decoded = decodeText(bytes);
        if (kind == EncodingGuess::Kind::DamagedUtf8) {
            QVERIFY(!decoded.ok());
            QVERIFY2(decoded.error().contains(QStringLiteral("строке %1, байт %2").arg(line).arg(byte)),
                     qPrintable(decoded.error()));
            // Readers that take what they can get the UTF-8 text with the damage replaced.
            QVERIFY(decodeAnsiOrUtf8(bytes).contains(QStringLiteral("Зерновые культуры")));
        } else {
            VORN_VERIFY_OK(decoded);
            QCOMPARE(decoded.value(), text);
            QCOMPARE(decodeAnsiOrUtf8(bytes), text);
        }
    }
};

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"

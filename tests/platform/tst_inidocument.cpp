/*
 * Tests IniDocument, which parses INI text into sections and keys and looks them up without regard
 * to case. It changes values where they stand and writes CRLF text in the code page or in UTF-8.
 * Values are kept verbatim, spaces and '=' signs included. Lines that are not touched survive a
 * rewrite in place, and a saved file loads back the same from either encoding.
 */
#include "platform/inidocument.h"
#include "platform/textcodec.h"
#include "verifyok.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vorn;

class TestIniDocument : public QObject
{
    Q_OBJECT

private slots:
    void valuesAreVerbatim()
    {
        const IniDocument doc = IniDocument::fromText("; comment\r\n[List]\r\nBase=REVO_VI\r\nComment=  с "
                                                      "пробелами = и знаком  \r\nSelect=('a','b')\r\n");
        // Section and key names match regardless of case, while keys returns the names in file
        // order with their own case.
        QCOMPARE(doc.value("list", "base"), QString("REVO_VI"));
        QCOMPARE(doc.value("List", "Comment"), QString("  с пробелами = и знаком  "));
        QCOMPARE(doc.value("List", "Select"), QString("('a','b')"));
        // The third argument is returned when the key is missing.
        QCOMPARE(doc.value("List", "Missing", "x"), QString("x"));
        QCOMPARE(doc.keys("List"), (QStringList{"Base", "Comment", "Select"}));
    }

    void setValueKeepsEverythingElse()
    {
        // The input has LF line ends, and toText writes every line back with CRLF.
        IniDocument doc =
            IniDocument::fromText("; head\n[Other]\nKey=1\n\n[List]\nExtra=keep\nBase=OLD\n\n[Tail]\nT=2\n");
        doc.setValue("List", "Base", "NEW");
        // A new key goes after the section's last entry, before its blank line. A new section is
        // added at the end of the text.
        doc.setValue("List", "Select", "('x')");
        doc.setValue("New", "K", "v");
        QCOMPARE(doc.toText(),
                 QString("; head\r\n[Other]\r\nKey=1\r\n\r\n[List]\r\nExtra=keep\r\nBase=NEW\r\n"
                         "Select=('x')\r\n\r\n[Tail]\r\nT=2\r\n[New]\r\nK=v\r\n"));
        doc.removeSection("Other");
        QVERIFY(!doc.hasSection("Other"));
        QVERIFY(doc.hasKey("Tail", "T"));
    }

    void longValuesAndCodePages()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("x.ini");
        QString longValue = "(";
        // Builds "('000','001',…,'999')", 1000 quoted three-digit codes; chop removes the trailing
        // comma.
        for (int i = 0; i < 1000; ++i)
            longValue += QString("'%1',").arg(i, 3, 10, QChar('0'));
        longValue.chop(1);
        longValue += ")";
        IniDocument doc;
        doc.setValue("Work", "Base", "REVO_VI");
        doc.setValue("Work", "Comment", "Тракторы");
        doc.setValue("Work", "Select", longValue);
        VORN_VERIFY_OK(doc.saveAnsi(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // saveAnsi writes the Cyrillic comment as code-page bytes and not as UTF-8, yet load reads
        // both forms back the same.
        QVERIFY(bytes.contains(encodeAnsi("Тракторы")));
        QVERIFY(!bytes.contains(QString("Тракторы").toUtf8()));
        Result<IniDocument> back = IniDocument::load(path);
        VORN_VERIFY_OK(back);
        QCOMPARE(back.value().value("Work", "Select"), longValue);
        QCOMPARE(back.value().value("Work", "Comment"), QString("Тракторы"));
        // The same file in UTF-8 reads the same.
        VORN_VERIFY_OK(back.value().saveUtf8(path));
        back = IniDocument::load(path);
        VORN_VERIFY_OK(back);
        QCOMPARE(back.value().value("Work", "Comment"), QString("Тракторы"));
        // A missing file gives a failed Result rather than an empty document.
        QVERIFY(!IniDocument::load(dir.filePath("missing.ini")).ok());
    }
};

QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_inidocument.moc"

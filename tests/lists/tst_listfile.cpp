/*
 * Exercises ListFile::write and ListFile::read on the [List] section of a list file. The tests
 * also check mergeListCodeSets on its own. write takes Base, Date, Comment, Unselect and Select
 * texts. read parses them back against an expected classifier keyword into a ListFileContent. Each
 * test works in its own QTemporaryDir and inspects the result either as raw bytes through
 * readBytes or through read. Broken or unreadable files are expected to come back as empty code
 * sets, with a problem text that names the cause.
 */
#include "lists/listfile.h"
#include "platform/textcodec.h"

#include "fixture.h"
#include "verifyok.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

namespace {
// Returns an empty array when the file can't be opened, so a missing file shows up as a failed
// comparison in the test rather than failing here.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestListFile : public QObject
{
    Q_OBJECT

private slots:
    void newFileHasTheFiveKeysInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.lst");
        // The arguments go in the file's key order, Base, Date, Comment, Unselect, Select. The
        // Comment's leading and trailing spaces must survive unchanged, and an empty Select is
        // still written as a key with no value.
        VORN_VERIFY_OK(ListFile::write(path, {"OKVED", "01.02.2024", "  мой список  ", "('A','B')", ""}));
        const QByteArray bytes = readBytes(path);
        QCOMPARE(decodeAnsiOrUtf8(bytes),
                 QString("[List]\r\nBase=OKVED\r\nDate=01.02.2024\r\n"
                         "Comment=  мой список  \r\nUnselect=('A','B')\r\nSelect=\r\n"));
        // Written in the code page, not UTF-8: "м" is one byte.
        QVERIFY(bytes.contains(char(0xEC)));
        // Reading with the same keyword gives an empty problem, and the empty Select value yields
        // an empty set rather than an error.
        const ListFileContent back = ListFile::read(path, "OKVED");
        QCOMPARE(back.problem, QString());
        QCOMPARE(back.unselected.codes(), (QStringList{"A", "B"}));
        QVERIFY(back.selected.isEmpty());
    }

    void handMadeFileKeepsItsOtherContent()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("hand.lst");
        // The hand-made file has a comment line, sections before and after [List], blank lines, an
        // unknown key Extra, and Select ahead of Unselect. None of it may be lost or reordered
        // when the list is written over it.
        const QString text =
            "; сделан вручную\r\n[Info]\r\nAuthor=Иванов\r\n\r\n[List]\r\nBase=OKVED\r\n"
            "Extra=оставить\r\nComment=Старый комментарий\r\nSelect=('B')\r\nUnselect=('A')\r\n"
            "\r\n[Tail]\r\nX=1\r\n";
        writeFile(path, encodeAnsi(text));
        ListFileContent read = ListFile::read(path, "OKVED");
        QCOMPARE(read.problem, QString());
        QCOMPARE(read.unselected.codes(), QStringList{"A"});
        QCOMPARE(read.selected.codes(), QStringList{"B"});

        VORN_VERIFY_OK(ListFile::write(path, {"OKVED", "d", "Новый", "('A','C')", "('B')"}));
        // The five keys are replaced where they stood; Date is new and goes after the section's entries.
        QCOMPARE(decodeAnsiOrUtf8(readBytes(path)),
                 QString("; сделан вручную\r\n[Info]\r\nAuthor=Иванов\r\n\r\n[List]\r\nBase=OKVED\r\n"
                         "Extra=оставить\r\nComment=Новый\r\nSelect=('B')\r\nUnselect=('A','C')\r\nDate=d\r\n"
                         "\r\n[Tail]\r\nX=1\r\n"));
    }

    void longListOpensWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("long.lst");
        CodeSet codes;
        for (int i = 0; i < 3000; ++i)
            codes.append(QString("%1.%2").arg(i / 100, 2, 10, QChar('0')).arg(i % 100, 2, 10, QChar('0')));
        // Makes sure the Unselect text is longer than 20470 characters before the round trip, so
        // the whole long value must be written and read back.
        QVERIFY(codes.toText().size() > 2047 * 10);
        VORN_VERIFY_OK(ListFile::write(path, {"OKVED", "d", "", codes.toText(), "('X')"}));
        const ListFileContent back = ListFile::read(path, "OKVED");
        QCOMPARE(back.unselected.size(), 3000);
        QCOMPARE(back.unselected, codes);
        QCOMPARE(back.selected.codes(), QStringList{"X"});
    }

    void commentOutsideTheCodePageIsKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("u.lst");
        // The two CJK characters can't be written in the list code page, so the test only demands
        // that decodeAnsiOrUtf8 returns the whole comment, whatever bytes write chose.
        const QString comment = QString::fromUtf8("список \u4e2d\u6587");
        VORN_VERIFY_OK(ListFile::write(path, {"OKVED", "d", comment, "('A')", ""}));
        QVERIFY(decodeAnsiOrUtf8(readBytes(path)).contains("Comment=" + comment + "\r\n"));
    }

    void badFilesReadAsAnEmptyList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("problem"); // a word the reason must hold
        // clang-format off
        QTest::newRow("not ini") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0binary", 18) << "[List]";
        QTest::newRow("no section") << QByteArray("[Work]\r\nBase=OKVED\r\nUnselect=('A')\r\n") << "[List]";
        QTest::newRow("truncated") << QByteArray("[List]\r\nBase=OKVED\r\nUnselect=('A','B") << "Unselect";
        QTest::newRow("bad select") << QByteArray("[List]\r\nBase=OKVED\r\nUnselect=('A')\r\nSelect=B,C\r\n")
                                    << "Select";
        QTest::newRow("other classifier") << QByteArray("[List]\r\nBase=OKP\r\nUnselect=('A')\r\n") << "OKP";
        QTest::newRow("base differs in case")
            << QByteArray("[List]\r\nBase=okved\r\nUnselect=('A')\r\n") << "okved";
        QTest::newRow("empty file") << QByteArray() << "[List]";
        QTest::newRow("damaged UTF-8")
            << QByteArray("[List]\r\nBase=OKVED\r\nComment=") + QString("мой список").toUtf8() +
                   "\xFF\r\nUnselect=('A')\r\n" << "строке 3, байт 28";
        // clang-format on
    }
    void badFilesReadAsAnEmptyList()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath("bad.lst");
        writeFile(path, bytes);
        // Every file is read against "OKVED", so the classifier rows fail only on the Base key.
        const ListFileContent read = ListFile::read(path, "OKVED");
        QVERIFY(read.unselected.isEmpty());
        QVERIFY(read.selected.isEmpty());
        QVERIFY2(read.problem.contains(problem), qPrintable(read.problem));
    }

    void missingFileIsAProblemNotACrash()
    {
        // A path under a folder that doesn't exist must give a problem text and an empty list, not
        // a failure of the call.
        const ListFileContent read = ListFile::read("/nonexistent/x.lst", "OKVED");
        QVERIFY(!read.problem.isEmpty());
        QVERIFY(read.unselected.isEmpty());
    }

    void unwritablePlaceFailsAndSaysWhy()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("file"), "x"); // a file where the folder should be
        const Status written = ListFile::write(dir.filePath("file/x.lst"), {"OKVED", "d", "", "('A')", ""});
        QVERIFY(!written.ok());
        QVERIFY(!written.error().isEmpty());
        // The file that blocks the folder must be left as it was after the failed write.
        QCOMPARE(readFile(dir.filePath("file")), QString("x"));
    }

    void mergeJoinsUnmarkedThenMarked_data()
    {
        QTest::addColumn<QString>("unselected");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("merged");
        // clang-format off
        QTest::newRow("both") << "('a','b')"
                              << "('c')"
                              << "('a','b','c')";
        QTest::newRow("no unmarked") << ""
                                     << "('c')"
                                     << "('c')";
        QTest::newRow("no marked") << "('a')"
                                   << ""
                                   << "('a')";
        QTest::newRow("none") << ""
                              << ""
                              << "";
        // A code present in both sets appears once, at its place among the unmarked codes, so "b"
        // is not repeated at the end.
        QTest::newRow("overlap comes once") << "('a','b')"
                                            << "('b')"
                                            << "('a','b')";
        // clang-format on
    }
    void mergeJoinsUnmarkedThenMarked()
    {
        QFETCH(QString, unselected);
        QFETCH(QString, selected);
        QFETCH(QString, merged);
        // value() assumes each text parses. An empty string gives an empty set, which prints back
        // as an empty string, as the "none" row requires.
        QCOMPARE(mergeListCodeSets(CodeSet::fromText(unselected).value(), CodeSet::fromText(selected).value())
                     .toText(),
                 merged);
    }
};

QTEST_GUILESS_MAIN(TestListFile)
#include "tst_listfile.moc"

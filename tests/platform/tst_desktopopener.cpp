#include "fakedesktop.h"
#include "platform/desktopopener.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vorn;
using namespace vorn::test;

Q_DECLARE_METATYPE(FakeDesktop::Application)

// The desktop's opener, as the program runs it, on a desktop made for the test.
class TestDesktopOpener : public QObject
{
    Q_OBJECT

private slots:
    void openerSaysWhetherAnApplicationTookTheFile_data()
    {
        using App = FakeDesktop::Application;
        QTest::addColumn<App>("application");
        QTest::addColumn<bool>("openerOnPath");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<QString>("reason"); // empty: opened
        // clang-format off
        QTest::newRow("opens")           << App::Opens        << true  << true  << "";
        QTest::newRow("runs on")         << App::KeepsRunning << true  << true  << "";
        QTest::newRow("says no")         << App::Fails        << true  << true  << "xdg-open: программа не смогла открыть файл";
        QTest::newRow("no application")  << App::None         << true  << true  << "xdg-open: нет программы для файлов этого типа";
        QTest::newRow("no opener")       << App::Opens        << false << true  << "xdg-open не запускается";
        QTest::newRow("no file")         << App::Opens        << true  << false << "файл не найден";
        // clang-format on
    }
    void openerSaysWhetherAnApplicationTookTheFile()
    {
        QFETCH(FakeDesktop::Application, application);
        QFETCH(bool, openerOnPath);
        QFETCH(bool, fileThere);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString file = dir.filePath("Отчет 1.xlsx");
        if (fileThere)
            writeFile(file, "{\\rtf1 plan\\par}"); // an RTF document under the spreadsheet's name
        const FakeDesktop desktop(application, openerOnPath);
        QVERIFY(desktop.isValid());
        // An application that runs on (for 3 s) is taken as started once the opener has run for 1 s.
        const bool runsOn = application == FakeDesktop::Application::KeepsRunning;
        const Status opened = openWithDesktop(file, runsOn ? 1000 : kOpenerSettleMs);
        if (reason.isEmpty()) {
            QVERIFY2(opened.ok(), qPrintable(opened.error()));
            QTRY_COMPARE_WITH_TIMEOUT(desktop.recorded(), QStringList{file}, 5000);
        } else {
            QVERIFY(!opened.ok());
            QVERIFY2(opened.error().startsWith(reason), qPrintable(opened.error()));
        }
    }
};

QTEST_GUILESS_MAIN(TestDesktopOpener)
#include "tst_desktopopener.moc"

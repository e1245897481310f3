#include "fakedesktop.h"
#include "guitestmain.h"
#include "mainwindowharness.h"
#include "reports/ui/reportclass.h"
#include "reports/ui/reportcontroller.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

using namespace vorn;
using namespace vorn::test;

namespace {
enum class Command { Excel, Word };
using Application = FakeDesktop::Application;
} // namespace
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(FakeDesktop::Application)

// A report opened with the desktop's own opener, as the program runs it, on a desktop made for the test:
// with no opener, with no application for the file's type, or with one that records what it was given.
class TestReportOpen : public QObject
{
    Q_OBJECT

    // "Отчет" → "Формировать отчет", all columns, "Сформировать отчет"; true when the dialog stayed open.
    static bool makeReport(MainWindowHarness &h)
    {
        bool stillOpen = false;
        QTimer::singleShot(0, h.form.get(), [&]() {
            auto *dlg = h.form->findChild<TReportClass *>();
            if (!dlg || !dlg->isVisible())
                return;
            QTest::mouseClick(dlg->findChild<QPushButton *>("BRightAll"), Qt::LeftButton);
            QTest::mouseClick(dlg->findChild<QPushButton *>("FormButton"), Qt::LeftButton);
            stillOpen = dlg->isVisible();
            if (stillOpen)
                dlg->reject();
        });
        if (!h.trigger("MReportForm"))
            return false;
        return stillOpen;
    }

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void reportOpensOrSaysWhereItIs_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("openerOnPath");
        QTest::addColumn<Application>("application");
        // clang-format off
        QTest::newRow("Excel, no opener")          << Command::Excel << false << Application::None;
        QTest::newRow("Excel, no application")     << Command::Excel << true  << Application::None;
        QTest::newRow("Excel, application fails")  << Command::Excel << true  << Application::Fails;
        QTest::newRow("Excel, application opens")  << Command::Excel << true  << Application::Opens;
        QTest::newRow("Word, no opener")           << Command::Word  << false << Application::None;
        QTest::newRow("Word, no application")      << Command::Word  << true  << Application::None;
        QTest::newRow("Word, application fails")   << Command::Word  << true  << Application::Fails;
        QTest::newRow("Word, application opens")   << Command::Word  << true  << Application::Opens;
        // clang-format on
    }
    void reportOpensOrSaysWhereItIs()
    {
        QFETCH(Command, command);
        QFETCH(bool, openerOnPath);
        QFETCH(Application, application);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        auto *reports = h.form->findChild<ReportController *>(QStringLiteral("ReportController"));
        reports->services.closeWindow = [](const QString &) { return false; };
        const QString plan = env.path("plan.rtf");
        writeFile(plan, "{\\rtf1 plan\\par}");
        // Shown before the desktop is made: the view's converter is found by the program's search path.
        if (command == Command::Word)
            QVERIFY(reports->showReportFile(plan));
        const FakeDesktop desktop(application, openerOnPath);
        QVERIFY(desktop.isValid());
        const bool opens = openerOnPath && application == Application::Opens;
        if (!opens)
            h.expectLog("Нет программы, которая открыла бы ");

        QString file;
        QString message;
        if (command == Command::Excel) {
            const bool dialogOpen = makeReport(h);
            const QStringList made = QDir(env.workDir() + "/Отчеты").entryList({"*.xlsx"}, QDir::Files);
            QCOMPARE(made.size(), 1);
            file = QDir(env.workDir() + "/Отчеты").absoluteFilePath(made.at(0));
            QCOMPARE(dialogOpen, !opens);
            message = "error: Невозможно запустить MS Excel\n" + file;
        } else {
            QVERIFY(h.trigger("MWord"));
            file = plan;
            message = "error: Невозможно открыть документ\n" + file;
        }
        QVERIFY(QFile::exists(file));
        QCOMPARE(h.ui.take(), opens ? QStringList() : QStringList{message});
        // The application was handed the whole path, once; a failing one was tried and said no.
        const bool tried = openerOnPath && application != Application::None;
        QCOMPARE(desktop.recorded(), tried ? QStringList{file} : QStringList());
    }
};

VORN_GUI_TEST_MAIN(TestReportOpen)
#include "tst_reportopen.moc"

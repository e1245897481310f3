#include "guitestmain.h"
#include "reports/ui/editorwindows.h"

#include <QGuiApplication>
#include <QWidget>

using namespace vorn;

// Finding and closing an editor's window by its caption. Under X11 (the test runs a second time in a
// virtual X server) a real window is closed; elsewhere nothing is found.
class TestEditorWindows : public QObject
{
    Q_OBJECT

    static bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

private slots:
    void captions_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("captions");
        // clang-format off
        QTest::newRow("rtf") << "/home/u/reports/plan.rtf"
                             << QStringList{"plan - Microsoft Word", "Microsoft Word - plan",
                                            "plan.rtf - LibreOffice Writer"};
        QTest::newRow("windows folder")
            << "C:\\Отчеты\\план.rtf"
            << QStringList{"план - Microsoft Word", "Microsoft Word - план", "план.rtf - LibreOffice Writer"};
        QTest::newRow("several dots")
            << "/r/a.b.rtf"
            << QStringList{"a.b - Microsoft Word", "Microsoft Word - a.b", "a.b.rtf - LibreOffice Writer"};
        // clang-format on
    }
    void captions()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, captions);
        QCOMPARE(editorWindowCaptions(file), captions);
    }

    void windowWithTheCaptionIsClosed()
    {
        QWidget editor;
        editor.setWindowTitle("plan.rtf - LibreOffice Writer");
        editor.resize(200, 100);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(!closeWindowByCaption("other.rtf - LibreOffice Writer"));
        QVERIFY(!closeWindowByCaption("plan.rtf"));
        if (!onX11()) {
            QVERIFY(!closeWindowByCaption("plan.rtf - LibreOffice Writer"));
            QVERIFY(editor.isVisible());
            return;
        }
        QVERIFY(closeWindowByCaption("plan.rtf - LibreOffice Writer"));
        // The window gets the close request of its title bar's button.
        QTRY_VERIFY(!editor.isVisible());
    }
};

VORN_GUI_TEST_MAIN(TestEditorWindows)
#include "tst_editorwindows.moc"

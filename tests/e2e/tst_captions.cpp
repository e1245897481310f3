// Window captions are the program's own, with nothing appended, and every
// message box carries the program's title, from the first start-up message on.
// The test runs a second time in a virtual X server, where the title the
// desktop shows is read back from the window.
#include "app/splash.h"
#include "data/configuration.h"
#include "guitestmain.h"
#include "realdialogs.h"

#include <QMessageBox>

#include <optional>

#if __has_include(<xcb/xcb.h>)
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#define VORN_TEST_XCB
#endif

using namespace vorn;
using namespace vorn::test;

namespace {

const QString kProgramTitle = QString::fromUtf8(kProductTitle);

#ifdef VORN_TEST_XCB
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}
#endif

// The title the desktop shows for the window `w`.
QString platformTitle(QWidget *w)
{
#ifdef VORN_TEST_XCB
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t *c = x11 ? x11->connection() : nullptr) {
        const xcb_get_property_cookie_t cookie = xcb_get_property(
            c, 0, xcb_window_t(w->winId()), atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"), 0, 1 << 16);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(c, cookie, nullptr);
        QString title;
        if (reply && reply->type != XCB_ATOM_NONE)
            title = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                      xcb_get_property_value_length(reply));
        std::free(reply);
        return title;
    }
#endif
    // Elsewhere it cannot be read back: Qt appends the application display name
    // when one is set.
    const QString title = w->windowTitle();
    const QString display = QGuiApplication::applicationDisplayName();
    if (display == QCoreApplication::applicationName() || title.endsWith(display))
        return title;
    return title + QStringLiteral(" \u2014 ") + display;
}

struct Seen
{
    QString title;
    QString platformTitle;
    QString text; // of a message box
};

Seen look(QWidget *w)
{
    auto *box = qobject_cast<QMessageBox *>(w);
    return {w->windowTitle(), platformTitle(w), box ? box->text() : QString()};
}

} // namespace

class TestCaptions : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void mainWindowAndItsExitQuestion()
    {
        Environment env;
        RealDialogsWindow w;
        QVERIFY(w.start(env));
        const QString fullTitle = knownClassifiers()[4].fullTitle; // OKVED
        QCOMPARE(w.form->windowTitle(), fullTitle);
        QCOMPARE(platformTitle(w.form.get()), fullTitle);

        QObject watch;
        Seen seen;
        onNextModal(&watch, [&](QWidget *modal) {
            seen = look(modal);
            escapeModals(&watch); // Cancel: the window stays
        });
        QVERIFY(!w.form->close());
        QCOMPARE(seen.text, QStringLiteral("Сохранить текущий список?"));
        QCOMPARE(seen.title, kProgramTitle);
        QCOMPARE(seen.platformTitle, kProgramTitle);
    }

    void windowsOpenedFromTheMenus_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        // The file names typed, each followed by Enter, into the windows before the
        // one looked at.
        // clang-format off
        QTest::newRow("code search")    << "MFind"    << QStringList{}          << "Поиск кода"            << "";
        QTest::newRow("part of a code") << "MContext" << QStringList{}          << "Поиск части кода"      << "";
        QTest::newRow("options")        << "MOptions" << QStringList{}          << "Настройки"             << "";
        QTest::newRow("font")           << "MFont"    << QStringList{}          << "Шрифт"                 << "";
        QTest::newRow("about box")      << "MAbout"   << QStringList{}          << "О программе"           << "";
        QTest::newRow("save list")      << "MLSave"   << QStringList{}          << "Запись списка на диск" << "";
        QTest::newRow("overwrite")      << "MLSave"   << QStringList{"old.lst"} << "Запись списка на диск"
                                        << "old.lst уже существует.\nЗаменить его?";
        QTest::newRow("comment")        << "MLSave"   << QStringList{"new.lst"} << "Комментарий"           << "";
        QTest::newRow("list catalogue") << "MLLoad"   << QStringList{}          << "Каталог списков"       << "";
        QTest::newRow("message")        << "MSDel"    << QStringList{}          << kProgramTitle
                                        << "Нет кодов для удаления";
        // clang-format on
    }
    void windowsOpenedFromTheMenus()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, typed);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        Environment env;
        writeFile(env.path("old.lst"), "an older list");
        RealDialogsWindow w;
        QVERIFY(w.start(env));

        QObject watch;
        std::optional<Seen> seen;
        bool typedAll = true;
        std::function<void(QWidget *)> step = [&](QWidget *modal) {
            if (!typed.isEmpty()) {
                // A person types once the window is up and holds the focus; on a real X server, under
                // load, a window shown is not active at once.
                if (!QTest::qWaitFor([modal]() {
                        const QWidget *f = QApplication::focusWidget();
                        return f && f->window() == modal;
                    })) {
                    typedAll = false;
                    escapeModals(&watch);
                    return;
                }
                onNextModal(&watch, step, modal);
                typedAll = sendText(typed.takeFirst()) && sendKey(Qt::Key_Return) && typedAll;
                return;
            }
            seen = look(modal);
            escapeModals(&watch);
        };
        onNextModal(&watch, step);
        QVERIFY(w.trigger(action));
        // Some windows are modal without holding up the command that shows them.
        QTRY_VERIFY(seen.has_value());
        QVERIFY(typedAll);
        QCOMPARE(seen->title, caption);
        QCOMPARE(seen->platformTitle, caption);
        if (!message.isEmpty())
            QVERIFY2(seen->text.contains(message), qPrintable(seen->text));
    }

    void startUpMessages_data()
    {
        QTest::addColumn<bool>("classifierMissing");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("catalogue missing")  << false << "База данных Catalog.mdb не найдена";
        QTest::newRow("classifier missing") << true  << "Классификатор отсутствует или поврежден!";
        // clang-format on
    }
    void startUpMessages()
    {
        QFETCH(bool, classifierMissing);
        QFETCH(QString, message);
        Environment env;
        const QString gone = env.path("gone.sqlite");
        env.writeSettings(env.defaultSettings().replace(
            classifierMissing ? env.classifierFile() : env.catalogueFile(), gone));
        ErrorLogWatch::expect(gone);

        QObject watch;
        Seen seen;
        onNextModal(&watch, [&](QWidget *modal) {
            seen = look(modal);
            escapeModals(&watch);
        });
        RealDialogsWindow w;
        QCOMPARE(w.start(env), !classifierMissing);
        QVERIFY2(seen.text.contains(message), qPrintable(seen.text));
        QCOMPARE(seen.title, kProgramTitle);
        QCOMPARE(seen.platformTitle, kProgramTitle);
    }
};

VORN_GUI_TEST_MAIN(TestCaptions)
#include "tst_captions.moc"

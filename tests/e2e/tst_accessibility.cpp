#include "app/groupnamesview.h"
#include "data/database.h"
#include "guitestmain.h"
#include "lists/catalogue.h"
#include "mainwindowharness.h"
#include "realdialogs.h"
#include "search/ui/tcontextfinding.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

using namespace vorn;
using namespace vorn::test;

namespace {
// What a screen reader reads as the widget's name and description.
QString spokenName(QObject *o)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(QAccessible::Name) : QString();
}
QString spokenDescription(QObject *o)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(o);
    return i ? i->text(QAccessible::Description) : QString();
}

// What a screen reader says a control is: its name, but for a combo box, whose name on this platform is
// the text it shows, the label that names it.
QString whatItIs(QWidget *w)
{
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(w);
    if (!i)
        return {};
    if (i->role() != QAccessible::ComboBox)
        return i->text(QAccessible::Name);
    const auto labels = i->relations(QAccessible::Label);
    return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
}

// A control the user works: it takes input or the focus. The parts of a combo box, spin box, tab bar or
// item view are read as that control; scroll bars and headers as the view they belong to.
bool isControl(const QWidget *w)
{
    if (qobject_cast<const QScrollBar *>(w) || qobject_cast<const QHeaderView *>(w))
        return false;
    for (const QWidget *p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p) ||
            qobject_cast<const QTabBar *>(p) || qobject_cast<const QAbstractItemView *>(p))
            return false;
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QTabBar *>(w) ||
           qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTextEdit *>(w) ||
           qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const GroupNamesView *>(w);
}

// A name that says in Russian what the control is; "OK" and the names of the two programs are the
// program's own captions.
bool saysWhatItIs(const QString &name)
{
    static const QRegularExpression russian(QStringLiteral("[\\x{0410}-\\x{044F}\\x{0401}\\x{0451}]"));
    static const QStringList own{QStringLiteral("OK"), QStringLiteral("MS Word"), QStringLiteral("MS Excel")};
    return name.contains(russian) || own.contains(name.trimmed());
}

// The visible controls of `window` (on every page of its tab widgets) whose name a screen reader reads
// does not say what they are.
QStringList unnamedControls(QWidget *window)
{
    QStringList found;
    const auto walk = [&]() {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->window() != window || !w->isVisibleTo(window) || !isControl(w))
                continue;
            const QString name = whatItIs(w);
            const QString entry =
                QStringLiteral("%1 \"%2\": \"%3\"")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), name);
            if (!saysWhatItIs(name) && !found.contains(entry))
                found << entry;
        }
    };
    walk();
    for (QTabWidget *pages : window->findChildren<QTabWidget *>()) {
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            walk();
        }
        pages->setCurrentIndex(shown);
    }
    return found;
}

// The visible, enabled controls of `window` (on every page of its tab widgets) that Tab, pressed where the
// focus is, never reaches. Tab enters a group of radio buttons at its checked one, so a group counts as
// reached with any of its buttons.
QStringList unreachedControls(QWidget *window)
{
    QSet<const QWidget *> reached;
    const auto controlOf = [window](QWidget *f) -> const QWidget * {
        for (const QWidget *w = f; w && w != window; w = w->parentWidget())
            if (isControl(w))
                return w;
        return f;
    };
    QStringList missing;
    const auto cycle = [&]() {
        for (int i = 0; i < 80; ++i) {
            QWidget *f = QApplication::focusWidget();
            if (!f || f->window() != window)
                break;
            reached.insert(controlOf(f));
            QTest::keyClick(f, Qt::Key_Tab);
        }
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (w->window() != window || !w->isVisibleTo(window) || !w->isEnabled() || !isControl(w) ||
                reached.contains(w))
                continue;
            // A button inside a line edit acts for it: Enter there does what the button does.
            if (qobject_cast<QLineEdit *>(w->parentWidget()))
                continue;
            if (qobject_cast<QRadioButton *>(w)) {
                const QList<QRadioButton *> group = w->parentWidget()->findChildren<QRadioButton *>();
                if (std::any_of(group.begin(), group.end(),
                                [&](QRadioButton *b) { return reached.contains(b); }))
                    continue;
            }
            const QString entry =
                QStringLiteral("%1 \"%2\" (%3)")
                    .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), whatItIs(w));
            if (!missing.contains(entry))
                missing << entry;
        }
    };
    cycle();
    for (QTabWidget *pages : window->findChildren<QTabWidget *>()) {
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            cycle();
        }
    }
    return missing;
}

// A list in the fixture's catalogue, so that the catalogue has a row to copy.
void addCatalogueRow(Environment &env)
{
    Database db;
    db.open(env.catalogueFile(), Database::Mode::ReadWrite);
    const CatalogueEntry e{"OKVED",       "saved", "lst", env.path(""), "01.02.24", "10:11:12",
                           "комментарий", 3,       0,     "List"};
    Catalogue(db).insert(e);
    writeFile(e.fileName(), "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\n");
}

} // namespace

// A screen reader reads what the labels show. (The change itself goes out as a name change event, which
// Qt sends only where an accessibility bridge is running, not on the headless test platform.)
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void statusCountsAreSpoken()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        QLabel *codes = h.form->widgets().StatusPanel0;
        QLabel *marked = h.form->widgets().StatusPanel1;
        QCOMPARE(spokenName(codes), QStringLiteral("Кодов: 3"));
        QCOMPARE(spokenName(marked), QStringLiteral("Выделено: 0"));
        QCOMPARE(spokenDescription(codes), QStringLiteral("Число кодов списка"));
        QCOMPARE(spokenDescription(marked), QStringLiteral("Число отмеченных кодов"));
        h.clickCode(QStringLiteral("A"));
        QVERIFY(h.key(Qt::Key_Return));
        QCOMPARE(h.codes(), (QStringList{"A.01", "A.02"}));
        QCOMPARE(spokenName(codes), QStringLiteral("Кодов: 2"));
        QVERIFY(h.key(Qt::Key_Insert));
        QCOMPARE(spokenName(marked), QStringLiteral("Выделено: 1"));
    }

    void searchWindowCountIsSpoken()
    {
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        bool searched = false;
        QTimer::singleShot(0, h.form.get(), [&]() {
            auto *w = qobject_cast<TContextFinding *>(QApplication::activeModalWidget());
            if (!w)
                return;
            const auto close = qScopeGuard([w]() { w->reject(); });
            QLabel *count = w->countLabel();
            QCOMPARE(spokenName(count), QStringLiteral("Кодов: 0"));
            QCOMPARE(spokenDescription(count), QStringLiteral("Число найденных кодов"));
            QVERIFY(sendText(QStringLiteral("Класс")));
            QVERIFY(sendKey(Qt::Key_Return));
            QCOMPARE(count->text(), QStringLiteral("4"));
            QCOMPARE(spokenName(count), QStringLiteral("Кодов: 4"));
            searched = true;
        });
        QVERIFY(h.trigger("MSearch"));
        QVERIFY(searched);
    }

    // Every control of every window has a name that says what it is.
    void everyControlIsNamed_data() { windows(true); }
    void everyControlIsNamed()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, steps);
        const std::optional<QStringList> unnamed = lookAt(action, steps, unnamedControls);
        QVERIFY(unnamed.has_value());
        QVERIFY2(unnamed->isEmpty(), qPrintable(unnamed->join(QLatin1Char('\n'))));
    }

    // Tab reaches every control of every dialog (a group of radio buttons at its checked one).
    void tabReachesEveryControl_data() { windows(false); }
    void tabReachesEveryControl()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, steps);
        const std::optional<QStringList> unreached = lookAt(action, steps, unreachedControls);
        QVERIFY(unreached.has_value());
        QVERIFY2(unreached->isEmpty(), qPrintable(unreached->join(QLatin1Char('\n'))));
    }

private:
    // The windows, opened as the user opens them: `steps` are taken first, each in the window then open:
    // a file name typed and Enter, or "!name" for an item of that window's menu.
    static void windows(bool withMainWindow)
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("steps");
        if (withMainWindow)
            QTest::newRow("main window") << "" << QStringList{};
        // clang-format off
        QTest::newRow("options")        << "MOptions"     << QStringList{};
        QTest::newRow("report dialog")  << "MReportForm"  << QStringList{};
        QTest::newRow("catalogue")      << "MLLoad"       << QStringList{};
        QTest::newRow("copy dialog")    << "MLLoad"       << QStringList{"!MSCopy"};
        QTest::newRow("context search") << "MSearch"      << QStringList{};
        QTest::newRow("search dialog")  << "MFind"        << QStringList{};
        QTest::newRow("comment dialog") << "MLSave"       << QStringList{"new.lst"};
        QTest::newRow("about box")      << "MAbout"       << QStringList{};
        QTest::newRow("connect dialog") << "MConnect"     << QStringList{};
        // clang-format on
    }

    // Opens the window of the main window's menu item `action` (none: the main window itself) and returns
    // what `look` finds in it; nothing when the window could not be reached.
    static std::optional<QStringList> lookAt(const QString &action, QStringList steps,
                                             const std::function<QStringList(QWidget *)> &look)
    {
        Environment env;
        addCatalogueRow(env);
        RealDialogsWindow w;
        if (!w.start(env))
            return std::nullopt;
        if (action.isEmpty())
            return look(w.form.get());

        QObject watch;
        std::optional<QStringList> found;
        bool steppedAll = true;
        std::function<void(QWidget *)> step = [&](QWidget *modal) {
            if (!QTest::qWaitFor([modal]() {
                    const QWidget *f = QApplication::focusWidget();
                    return f && f->window() == modal;
                })) {
                steppedAll = false;
                escapeModals(&watch);
                return;
            }
            if (!steps.isEmpty()) {
                onNextModal(&watch, step, modal);
                const QString next = steps.takeFirst();
                steppedAll =
                    (next.startsWith(QLatin1Char('!')) ? triggerAction(modal, next.mid(1))
                                                       : sendText(next) && sendKey(Qt::Key_Return)) &&
                    steppedAll;
                return;
            }
            found = look(modal);
            escapeModals(&watch);
        };
        onNextModal(&watch, step);
        if (!w.trigger(action) || !QTest::qWaitFor([&]() { return found.has_value(); }) || !steppedAll)
            return std::nullopt;
        return found;
    }
};

VORN_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

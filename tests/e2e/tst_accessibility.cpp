#include "guitestmain.h"
#include "mainwindowharness.h"

#include "search/ui/tcontextfinding.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QTimer>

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
};

VORN_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

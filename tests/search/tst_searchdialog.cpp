/*
 * Tests TSearch::ask, which shows a modal dialog and returns the typed text, or no value when the
 * dialog is cancelled. Each test first queues its steps with whenShown and only then calls ask.
 * ask blocks in the dialog's event loop, where the queued steps find the dialog, type and press
 * keys or buttons, and close it.
 */
#include "guitestmain.h"
#include "search/ui/tsearch.h"
#include "typing.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace vorn;

class TestSearchDialog : public QObject
{
    Q_OBJECT

    // Runs `steps` on the search window once it is up.
    template <typename F> static void whenShown(F steps)
    {
        // A zero-delay timer fires only once an event loop runs, and ask runs one while the dialog
        // is open, so the lambda finds the dialog already shown.
        QTimer::singleShot(0, [steps]() {
            auto *dialog = qobject_cast<TSearch *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            steps(dialog);
            // Rejects a dialog that the steps left open, so that ask returns and the test does not
            // wait forever.
            if (dialog->isVisible())
                dialog->reject();
        });
    }

private slots:
    // Enter accepts the dialog and Escape rejects it.
    void typedTextIsReturned_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("accepted");
        // clang-format off
        QTest::newRow("Enter") << int(Qt::Key_Return) << true;
        QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
        // clang-format on
    }
    void typedTextIsReturned()
    {
        QFETCH(int, key);
        QFETCH(bool, accepted);
        QString caption, label;
        whenShown([&](TSearch *d) {
            caption = d->windowTitle();
            label = d->findChild<QLabel *>("Label1")->text();
            auto *edit = d->findChild<QLineEdit *>("Edit1");
            QCOMPARE(d->focusWidget(), edit);
            // typeText sends the Cyrillic letters as key events, which QTest::keyClicks does not
            // do.
            vorn::test::typeText(edit, "a.01 Трак");
            QTest::keyClick(edit, Qt::Key(key));
        });
        // The second argument becomes the window title and the third the label's text.
        const std::optional<QString> text = TSearch::ask(nullptr, "Поиск части кода", "Контекст:");
        QCOMPARE(caption, QStringLiteral("Поиск части кода"));
        QCOMPARE(label, QStringLiteral("Контекст:"));
        QCOMPARE(text.has_value(), accepted);
        if (accepted)
            QCOMPARE(*text, QStringLiteral("a.01 Трак")); // as typed; the caller decides on the letter case
    }

    // BitBtn1 is the default button and accepts even with an empty field, giving a present but
    // empty value. BitBtn2 cancels and gives no value even after "123" was typed, which keeps an
    // empty search distinct from a cancelled one.
    void buttonsAndEmptyText()
    {
        whenShown([](TSearch *d) {
            QCOMPARE(d->findChild<QPushButton *>("BitBtn1")->text(), QStringLiteral("Найти"));
            QVERIFY(d->findChild<QPushButton *>("BitBtn1")->isDefault());
            QTest::mouseClick(d->findChild<QPushButton *>("BitBtn1"), Qt::LeftButton);
        });
        const std::optional<QString> empty = TSearch::ask(nullptr, "Поиск кода", "Код:");
        QVERIFY(empty.has_value());
        QVERIFY(empty->isEmpty());
        whenShown([](TSearch *d) {
            QTest::keyClicks(d->findChild<QLineEdit *>("Edit1"), "123");
            QTest::mouseClick(d->findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);
        });
        QVERIFY(!TSearch::ask(nullptr, "Поиск кода", "Код:").has_value());
    }
};

VORN_GUI_TEST_MAIN(TestSearchDialog)
#include "tst_searchdialog.moc"

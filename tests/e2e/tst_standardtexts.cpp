// Qt's own dialogs and buttons, as the program opens them from the main window, read in Russian: the
// file dialog, its overwrite prompt, the font dialog and the input dialogs (the comment).
#include "guitestmain.h"
#include "realdialogs.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

using namespace vorn;
using namespace vorn::test;

namespace {

// The texts of `dialog` a user reads or a screen reader speaks that are not Russian: the title, and the
// visible labels, buttons and frames with their tool tips and accessible names. The user's own `words`
// (the file names typed) do not count.
QStringList nonRussianTexts(QWidget *dialog, const QStringList &words)
{
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    QStringList found;
    const auto check = [&](const QString &where, QString text) {
        text.remove(QLatin1Char('&'));
        for (const QString &word : words)
            text.remove(word);
        // "OK" is the same in Russian dialogs.
        if (text != QLatin1String("OK") && text.contains(latin))
            found << where + QStringLiteral(": ") + text;
    };
    check(QStringLiteral("title"), dialog->windowTitle());
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(dialog))
            continue;
        const QString where = detail::describe(w);
        if (auto *label = qobject_cast<QLabel *>(w))
            check(where, label->text());
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            check(where, button->text());
        else if (auto *frame = qobject_cast<QGroupBox *>(w))
            check(where, frame->title());
        else
            continue;
        check(where + QStringLiteral(" tool tip"), w->toolTip());
        check(where + QStringLiteral(" accessible name"), w->accessibleName());
    }
    return found;
}

} // namespace

class TestStandardTexts : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void dialogsReadInRussian_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("dialogClass");
        // The file names typed, each followed by Enter, into the dialogs before the one looked at.
        // clang-format off
        QTest::newRow("file dialog")      << "MLSave" << QStringList{}            << "QFileDialog";
        QTest::newRow("overwrite prompt") << "MLSave" << QStringList{"old.lst"}   << "QMessageBox";
        QTest::newRow("comment dialog")   << "MLSave" << QStringList{"new.lst"}   << "QInputDialog";
        QTest::newRow("font dialog")      << "MFont"  << QStringList{}            << "QFontDialog";
        // clang-format on
    }
    void dialogsReadInRussian()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, typed);
        QFETCH(QString, dialogClass);
        const QStringList names = typed;
        Environment env;
        writeFile(env.path("old.lst"), "an older list");
        RealDialogsWindow w;
        QVERIFY(w.start(env));

        QObject watch;
        QString seenClass;
        QStringList nonRussian;
        bool typedAll = true;
        std::function<void(QWidget *)> step = [&](QWidget *modal) {
            if (!typed.isEmpty()) {
                // Enter opens the next dialog before this handler returns.
                onNextModal(&watch, step, modal);
                typedAll = sendText(typed.takeFirst()) && sendKey(Qt::Key_Return) && typedAll;
                return;
            }
            seenClass = QString::fromLatin1(modal->metaObject()->className());
            nonRussian = nonRussianTexts(modal, names);
            escapeModals(&watch);
        };
        onNextModal(&watch, step);
        QVERIFY(w.trigger(action));
        QVERIFY(typedAll);
        QCOMPARE(seenClass, dialogClass);
        QVERIFY2(nonRussian.isEmpty(), qPrintable(nonRussian.join(QStringLiteral("\n"))));
    }
};

VORN_GUI_TEST_MAIN(TestStandardTexts)
#include "tst_standardtexts.moc"

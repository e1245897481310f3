#include "guitestmain.h"
#include "mainwindowharness.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QSemaphore>

#include <functional>
#include <optional>

using namespace vorn;
using namespace vorn::test;

namespace {
const QString kSavingList = QStringLiteral("Сохранение списка. Ждите...");
const QString kRollingBack = QStringLiteral("Откат списка. Ждите...");

// Holds every worker step of the window's long commands until `during` has run on the window's thread:
// the test acts there as a user does while the command runs.
class HeldCommand
{
public:
    HeldCommand(Workspace &ws, std::function<void()> during) : m_ws(ws), m_during(std::move(during))
    {
        // Every step on the worker, however small the list.
        m_ws.backgroundRows = 0;
        m_ws.backgroundHold = [this]() {
            QSemaphore released;
            QMetaObject::invokeMethod(
                qApp,
                [this, &released]() {
                    ++m_steps;
                    m_during();
                    released.release();
                },
                Qt::QueuedConnection);
            released.acquire();
        };
    }
    ~HeldCommand() { m_ws.backgroundHold = {}; }
    HeldCommand(const HeldCommand &) = delete;
    HeldCommand &operator=(const HeldCommand &) = delete;
    int steps() const { return m_steps; }

private:
    Workspace &m_ws;
    std::function<void()> m_during;
    int m_steps = 0;
};
} // namespace

class TestLongCommands : public QObject
{
    Q_OBJECT

    static QAction *undo(MainWindowHarness &h) { return h.action(QStringLiteral("MUndo")); }

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    // While a command's worker runs, the window shows the wait cursor and the wait text, moves through
    // the list, and refuses with a beep every key that would change it; the command then gives the list
    // it always gave, and the rollback brings back the list before it.
    void listKeysAreRefusedWhileACommandRuns_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("waitText");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<bool>("undoable");
        // The list: A, B, C, B marked, the cursor on A.
        // clang-format off
        QTest::newRow("delete marked")  << "" << int(Qt::Key_Delete) << int(Qt::ControlModifier) << kSavingList
                                        << QStringList{"A", "C"} << QStringList{} << true;
        QTest::newRow("delete current") << "" << int(Qt::Key_Delete) << int(Qt::NoModifier) << kSavingList
                                        << QStringList{"B", "C"} << QStringList{"B"} << true;
        // C deleted first, then rolled back.
        QTest::newRow("undo")           << "C" << int(Qt::Key_Z) << int(Qt::ControlModifier) << kRollingBack
                                        << QStringList{"A", "B", "C"} << QStringList{"B"} << false;
        // clang-format on
    }
    void listKeysAreRefusedWhileACommandRuns()
    {
        QFETCH(QString, setup);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, waitText);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, marked);
        QFETCH(bool, undoable);
        Environment env;
        MainWindowHarness h(env);
        QVERIFY(h.start());
        h.clickCode(QStringLiteral("B"), Qt::LeftButton, Qt::ControlModifier);
        if (!setup.isEmpty()) {
            h.clickCode(setup);
            QVERIFY(h.key(Qt::Key_Delete));
        }
        h.clickCode(QStringLiteral("A"));
        const QStringList before = h.codes();
        const QStringList markedBefore = h.markedCodes();
        h.ui.take();

        QStringList texts;
        std::optional<HeldCommand> held;
        held.emplace(h.form->workspace(), [&]() {
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            texts << h.status(2);
            // Browsing goes on.
            QVERIFY(h.key(Qt::Key_Down));
            QCOMPARE(h.ui.take(), QStringList{});
            // Marks, deletions, levels, the rollback, a search: each is refused.
            const QList<QPair<int, Qt::KeyboardModifiers>> refused{
                {Qt::Key_Insert, Qt::NoModifier},      {Qt::Key_Delete, Qt::NoModifier},
                {Qt::Key_Delete, Qt::ControlModifier}, {Qt::Key_Delete, Qt::AltModifier},
                {Qt::Key_Return, Qt::NoModifier},      {Qt::Key_Backspace, Qt::NoModifier},
                {Qt::Key_Plus, Qt::KeypadModifier},    {Qt::Key_Asterisk, Qt::KeypadModifier},
                {Qt::Key_Z, Qt::ControlModifier},      {Qt::Key_F3, Qt::NoModifier}};
            int beeps = 0;
            for (const auto &[k, m] : refused) {
                QVERIFY(h.key(k, m));
                const QStringList shown = h.ui.take();
                // A key whose item is greyed (the rollback before the first change) does nothing at all.
                QVERIFY2(shown == QStringList{"beep"} || shown.isEmpty(), qPrintable(shown.join('|')));
                beeps += int(shown.size());
            }
            QVERIFY(beeps >= refused.size() - 1);
            QCOMPARE(h.codes(), before);
            QCOMPARE(h.markedCodes(), markedBefore);
        });
        QVERIFY(h.key(key, Qt::KeyboardModifiers(modifiers)));
        QVERIFY(held->steps() > 0);
        held.reset();
        // The wait text from the first step; a move to another code then shows that code's unit there.
        QCOMPARE(texts.first(), waitText);
        QCOMPARE(h.codes(), codes);
        QCOMPARE(h.markedCodes(), marked);
        QCOMPARE(h.list().selectedCodes().codes(), marked);
        QCOMPARE(h.ui.take(), QStringList{});
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QCOMPARE(h.status(2), QString());
        QCOMPARE(undo(h)->isEnabled(), undoable);
        if (undoable) {
            QVERIFY(h.key(Qt::Key_Z, Qt::ControlModifier));
            QCOMPARE(h.codes(), before);
            QCOMPARE(h.markedCodes(), markedBefore);
        }
    }

    // Closing the window while a command runs waits for it: the exit save keeps the list the command
    // left, whole, and the next start shows it.
    void closingWaitsForTheCommand()
    {
        Environment env;
        {
            MainWindowHarness h(env);
            QVERIFY(h.start());
            h.clickCode(QStringLiteral("B"), Qt::LeftButton, Qt::ControlModifier);
            h.clickCode(QStringLiteral("A"));
            h.ui.take();
            h.ui.answers.enqueue(Interaction::Answer::Yes);
            HeldCommand held(h.form->workspace(), [&]() {
                QVERIFY(!h.form->close());
                QVERIFY(h.form->isVisible());
                // Not asked yet: the list is about to change.
                QCOMPARE(h.ui.take(), QStringList{});
            });
            QVERIFY(h.key(Qt::Key_Delete, Qt::ControlModifier));
            QVERIFY(held.steps() > 0);
            QCOMPARE(h.codes(), (QStringList{"A", "C"}));
            QTRY_VERIFY(!h.form->isVisible());
            QCOMPARE(h.ui.take(), QStringList{"ask: Сохранить текущий список?"});
        }
        MainWindowHarness again(env);
        QVERIFY(again.start());
        QCOMPARE(again.codes(), (QStringList{"A", "C"}));
        QCOMPARE(again.markedCodes(), QStringList{});
    }
};

VORN_GUI_TEST_MAIN(TestLongCommands)
#include "tst_longcommands.moc"

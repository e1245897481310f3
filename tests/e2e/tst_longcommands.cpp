#include "guitestmain.h"
#include "mainwindowharness.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QSemaphore>

#include <atomic>
#include <functional>

using namespace vorn;
using namespace vorn::test;

namespace {
const QString kSavingList = QStringLiteral("Сохранение списка. Ждите...");
const QString kRollingBack = QStringLiteral("Откат списка. Ждите...");

// Holds the worker of one long command of the window until `during` has run on the window's thread: the
// test acts there as a user does while the command runs. The worker steps before it (`skip` of them) run
// at once.
class HeldCommand
{
public:
    HeldCommand(Workspace &ws, int skip, std::function<void()> during)
        : m_ws(ws), m_skip(skip), m_during(std::move(during))
    {
        m_ws.backgroundHold = [this]() {
            if (m_skip.fetch_sub(1) != 0)
                return;
            QMetaObject::invokeMethod(
                qApp,
                [this]() {
                    m_ran = true;
                    m_during();
                    m_released.release();
                },
                Qt::QueuedConnection);
            m_released.acquire();
        };
    }
    ~HeldCommand() { m_ws.backgroundHold = {}; }
    bool ran() const { return m_ran; }

private:
    Workspace &m_ws;
    std::atomic<int> m_skip;
    std::function<void()> m_during;
    QSemaphore m_released;
    bool m_ran = false;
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
        QTest::addColumn<int>("skip");
        QTest::addColumn<QString>("waitText");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<bool>("undoable");
        // The list: A, B, C, B marked, the cursor on A.
        // clang-format off
        QTest::newRow("delete marked")      << "" << int(Qt::Key_Delete) << int(Qt::ControlModifier) << 0 << kSavingList
                                            << QStringList{"A", "C"} << QStringList{} << true;
        QTest::newRow("delete current")     << "" << int(Qt::Key_Delete) << int(Qt::NoModifier) << 0 << kSavingList
                                            << QStringList{"B", "C"} << QStringList{"B"} << true;
        // The same, held while its rows are read after the snapshot.
        QTest::newRow("delete current rows") << "" << int(Qt::Key_Delete) << int(Qt::NoModifier) << 1 << QString()
                                            << QStringList{"B", "C"} << QStringList{"B"} << true;
        // C deleted first, then rolled back.
        QTest::newRow("undo")               << "C" << int(Qt::Key_Z) << int(Qt::ControlModifier) << 0 << kRollingBack
                                            << QStringList{"A", "B", "C"} << QStringList{"B"} << false;
        // clang-format on
    }
    void listKeysAreRefusedWhileACommandRuns()
    {
        QFETCH(QString, setup);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, skip);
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

        HeldCommand held(h.form->workspace(), skip, [&]() {
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            if (!waitText.isEmpty())
                QCOMPARE(h.status(2), waitText);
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
        QVERIFY(held.ran());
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
            HeldCommand held(h.form->workspace(), 0, [&]() {
                QVERIFY(!h.form->close());
                QVERIFY(h.form->isVisible());
                // Not asked yet: the list is about to change.
                QCOMPARE(h.ui.take(), QStringList{});
            });
            QVERIFY(h.key(Qt::Key_Delete, Qt::ControlModifier));
            QVERIFY(held.ran());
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

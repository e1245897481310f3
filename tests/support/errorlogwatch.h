#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

namespace vorn::test {

// The error logs of the test environments, read after each test function. Errors that escape an event
// handler are only logged (the application object catches them), so a test that did not look at the log
// would pass over them: every entry must match what the test declared it provokes.
class ErrorLogWatch
{
public:
    // Entries whose message contains `text`, or matches `pattern`, are expected in this test function.
    static void expect(const QString &text);
    static void expect(const QRegularExpression &pattern);
    // A log to read (an environment's); and its text, kept before its folder goes.
    static void watch(const QString &path);
    static void release(const QString &path);
    // The entries ("<time stamp> | <message>") written since the last call that no expectation matches.
    // Forgets the expectations and the entries read, so that the next test function starts clean.
    static QStringList takeUnexpected();
};

} // namespace vorn::test

// The check every GUI test class runs last in its cleanup(): fails the test function that left entries
// in the error log which it did not declare with ErrorLogWatch::expect (or the harness's expectLog).
#define VORN_VERIFY_ERROR_LOG()                                                                              \
    do {                                                                                                     \
        const QStringList unexpectedLogEntries = ::vorn::test::ErrorLogWatch::takeUnexpected();              \
        QVERIFY2(unexpectedLogEntries.isEmpty(),                                                             \
                 qPrintable(QStringLiteral("unexpected entries in the error log:\n  ") +                     \
                            unexpectedLogEntries.join(QStringLiteral("\n  "))));                             \
    } while (false)

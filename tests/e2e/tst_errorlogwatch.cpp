/*
 * Tests the watch that collects error-log entries the end-to-end checks treat as unexpected. Each
 * entry appended through ErrorLog comes back from takeUnexpected once, as a line whose message
 * follows a " | " separator. A line break in the message becomes a space. Entries matched by an
 * expectation (plain text found anywhere in the message, or a regular expression) are held back.
 * init drains the watch so one function's leftovers never reach the next.
 */
#include "data/errorlog.h"
#include "errorlogwatch.h"
#include "fixture.h"

#include <QTest>

using namespace vorn;
using namespace vorn::test;

// The watch behind the error log check of every end-to-end test: were it blind, no check could fail.
class TestErrorLogWatch : public QObject
{
    Q_OBJECT

    static QStringList messages(const QStringList &entries)
    {
        // Keeps everything from the first " | " on, so "x | две строки" gives "две строки", and a
        // message that itself holds " | " stays whole.
        QStringList result;
        for (const QString &e : entries)
            result << e.section(" | ", 1);
        return result;
    }

private slots:
    void init() { ErrorLogWatch::takeUnexpected(); }

    void entriesAreReportedOnce()
    {
        Environment env;
        ErrorLog::append("первая");
        QCOMPARE(messages(ErrorLogWatch::takeUnexpected()), QStringList{"первая"});
        // The take above emptied the watch, so each entry is reported once.
        QCOMPARE(ErrorLogWatch::takeUnexpected(), QStringList());
        ErrorLog::append("вторая");
        QCOMPARE(messages(ErrorLogWatch::takeUnexpected()), QStringList{"вторая"});
    }

    // Environments are local to a test function: their folder is gone by cleanup().
    void entriesOfAnEnvironmentThatIsGone()
    {
        {
            Environment env;
            ErrorLog::append("две\nстроки");
        }
        // The entry outlives its environment and comes back on one line.
        QCOMPARE(messages(ErrorLogWatch::takeUnexpected()), QStringList{"две строки"});
    }

    void expectations_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("regex");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reported");
        // clang-format off
        QTest::newRow("text inside") << "(проверка)" << false << "Отказ базы данных (проверка)" << false;
        QTest::newRow("text elsewhere") << "(проверка)" << false << "Отказ базы данных" << true;
        // Plain text is matched literally, so "a.c" does not match "abc".
        QTest::newRow("text is not a pattern") << "a.c" << false << "abc" << true;
        QTest::newRow("pattern") << "^line$" << true << "line" << false;
        QTest::newRow("pattern not matched") << "^line$" << true << "a line" << true;
        // clang-format on
    }
    void expectations()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, regex);
        QFETCH(QString, message);
        QFETCH(bool, reported);
        Environment env;
        if (regex)
            ErrorLogWatch::expect(QRegularExpression(pattern));
        else
            ErrorLogWatch::expect(pattern);
        ErrorLog::append(message);
        QCOMPARE(messages(ErrorLogWatch::takeUnexpected()), reported ? QStringList{message} : QStringList());
        // Expectations hold for one test function.
        ErrorLog::append(message);
        // The second append is reported in every row: the expectation set above held back only the
        // first.
        QCOMPARE(messages(ErrorLogWatch::takeUnexpected()), QStringList{message});
    }
};

QTEST_GUILESS_MAIN(TestErrorLogWatch)
#include "tst_errorlogwatch.moc"

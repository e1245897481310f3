/*
 * Gives each ServerDatabase a fresh database of its own on the suite's PostgreSQL server, reached
 * through the Unix socket folder named in the file that VORN_TEST_PG_STATE points at. Every
 * administrative statement goes through administer, which opens a short-lived connection under one
 * fixed name, runs one statement and removes the connection before it throws. The constructor
 * drops any database of the same name and creates it, then runs the importer from VORN_IMPORT with
 * --new-catalogue to lay down the schema. The destructor drops the database again and swallows any
 * error.
 */
#include "pgtestserver.h"

#include "data/serverdatabase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <stdexcept>

namespace vorn::test {

namespace {
// Reads the socket folder from the state file. An unset variable, an unreadable file and an empty
// file each throw with their own reason, so an empty folder is never returned.
QString socketFolder()
{
    const QString state = qEnvironmentVariable("VORN_TEST_PG_STATE");
    if (state.isEmpty())
        throw std::runtime_error("VORN_TEST_PG_STATE is not set: the test needs the CTest fixture pgserver");
    QFile file(state);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QString(QStringLiteral("the test server is not running: ") + state +
                                         QStringLiteral(": ") + file.errorString())
                                     .toStdString());
    const QString folder = QString::fromUtf8(file.readAll()).trimmed();
    if (folder.isEmpty())
        throw std::runtime_error("the test server's state file is empty");
    return folder;
}

// Builds a libpq URI with an empty host part, so the host comes from the host parameter. The
// socket folder and the session options are percent-encoded because they can hold slashes, blanks
// and '='; for example "-c a=b" goes out as "-c%20a%3Db".
QString addressOf(const QString &database, const QString &options)
{
    QString address = QStringLiteral("postgresql:///") + database + QStringLiteral("?host=") +
                      QString::fromLatin1(QUrl::toPercentEncoding(socketFolder())) +
                      QStringLiteral("&user=postgres");
    if (!options.isEmpty())
        address += QStringLiteral("&options=") + QString::fromLatin1(QUrl::toPercentEncoding(options));
    return address;
}

// Runs one statement in a database of the server.
void administer(const QString &sql, const QString &database = QStringLiteral("postgres"))
{
    // One fixed connection name serves every call; it is removed before administer returns, so the
    // next call can add it again.
    const QString connection = QStringLiteral("vorn-test-admin");
    QString failure;
    {
        // The block ends the QSqlDatabase and QSqlQuery handles before removeDatabase runs; Qt
        // warns when a connection is removed while handles to it still live.
        Result<QSqlDatabase> db = serverdb::open(addressOf(database, {}), connection);
        if (!db.ok()) {
            failure = db.error();
        } else {
            QSqlQuery query(db.value());
            if (!query.exec(sql))
                failure = serverdb::reason(query.lastError());
            db.value().close();
        }
    }
    // The connection is removed on success and on failure alike, and the error is thrown only
    // afterwards, so a throw leaves no connection registered.
    QSqlDatabase::removeDatabase(connection);
    if (!failure.isEmpty())
        throw std::runtime_error(QString(sql + QStringLiteral(": ") + failure).toStdString());
}
} // namespace

ServerDatabase::ServerDatabase()
{
    // The counter is shared by every instance in the process, so two databases made in one run get
    // different names, and the process id keeps concurrent test processes apart; e.g.
    // "vorn_test_4242_0", then "vorn_test_4242_1".
    static QAtomicInt counter;
    m_name = QStringLiteral("vorn_test_%1_%2")
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1));
    // The name is made here of digits and letters, never of a value from outside.
    administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    administer(QStringLiteral("CREATE DATABASE %1").arg(m_name));
    // The schema comes from the importer executable itself, so tests work on exactly the tables
    // that tool creates.
    const QString importer = qEnvironmentVariable("VORN_IMPORT");
    if (importer.isEmpty())
        throw std::runtime_error("VORN_IMPORT is not set");
    QProcess process;
    process.start(importer, {QStringLiteral("--new-catalogue"), address()});
    // Waits up to 60 seconds. A timeout, a crash or a non-zero exit code each count as failure,
    // with the importer's standard error as the reason.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        throw std::runtime_error(QString(QStringLiteral("vorn-import --new-catalogue failed: ") +
                                         QString::fromLocal8Bit(process.readAllStandardError()))
                                     .toStdString());
}

ServerDatabase::~ServerDatabase()
{
    // A destructor must not throw, so a failed drop is ignored here.
    try {
        administer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
    } catch (const std::exception &) {
        // The server goes with its folder at the end of the suite.
    }
}

QString ServerDatabase::address(const QString &options) const
{
    return addressOf(m_name, options);
}

void ServerDatabase::exec(const QString &sql) const
{
    administer(sql, m_name);
}

QString ServerDatabase::readOnlyAddress() const
{
    // A session setting that makes every transaction read-only, so every write fails on the server
    // side.
    return address(QStringLiteral("-c default_transaction_read_only=on"));
}

QString ServerDatabase::missingDatabaseAddress()
{
    return addressOf(QStringLiteral("vorn_no_such_database"), {});
}

} // namespace vorn::test

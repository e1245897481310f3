#include "bench.h"
#include "lists/catalogue.h"
#include "lists/servercatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <libpq-fe.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::bench {

namespace {
const int kRows = 10000;
const QString kKeyword = QStringLiteral("OKPD2");
const char *const kDatabase = "vorn_bench";

[[noreturn]] void fail(const QString &what)
{
    throw std::runtime_error(what.toStdString());
}

// The test suite's server script, run with its state file; its error output is the reason of a failure.
void serverScript(const QString &action, const QString &stateFile)
{
    QProcess process;
    process.start(QStringLiteral(VORN_PGSERVER_SCRIPT), {action, stateFile});
    const bool finished = process.waitForFinished(180000);
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (!finished)
            process.kill();
        fail(QStringLiteral("pgserver.sh %1 failed (%2): %3")
                 .arg(action, finished ? QString::number(process.exitCode()) : process.errorString(),
                      QString::fromLocal8Bit(process.readAllStandardError()).trimmed()));
    }
}

// "?" placeholders numbered as libpq wants them ("$1", "$2", ...); a "?" inside a quoted literal stays.
QByteArray numberedPlaceholders(const QString &sql)
{
    QString out;
    int n = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted)
            out += QLatin1Char('$') + QString::number(++n);
        else
            out += c;
    }
    return out.toUtf8();
}

// A libpq connection to one database of the server, by its socket folder: every value a parameter.
PGconn *connectRaw(const QString &socketFolder, const char *database)
{
    const QByteArray host = socketFolder.toUtf8();
    const char *keys[] = {"host", "dbname", "user", nullptr};
    const char *values[] = {host.constData(), database, "postgres", nullptr};
    PGconn *conn = PQconnectdbParams(keys, values, 0);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(conn)).simplified();
        PQfinish(conn);
        fail(QStringLiteral("cannot connect to the benchmark's server: ") + why);
    }
    return conn;
}

// Runs a statement with text parameters; a refusal is thrown with the server's words.
void execRaw(PGconn *conn, const QString &sql, const std::vector<QByteArray> &params = {})
{
    std::vector<const char *> values;
    for (const QByteArray &p : params)
        values.push_back(p.constData());
    PGresult *result = PQexecParams(conn, sql.toUtf8().constData(), int(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(sql + QStringLiteral(": ") + QString::fromUtf8(PQerrorMessage(conn)).simplified());
}

// A server of the benchmark's own, started by the test suite's script in a temporary folder and stopped
// when the object goes, with the catalogue schema made by the real importer and 10,000 list rows of one
// classifier beside rows the window's query leaves out.
class PgCatalogueBench
{
public:
    PgCatalogueBench() : m_state(data().folder + QStringLiteral("/pgserver.state"))
    {
        // The script stops a server a killed run left behind before it starts a new one.
        try {
            serverScript(QStringLiteral("start"), m_state);
        } catch (const std::exception &) {
            stopServer();
            throw;
        }
        try {
            prepare();
        } catch (const std::exception &) {
            release();
            throw;
        }
    }
    ~PgCatalogueBench() { release(); }
    PgCatalogueBench(const PgCatalogueBench &) = delete;
    PgCatalogueBench &operator=(const PgCatalogueBench &) = delete;

    ServerCatalogue catalogue;
    PGconn *raw = nullptr;
    QByteArray rawSql = numberedPlaceholders(ServerCatalogue::entriesStatement());
    std::vector<std::vector<std::string>> rawRows;

private:
    void prepare()
    {
        QFile state(m_state);
        if (!state.open(QIODevice::ReadOnly))
            fail(m_state + QStringLiteral(": ") + state.errorString());
        const QString socketFolder = QString::fromUtf8(state.readAll()).trimmed();
        if (socketFolder.isEmpty())
            fail(m_state + QStringLiteral(" names no server folder"));

        PGconn *admin = connectRaw(socketFolder, "postgres");
        try {
            execRaw(admin, QStringLiteral("CREATE DATABASE ") + QLatin1String(kDatabase));
        } catch (const std::exception &) {
            PQfinish(admin);
            throw;
        }
        PQfinish(admin);

        const QString address =
            QStringLiteral("postgresql:///") + QLatin1String(kDatabase) + QStringLiteral("?host=") +
            QString::fromLatin1(QUrl::toPercentEncoding(socketFolder)) + QStringLiteral("&user=postgres");
        QProcess importer;
        importer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vorn-import"),
                       {QStringLiteral("--new-catalogue"), address});
        const bool finished = importer.waitForFinished(60000);
        if (!finished || importer.exitStatus() != QProcess::NormalExit || importer.exitCode() != 0) {
            if (!finished)
                importer.kill();
            fail(QStringLiteral("vorn-import --new-catalogue failed: ") +
                 (finished ? QString::fromLocal8Bit(importer.readAllStandardError()).trimmed()
                           : importer.errorString()));
        }

        raw = connectRaw(socketFolder, kDatabase);
        // Rows as a team's catalogue holds them: paths inside the shared folder, Cyrillic names and
        // comments; reports of the same classifier and lists of another one are left out by the query.
        const QString fill = QStringLiteral(
            "INSERT INTO Catalogue (Keyword, Name, Ext, Path, CreateDate, CreateTime, Comment, CodeNum, "
            "SelCodeNum, Type) SELECT $1, $4 || i, 'lst', 'Закупки/Отдел ' || (i % "
            "40), '13.12.2026', '10:' || lpad((i % 60)::text, 2, '0') || ':00', 'Коды товаров и услуг, "
            "подготовлено для объединения со списками отдела ' || (i % 40), i % 5000, i % 300, $2 FROM "
            "generate_series(1, $3::integer) AS i");
        execRaw(raw, QStringLiteral("BEGIN"));
        const QByteArray list = QStringLiteral("Закупка для тендера № ").toUtf8();
        const QByteArray report = QStringLiteral("Отчет по тендеру № ").toUtf8();
        execRaw(raw, fill, {kKeyword.toUtf8(), Catalogue::kList.toUtf8(), QByteArray::number(kRows), list});
        execRaw(raw, fill,
                {kKeyword.toUtf8(), Catalogue::kReport.toUtf8(), QByteArray::number(2000), report});
        execRaw(raw, fill,
                {QByteArrayLiteral("OKVED2"), Catalogue::kList.toUtf8(), QByteArray::number(2000), list});
        execRaw(raw, QStringLiteral("COMMIT"));
        execRaw(raw, QStringLiteral("ANALYZE Catalogue"));

        // The window's catalogue, opened as the main window opens it on a team's server.
        catalogue.setSharedFolder(QStringLiteral("/srv/vorn-shared-lists"));
        catalogue.open(address);
    }

    void release() noexcept
    {
        catalogue.close();
        if (raw)
            PQfinish(raw);
        raw = nullptr;
        stopServer();
    }

    void stopServer() noexcept
    {
        try {
            serverScript(QStringLiteral("stop"), m_state);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "the benchmark's PostgreSQL server was not stopped: %s\n", e.what());
        }
    }

    QString m_state;
};

std::unique_ptr<PgCatalogueBench> g_pg;

PgCatalogueBench &pgBench()
{
    if (!g_pg) {
        g_pg = std::make_unique<PgCatalogueBench>();
        atExit([]() { g_pg.reset(); });
    }
    return *g_pg;
}

// The catalogue window's query through the program's class, against the same statement and parameters
// through libpq alone, every value read as text. Both sides must list all rows, or the line says nothing.
Comparison catalogueOpenLine()
{
    Comparison c;
    c.name = QStringLiteral("catalogue_open_10000_rows_pg");
    c.repeats = 5;
    c.setup = []() { (void)pgBench(); };
    c.app = []() {
        const std::vector<CatalogueEntry> entries = pgBench().catalogue.entries(kKeyword, Catalogue::kList);
        if (entries.size() != size_t(kRows))
            fail(QStringLiteral("the catalogue listed %1 rows, not %2").arg(entries.size()).arg(kRows));
    };
    c.raw = []() {
        PgCatalogueBench &b = pgBench();
        const QByteArray keyword = kKeyword.toUtf8();
        const QByteArray type = Catalogue::kList.toUtf8();
        const char *values[] = {keyword.constData(), type.constData()};
        PGresult *result = PQexecParams(b.raw, b.rawSql.constData(), 2, nullptr, values, nullptr, nullptr, 0);
        if (PQresultStatus(result) != PGRES_TUPLES_OK) {
            const QString why = QString::fromUtf8(PQerrorMessage(b.raw)).simplified();
            PQclear(result);
            fail(QStringLiteral("libpq: ") + why);
        }
        const int rows = PQntuples(result);
        const int columns = PQnfields(result);
        b.rawRows.assign(size_t(rows), {});
        for (int r = 0; r < rows; ++r) {
            std::vector<std::string> &row = b.rawRows[size_t(r)];
            row.reserve(size_t(columns));
            for (int col = 0; col < columns; ++col)
                row.emplace_back(PQgetvalue(result, r, col), size_t(PQgetlength(result, r, col)));
        }
        PQclear(result);
        if (rows != kRows)
            fail(QStringLiteral("libpq listed %1 rows, not %2").arg(rows).arg(kRows));
    };
    return c;
}
} // namespace

void registerCataloguePg(std::vector<Comparison> &out)
{
    out.push_back(catalogueOpenLine());
}

} // namespace vorn::bench

// Two programs changing one shared catalogue and its folders at the same time.
//
// The scripted cases stop the first program at the moment that matters, while the second acts on the
// same file: before its commit (its files written, copied or taken aside, its rows changed and not yet
// committed) or after it (its rows committed, the file work that follows not yet done). They check what
// both programs reported and what is left. The rounds run saves, copies, moves and deletes of a few files
// from both programs at random.
//
// A catalogue file has one user at a time: nothing here applies to it.
#include "data/errorlog.h"
#include "data/serverdatabase.h"
#include "lists/cataloguefiles.h"
#include "lists/registration.h"
#include "lists/servercatalogue.h"
#include "workspace/workspace.h"

#include "fixture.h"
#include "pgtestserver.h"
#include "scriptedinteraction.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace vorn;
using namespace vorn::test;

namespace {
constexpr int kRounds = 40;
const QStringList kShared{"a", "b", "c"};

// The gate where the test stops a program: an advisory lock of two keys (the program's own locks have
// one), held by the test and waited for by the stopped program.
const QString kTakeGate = QStringLiteral("SELECT pg_advisory_lock(20747, 1)");
const QString kPassGate = QStringLiteral("SELECT pg_advisory_unlock(20747, 1)");
// The application names of the two programs of a scripted case. A connection named kBeforeCommit stops
// when its transaction commits, after everything it did before: a deferred trigger of the test runs
// there. A program in kAfterCommit stops after each commit (StopAfterCommit).
const QString kBeforeCommit = QStringLiteral("vorn-stop-before-commit");
const QString kAfterCommit = QStringLiteral("vorn-stop-after-commit");
const QString kActing = QStringLiteral("vorn-acting");
const QStringList kGateTrigger{
    QStringLiteral("CREATE FUNCTION vorn_test_gate() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "IF current_setting('application_name') = '") +
        kBeforeCommit +
        QStringLiteral("' THEN PERFORM pg_advisory_lock(20747, 1); PERFORM pg_advisory_unlock(20747, 1); "
                       "END IF; RETURN NULL; END $$"),
    QStringLiteral("CREATE CONSTRAINT TRIGGER vorn_test_gate AFTER INSERT OR UPDATE OR DELETE ON Catalogue "
                   "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION vorn_test_gate()"),
};

QString named(const QString &address, const QString &application)
{
    return address + QStringLiteral("&application_name=") + application;
}

void execute(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql))
        throw std::runtime_error(QString(sql + ": " + serverdb::reason(query.lastError())).toStdString());
}

// The shared catalogue of a program stopped at the gate after each commit, before the file work that
// follows it.
class StopAfterCommit final : public CatalogueStore
{
public:
    StopAfterCommit(const CatalogueStore &inner, const QString &address) : m_inner(inner)
    {
        Result<QSqlDatabase> db = serverdb::open(named(address, kAfterCommit), kConnection);
        if (!db.ok())
            throw std::runtime_error(db.error().toStdString());
    }
    ~StopAfterCommit() override
    {
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
    std::vector<CatalogueEntry> entries(const QString &keyword, const QString &type) const override
    {
        return m_inner.entries(keyword, type);
    }
    bool contains(const CatalogueKey &key) const override { return m_inner.contains(key); }
    void insert(const CatalogueEntry &entry) const override { m_inner.insert(entry); }
    int updateRegistration(const CatalogueKey &key, const CatalogueStamp &stamp,
                           const QString &comment) const override
    {
        return m_inner.updateRegistration(key, stamp, comment);
    }
    int remove(const CatalogueKey &key) const override { return m_inner.remove(key); }
    int changePath(const CatalogueKey &key, const QString &newPath) const override
    {
        return m_inner.changePath(key, newPath);
    }
    void moveEntry(const CatalogueKey &key, const QString &newPath) const override
    {
        m_inner.moveEntry(key, newPath);
    }
    bool isShared() const override { return m_inner.isShared(); }
    void beginChange(const std::vector<CatalogueKey> &keys) const override { m_inner.beginChange(keys); }
    void commitChange() const override
    {
        m_inner.commitChange();
        const QSqlDatabase gate = QSqlDatabase::database(kConnection, false);
        execute(gate, kTakeGate);
        execute(gate, kPassGate);
    }
    void rollbackChange() const noexcept override { m_inner.rollbackChange(); }

private:
    static inline const QString kConnection = QStringLiteral("vorn-test-gate");
    const CatalogueStore &m_inner;
};

// One program: a workspace on the shared catalogue, in the folders "one" and "two" under `base`.
struct Program
{
    Program(const QString &address, const QString &base, const QString &id) : base(base), id(id)
    {
        ErrorLog::setFile(base + "/Error-" + id + ".log");
        QDir().mkpath(base + "/config-" + id);
        store = std::make_unique<SettingsStore>(SettingsStore::fromEnvironment());
        ws = std::make_unique<Workspace>(ui, *store, base + "/config-" + id);
        ws->config.classifierTable = "OKVED";
        ws->catalogueServer = std::make_unique<ServerCatalogue>();
        ws->catalogueServer->open(address);
        ws->catalogueAvailable = true;
    }
    QString folder(const QString &name) const { return base + "/" + name; }
    // The row as this program's catalogue window shows it.
    std::optional<CatalogueEntry> row(const QString &folder, const QString &name) const
    {
        for (const CatalogueEntry &e : ws->catalogue().entries("OKVED", Catalogue::kList))
            if (e.path == folder && e.name == name)
                return e;
        return std::nullopt;
    }
    bool save(const QString &folder, const QString &name)
    {
        TComment comment(*ws, folder + "/" + name + ".lst", Catalogue::kList);
        comment.unselect.append("A");
        comment.codeNum = 1;
        return comment.appendReestr(id);
    }
    // `command` ("save", "copy", "move" or "delete") on the file `name` of `from` through `catalogue`,
    // as the catalogue window runs it on the row it shows; false when it reported a failure or the window
    // shows no such row.
    bool run(const CatalogueStore &catalogue, const QString &command, const QString &from, const QString &to,
             const QString &name)
    {
        if (command == "save")
            return save(from, name);
        const std::optional<CatalogueEntry> e = row(from, name);
        if (!e)
            return false;
        CatalogueFiles files(catalogue, ui);
        if (command == "copy")
            return files.copy(*e, to);
        if (command == "move")
            return files.move(*e, to);
        if (command == "delete")
            return files.remove(*e);
        throw std::runtime_error("unknown command " + command.toStdString());
    }

    QString base;
    QString id;
    ScriptedInteraction ui;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Workspace> ws;
};

// A program of the rounds: each round changes a file of both programs and one of its own, whose outcome
// nobody else touches, and checks at once that a change of its own it was told had succeeded is there.
struct Worker : Program
{
    using Program::Program;

    // One command on `name` in a random folder; false when it reported a failure (or had nothing to do).
    bool step(const QString &name, QString *what)
    {
        const int from = int(random.bounded(2));
        const QString src = folder(from == 0 ? "one" : "two");
        const QString dst = folder(from == 0 ? "two" : "one");
        static const QStringList commands{"save", "copy", "move", "delete"};
        const QString command = commands.at(int(random.bounded(4)));
        *what = command + " " + src + "/" + name +
                (command == "copy" || command == "move" ? QString(" to " + dst) : QString());
        return run(ws->catalogue(), command, src, dst, name);
    }
    // What a command that succeeded on an own file must have left: the row and file at `there` and
    // none at `gone`.
    QString check(const QString &what, const QString &name) const
    {
        const QString file = name + ".lst";
        const auto has = [&](const QString &folder) {
            return row(folder, name).has_value() && QFileInfo(folder + "/" + file).isFile();
        };
        const auto lacks = [&](const QString &folder) {
            return !row(folder, name).has_value() && !QFileInfo::exists(folder + "/" + file);
        };
        const QStringList words = what.split(' ');
        const QString src = QFileInfo(words.at(1)).absolutePath();
        const QString dst = words.size() > 3 ? words.at(3) : QString();
        bool ok = true;
        if (words.front() == "save")
            ok = has(src);
        else if (words.front() == "copy")
            ok = has(src) && has(dst);
        else if (words.front() == "move")
            ok = lacks(src) && has(dst);
        else
            ok = lacks(src);
        return ok ? QString() : what + ": reported done, but the catalogue or the folder disagrees";
    }

    int rounds()
    {
        const QString own = "own" + id;
        for (int round = 0; round < kRounds; ++round) {
            QString what;
            // A shared file: failures are expected when the other program was first.
            (void)step(kShared.at(int(random.bounded(kShared.size()))), &what);
            if (step(own, &what)) {
                if (const QString wrong = check(what, own); !wrong.isEmpty()) {
                    std::fprintf(stderr, "%s\n", qPrintable(wrong));
                    return 1;
                }
            }
        }
        return 0;
    }

    QRandomGenerator random{quint32(QCoreApplication::applicationPid())};
};

// One command of a scripted case, run as its own program: what it showed, then "done" or "refused".
int scriptedStep(const QString &address, const QString &base, const QString &application,
                 const QStringList &command)
{
    Program program(named(address, application), base, application);
    std::optional<StopAfterCommit> stopping;
    if (application == kAfterCommit)
        stopping.emplace(program.ws->catalogue(), address);
    const CatalogueStore &catalogue = stopping ? *stopping : program.ws->catalogue();
    if (command.front() == "save" && stopping)
        throw std::runtime_error("a save commits through the workspace: stop it before the commit");
    const bool done = program.run(catalogue, command.at(0), program.folder(command.at(1)),
                                  command.size() > 2 ? program.folder(command.at(2)) : QString(), "x");
    for (const QString &line : program.ui.shown)
        std::printf("%s\n", line.toUtf8().constData());
    std::printf("%s\n", done ? "done" : "refused");
    return 0;
}

// The test's own connection: it holds the gate and watches the programs' sessions.
class Gate
{
public:
    explicit Gate(const QString &address)
    {
        Result<QSqlDatabase> db = serverdb::open(address, kConnection);
        if (!db.ok())
            throw std::runtime_error(db.error().toStdString());
        execute(db.value(), kTakeGate);
    }
    ~Gate()
    {
        QSqlDatabase::database(kConnection, false).close();
        QSqlDatabase::removeDatabase(kConnection);
    }
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    // A program of this database waits at the gate.
    bool stopped() const
    {
        return count("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                     "AND classid = 20747 AND objid = 1 AND objsubid = 2 "
                     "AND database = (SELECT oid FROM pg_database WHERE datname = current_database())") > 0;
    }
    // The acting program waits for a lock that the stopped one holds.
    bool actingWaits() const
    {
        return count("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                     "AND application_name = '" +
                     kActing + "' AND wait_event_type = 'Lock'") > 0;
    }
    void open() const { execute(QSqlDatabase::database(kConnection, false), kPassGate); }

private:
    static int count(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(kConnection, false));
        if (!query.exec(sql) || !query.next())
            throw std::runtime_error(serverdb::reason(query.lastError()).toStdString());
        return query.value(0).toInt();
    }
    static inline const QString kConnection = QStringLiteral("vorn-test-gatekeeper");
};

std::unique_ptr<QProcess> startStep(const QString &address, const QString &base, const QString &application,
                                    const QString &command)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QCoreApplication::applicationFilePath(),
             QStringList{"--step", address, base, application} + command.split(' '));
    return p;
}

// What the program of one step printed; empty when it did not end as a step ends.
QStringList outcome(QProcess &p)
{
    // waitForFinished() is false for a program that has ended already.
    if ((p.state() != QProcess::NotRunning && !p.waitForFinished(30000)) ||
        p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "step failed: %s\n", p.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Waits up to a minute for `condition`, or for `p` to end when given.
template <typename Condition> bool waitFor(Condition condition, QProcess *p = nullptr)
{
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (condition() || (p && p->state() == QProcess::NotRunning))
            return true;
        if (p)
            p->waitForFinished(20);
        else
            QTest::qSleep(20);
    }
    return false;
}

// The files under `base` ("one/x.lst"), hidden ones too, and the rows, in the same form.
QStringList filesIn(const QString &base)
{
    QStringList files;
    for (const QString folder : {"one", "two"})
        for (const QString &name : QDir(base + "/" + folder).entryList(QDir::Files | QDir::Hidden))
            files << folder + "/" + name;
    files.sort();
    return files;
}

QStringList rowsOf(const CatalogueStore &catalogue, const QString &base)
{
    QStringList rows;
    for (const CatalogueEntry &e : catalogue.entries("OKVED", Catalogue::kList))
        rows << QDir(base).relativeFilePath(e.fileName());
    rows.sort();
    return rows;
}
} // namespace

class TestCatalogueConcurrency : public QObject
{
    Q_OBJECT

private slots:
    // The first program stops before or after its commit; the second runs its command on the same file
    // meanwhile, as far as the catalogue lets it. Each program must either hold the other off or see its
    // change, so that what both said is so and every row has its file and every file its row.
    void secondProgramActsWhileTheFirstIsStopped_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("afterCommit");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("firstSays");
        QTest::addColumn<QStringList>("secondSays");
        QTest::addColumn<QStringList>("left");
        const QStringList done{"done"};
        const QStringList one{"one/x.lst"};
        const QStringList both{"one/x.lst", "two/x.lst"};
        const QStringList two{"two/x.lst"};
        // Every case starts with one/x.lst registered.
        // clang-format off
        QTest::newRow("save over a file being deleted")
            << "delete one" << false << "save one" << done << done << one;
        QTest::newRow("save over the source of a move")
            << "move one two" << false << "save one" << done << done << both;
        QTest::newRow("move onto a file being saved")
            << "save two" << false << "move one two" << done << done << two;
        QTest::newRow("copy onto a file being saved")
            << "save two" << false << "copy one two" << done << done << both;
        QTest::newRow("copy of a file being deleted")
            << "delete one" << false << "copy one two" << done
            << QStringList{"error: Список удален другим пользователем", "refused"} << QStringList{};
        QTest::newRow("save in the gap after a delete")
            << "delete one" << true << "save one" << done << done << one;
        QTest::newRow("save in the gap after a move")
            << "move one two" << true << "save one" << done << done << both;
        // clang-format on
    }
    void secondProgramActsWhileTheFirstIsStopped()
    {
        QFETCH(QString, first);
        QFETCH(bool, afterCommit);
        QFETCH(QString, second);
        QFETCH(QStringList, firstSays);
        QFETCH(QStringList, secondSays);
        QFETCH(QStringList, left);
        Environment env;
        ServerDatabase server;
        for (const QString &sql : kGateTrigger)
            server.exec(sql);
        const QString base = QDir::cleanPath(env.path(""));
        QVERIFY(QDir().mkpath(base + "/one") && QDir().mkpath(base + "/two"));
        ServerCatalogue catalogue;
        catalogue.open(server.address());
        catalogue.insert({"OKVED", "x", "lst", base + "/one", "01.01.24", "10:00:00", "", 1, 0, "List"});
        writeFile(base + "/one/x.lst", "[List]\r\nBase=OKVED\r\nUnselect=('A')\r\n");

        Gate gate(server.address());
        auto stopped = startStep(server.address(), base, afterCommit ? kAfterCommit : kBeforeCommit, first);
        if (!waitFor([&] { return gate.stopped(); }, stopped.get()) || !gate.stopped())
            QFAIL(qPrintable("the first program did not stop: " + outcome(*stopped).join('\n')));
        auto acting = startStep(server.address(), base, kActing, second);
        QVERIFY(waitFor([&] { return gate.actingWaits(); }, acting.get()));
        gate.open();
        const QStringList secondSaid = outcome(*acting);
        const QStringList firstSaid = outcome(*stopped);

        // Rows and files apart: a row without its file or a file without its row shows as such.
        const auto summary = [](const QStringList &first, const QStringList &second, const QStringList &rows,
                                const QStringList &files) -> QString {
            return "first: " + first.join(" | ") + "\nsecond: " + second.join(" | ") +
                   "\nrows: " + rows.join(", ") + "\nfiles: " + files.join(", ");
        };
        const QString happened = summary(firstSaid, secondSaid, rowsOf(catalogue, base), filesIn(base));
        const QString expected = summary(firstSays, secondSays, left, left);
        QVERIFY2(happened == expected, qPrintable("\n" + happened + "\n  instead of\n" + expected));
    }

    void twoProgramsKeepEveryRowWithItsFile()
    {
        Environment env;
        ServerDatabase server;
        QDir().mkpath(env.path("one"));
        QDir().mkpath(env.path("two"));
        const QString base = QDir::cleanPath(env.path(""));
        std::vector<std::unique_ptr<QProcess>> workers;
        for (const QString id : {"1", "2"}) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            p->start(QCoreApplication::applicationFilePath(), {"--worker", server.address(), base, id});
            QVERIFY2(p->waitForStarted(), qPrintable(p->errorString()));
            workers.push_back(std::move(p));
        }
        for (const auto &p : workers) {
            QVERIFY(p->waitForFinished(240000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }

        ServerCatalogue catalogue;
        catalogue.open(server.address());
        const QStringList rows = rowsOf(catalogue, base);
        QCOMPARE(QSet<QString>(rows.begin(), rows.end()).size(), rows.size());
        QVERIFY2(!rows.isEmpty(), "the workers registered nothing");
        QCOMPARE(rows, filesIn(base));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && (args.at(1) == "--worker" || args.at(1) == "--step")) {
        try {
            if (args.at(1) == "--worker" && args.size() == 5)
                return Worker(args.at(2), args.at(3), args.at(4)).rounds();
            if (args.at(1) == "--step" && args.size() >= 7)
                return scriptedStep(args.at(2), args.at(3), args.at(4), args.mid(5));
            std::fprintf(stderr, "bad arguments\n");
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(args.at(1)), e.what());
        }
        return 1;
    }
    TestCatalogueConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catalogueconcurrency.moc"

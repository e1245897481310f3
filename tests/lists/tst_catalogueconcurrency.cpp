// Two programs changing one shared catalogue and its folders at the same time: saves, copies, moves and
// deletes of the same few files. Each worker also changes files of its own, whose outcome nobody else
// touches, and checks at once that every change it was told had succeeded is there.
#include "data/errorlog.h"
#include "lists/cataloguefiles.h"
#include "lists/registration.h"
#include "lists/servercatalogue.h"
#include "workspace/workspace.h"

#include "fixture.h"
#include "pgtestserver.h"
#include "scriptedinteraction.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace vorn;
using namespace vorn::test;

namespace {
constexpr int kRounds = 40;
const QStringList kShared{"a", "b", "c"};

struct Worker
{
    Worker(const QString &address, const QString &base, const QString &id) : base(base), id(id)
    {
        store = std::make_unique<SettingsStore>(SettingsStore::fromEnvironment());
        ws = std::make_unique<Workspace>(ui, *store, base + "/config-" + id);
        ws->config.classifierTable = "OKVED";
        ws->catalogueServer = std::make_unique<ServerCatalogue>();
        ws->catalogueServer->open(address);
        ws->catalogueAvailable = true;
    }
    QString folder(int i) const { return base + (i == 0 ? "/one" : "/two"); }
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
    // One command on `name` in a random folder; false when it reported a failure (or had nothing to do).
    bool step(const QString &name, QString *what)
    {
        const int from = int(random.bounded(2));
        const QString src = folder(from);
        const QString dst = folder(1 - from);
        const std::optional<CatalogueEntry> e = row(src, name);
        CatalogueFiles files(ws->catalogue(), ui);
        switch (random.bounded(4)) {
        case 0:
            *what = "save " + src + "/" + name;
            return save(src, name);
        case 1:
            *what = "copy " + src + "/" + name + " to " + dst;
            return e && files.copy(*e, dst);
        case 2:
            *what = "move " + src + "/" + name + " to " + dst;
            return e && files.move(*e, dst);
        default:
            *what = "delete " + src + "/" + name;
            return e && files.remove(*e);
        }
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

    int run()
    {
        ErrorLog::setFile(base + "/Error-" + id + ".log");
        QDir().mkpath(base + "/config-" + id);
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

    QString base;
    QString id;
    QRandomGenerator random{quint32(QCoreApplication::applicationPid())};
    ScriptedInteraction ui;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<Workspace> ws;
};
} // namespace

class TestCatalogueConcurrency : public QObject
{
    Q_OBJECT

private slots:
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
        QSet<QString> rows;
        for (const CatalogueEntry &e : catalogue.entries("OKVED", Catalogue::kList)) {
            QVERIFY2(!rows.contains(e.fileName()), qPrintable("two rows for " + e.fileName()));
            rows.insert(e.fileName());
        }
        QSet<QString> files;
        for (const QString folder : {"one", "two"}) {
            const QDir dir(env.path(folder));
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden))
                files.insert(QDir::cleanPath(dir.filePath(name)));
        }
        QVERIFY2(!rows.isEmpty(), "the workers registered nothing");
        QStringList rowList = rows.values();
        QStringList fileList = files.values();
        rowList.sort();
        fileList.sort();
        QCOMPARE(rowList, fileList);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == "--worker") {
        try {
            return Worker(args.at(2), args.at(3), args.at(4)).run();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "worker %s: %s\n", qPrintable(args.at(4)), e.what());
            return 1;
        }
    }
    TestCatalogueConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_catalogueconcurrency.moc"

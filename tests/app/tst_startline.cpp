// A start's arguments and the hand-over to a running program: what the arguments ask for or why they are
// refused, the message that crosses the local socket (a later start is outside input: anything not in
// its form is refused whole), and the channel itself: a second start hands its requests over, and a
// socket left by a killed program does not stop a start.
#include "app/commandline.h"
#include "app/instancechannel.h"
#include "data/settingsstore.h"
#include "fixture.h"
#include "guitestmain.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace vorn;
using namespace vorn::test;

// Registers the list type with Qt's meta-type system so that a QTest data column can hold the
// expected requests.
Q_DECLARE_METATYPE(QList<vorn::StartRequest>)

namespace {

using Kind = StartRequest::Kind;

// A default-constructed request stands for the plain show that every accepted start begins with;
// describe renders it as its kind number, a colon and an empty value.
StartRequest show()
{
    return {};
}
StartRequest list(const QString &path)
{
    return {Kind::List, path};
}
StartRequest classifier(const QString &key)
{
    return {Kind::Classifier, key};
}

// Flattens requests into "kind:value" parts joined by '|', so one QCOMPARE checks kinds, values
// and order and prints a readable difference. For example, a show followed by list("/a") gives the
// show's kind number and a colon, then '|', then the list's kind number and ":/a".
QString describe(const QList<StartRequest> &requests)
{
    QStringList parts;
    for (const StartRequest &r : requests)
        parts << QString::number(int(r.kind)) + QLatin1Char(':') + r.value;
    return parts.join(QLatin1Char('|'));
}

// Starts a channel in a thread of its own, as a second program would, and gives its outcome.
QString startElsewhere(const QString &name, const QList<StartRequest> &requests)
{
    // Written by the worker thread through the reference capture; it is read only after that
    // thread has finished or been waited for.
    QString outcome;
    // The channel is built inside the lambda, so its client side lives and does its socket work in
    // the worker thread.
    QThread *thread = QThread::create([&]() {
        InstanceChannel channel(name);
        const Result<InstanceChannel::Start> started = channel.start(requests);
        // Three outcomes: the start's error text, "handed over" when another channel already
        // listens, or "first" when this channel became the listener.
        outcome = !started.ok()                                           ? started.error()
                  : started.value() == InstanceChannel::Start::HandedOver ? QStringLiteral("handed over")
                                                                          : QStringLiteral("first");
    });
    thread->start();
    // This thread's event loop serves the running program's side.
    const bool ended = QTest::qWaitFor([thread]() { return thread->isFinished(); }, 30000);
    // After a 30 s timeout this blocks without limit, because deleting a QThread that is still
    // running aborts the program.
    if (!ended)
        thread->wait();
    // QThread::create gives a thread with no parent, so it is deleted here once it has ended.
    delete thread;
    return outcome;
}

} // namespace

class TestStartLine : public QObject
{
    Q_OBJECT

private slots:
    // In the rows, malformed arguments exit with 2, and a key the settings do not install ("OKPD")
    // exits with 1. Requests are compared only when the window opens.
    void arguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status"); // -1: the window opens
        QTest::addColumn<QString>("classifier");
        QTest::addColumn<QList<StartRequest>>("requests");
        // Relative file names become absolute against the current directory, so "a.lst" is
        // expected as here + "/a.lst". After "--", "-b.lst" is taken as a file, not an option.
        const QString here = QDir::currentPath();
        // clang-format off
        QTest::newRow("none")                << QStringList{} << -1 << "" << QList{show()};
        QTest::newRow("relative file")       << QStringList{"a.lst"} << -1 << "" << QList{show(), list(here + "/a.lst")};
        QTest::newRow("absolute file")       << QStringList{"/x/y z.lst"} << -1 << "" << QList{show(), list("/x/y z.lst")};
        QTest::newRow("file after --")       << QStringList{"--", "-b.lst"} << -1 << "" << QList{show(), list(here + "/-b.lst")};
        QTest::newRow("classifier")          << QStringList{"--classifier", "OKVED"} << -1 << "OKVED" << QList{show(), classifier("OKVED")};
        // The expected order is show, then the classifier, then the list, whatever order the
        // arguments come in.
        QTest::newRow("classifier= and file")<< QStringList{"--classifier=OKVED", "/l.lst"} << -1 << "OKVED"
                                             << QList{show(), classifier("OKVED"), list("/l.lst")};
        QTest::newRow("unknown key")         << QStringList{"--classifier", "NOSUCH"} << 2 << "NOSUCH" << QList<StartRequest>{};
        QTest::newRow("not installed")       << QStringList{"--classifier", "OKPD"} << 1 << "OKPD" << QList<StartRequest>{};
        QTest::newRow("key missing")         << QStringList{"--classifier"} << 2 << "" << QList<StartRequest>{};
        // Naming the classifier twice is refused even when both give the same key.
        QTest::newRow("classifier twice")    << QStringList{"--classifier", "OKVED", "--classifier=OKVED"} << 2 << "OKVED" << QList<StartRequest>{};
        QTest::newRow("unknown option")      << QStringList{"--bogus"} << 2 << "" << QList<StartRequest>{};
        QTest::newRow("two files")           << QStringList{"a.lst", "b.lst"} << 2 << "" << QList<StartRequest>{};
        QTest::newRow("empty file name")     << QStringList{""} << 2 << "" << QList<StartRequest>{};
        // clang-format on
    }
    void arguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, classifier);
        QFETCH(QList<StartRequest>, requests);
        Environment env;
        SettingsStore store = SettingsStore::fromEnvironment();
        const StartArguments start = readStartArguments(arguments, store);
        // value_or(-1) folds "no exit status" into the column's -1, so one comparison covers both
        // outcomes.
        QCOMPARE(start.exitStatus.value_or(-1), status);
        QCOMPARE(start.classifier, classifier);
        if (status < 0)
            QCOMPARE(describe(start.requests), describe(requests));
    }

    void message_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("taken");
        // Five show lines exceed the allowed request count. The long row's value alone is
        // kMaxBytes bytes, so with its prefix the message is over the limit.
        const QByteArray tooMany = QByteArray("vorn1 show\n").repeated(5) + "end\n";
        const QByteArray tooLong = "vorn1 list /" + QByteArray(instancemessage::kMaxBytes, 'a') + "\nend\n";
        // clang-format off
        QTest::newRow("show")              << QByteArray("vorn1 show\nend\n") << true;
        // Values are percent-encoded: "%2Fa%20b.lst" decodes to "/a b.lst". Rows below refuse a
        // raw blank, a path that is relative after decoding, an encoded newline and bytes that are
        // not UTF-8.
        QTest::newRow("list")              << QByteArray("vorn1 show\nvorn1 list %2Fa%20b.lst\nend\n") << true;
        QTest::newRow("classifier")        << QByteArray("vorn1 classifier TNVD\nend\n") << true;
        QTest::newRow("no end")            << QByteArray("vorn1 show\n") << false;
        QTest::newRow("nothing")           << QByteArray("end\n") << false;
        QTest::newRow("other tag")         << QByteArray("vorn2 show\nend\n") << false;
        QTest::newRow("other kind")        << QByteArray("vorn1 run %2Fbin%2Fsh\nend\n") << false;
        QTest::newRow("relative path")     << QByteArray("vorn1 list a.lst\nend\n") << false;
        QTest::newRow("raw blank in path") << QByteArray("vorn1 list /a b\nend\n") << false;
        QTest::newRow("control character") << QByteArray("vorn1 list %2Fa%0Ab\nend\n") << false;
        QTest::newRow("not UTF-8")         << QByteArray("vorn1 list %2F%FF%FE\nend\n") << false;
        // Classifier keys must be upper case and may not carry a '/', even an encoded one.
        QTest::newRow("key in lower case") << QByteArray("vorn1 classifier okved\nend\n") << false;
        QTest::newRow("key with a path")   << QByteArray("vorn1 classifier %2FOKVED\nend\n") << false;
        QTest::newRow("show with a value") << QByteArray("vorn1 show x\nend\n") << false;
        // Text after "end" refuses the whole message, not just the extra line.
        QTest::newRow("text after end")    << QByteArray("vorn1 show\nend\nvorn1 show\n") << false;
        QTest::newRow("too many requests") << tooMany << false;
        QTest::newRow("too long")          << tooLong << false;
        // clang-format on
    }
    void message()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, taken);
        // A refused message decodes to an empty optional, so only whether a value is present is
        // compared.
        QCOMPARE(instancemessage::decode(message).has_value(), taken);
    }

    void messageCarriesAnyPath()
    {
        // The path mixes Cyrillic, blanks, a literal "%20" and shell characters; the round trip
        // must keep the literal "%20" apart from an encoded blank.
        const QList<StartRequest> requests{show(), classifier("OKPD"),
                                           list(QStringLiteral("/дом/Мои списки/a b%20+&;$(x).lst"))};
        const std::optional<QList<StartRequest>> decoded =
            instancemessage::decode(instancemessage::encode(requests));
        QVERIFY(decoded);
        QCOMPARE(describe(*decoded), describe(requests));
    }

    // Two settings files never share a program; the same one always does.
    void socketNames()
    {
        // "/tmp/a/../a/registry.ini" must give the same name as "/tmp/a/registry.ini", and the
        // user id in the name keeps different users apart.
        const QString a = InstanceChannel::socketName(QStringLiteral("/tmp/a/registry.ini"));
        QCOMPARE(InstanceChannel::socketName(QStringLiteral("/tmp/a/../a/registry.ini")), a);
        QVERIFY(a != InstanceChannel::socketName(QStringLiteral("/tmp/b/registry.ini")));
        QVERIFY(a.contains(QString::number(::getuid())));
    }

    void secondStartHandsOver()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("s"));
        // The first channel listens in this thread; startElsewhere's qWaitFor runs this thread's
        // event loop, which serves its side.
        InstanceChannel first(name);
        const Result<InstanceChannel::Start> started = first.start({show()});
        QVERIFY2(started.ok(), qPrintable(started.error()));
        QCOMPARE(started.value(), InstanceChannel::Start::First);
        QList<StartRequest> received;
        connect(&first, &InstanceChannel::requested, this,
                [&received](const StartRequest &r) { received << r; });

        const QList<StartRequest> sent{show(), list(QStringLiteral("/tmp/a.lst"))};
        QCOMPARE(startElsewhere(name, sent), QStringLiteral("handed over"));
        // QTRY_COMPARE keeps the event loop running until the queued requested signals have all
        // arrived.
        QTRY_COMPARE(describe(received), describe(sent));
    }

    // A killed program leaves its socket file: nobody answers on it, and the next start listens there.
    void staleSocketDoesNotStopAStart()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("s"));
        // A socket bound to the name and closed without listen() leaves its file behind with
        // nobody accepting on it, as a killed program would.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = name.toLocal8Bit();
        // No terminating zero is copied; the zero-filled address{} supplies it, as long as the
        // path fits in sun_path.
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(name));

        InstanceChannel first(name);
        // The start must take the refused connection for a leftover file and become First at the
        // same name.
        const Result<InstanceChannel::Start> started = first.start({show()});
        QVERIFY2(started.ok(), qPrintable(started.error()));
        QCOMPARE(started.value(), InstanceChannel::Start::First);
        QSignalSpy requested(&first, &InstanceChannel::requested);
        // A later start reaching this channel shows the new listener really took over the name.
        QCOMPARE(startElsewhere(name, {show()}), QStringLiteral("handed over"));
        QTRY_COMPARE(requested.count(), 1);
    }
};

VORN_GUI_TEST_MAIN(TestStartLine)
#include "tst_startline.moc"

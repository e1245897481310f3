/*
 * Carries start requests from a later start of the program to the one already running, over a
 * local socket named per user and settings file. A later start's start() takes a lock file,
 * connects, writes the encoded message and waits for a one-line reply; when nobody answers, it
 * removes the leftover socket and listens itself. On the listening side, accept() takes each
 * connection. read() gathers its bytes until instancemessage::complete reports the message whole,
 * then decodes it, replies accepted or refused, and emits requested once per request. Every line
 * of a message is checked by decodeLine and validValue, and one bad line refuses all of them.
 */
#include "app/instancechannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>

#include <unistd.h>

namespace vorn {

namespace {

// The first word of every line; decodeLine refuses any line whose first word differs, and with it
// the whole message.
constexpr char kTag[] = "vorn1";
// The closing line; decode chops sizeof kEnd - 1 bytes off the message end, that is its length
// without the terminating zero.
constexpr char kEnd[] = "end\n";
// The end as it follows the last request's line.
constexpr char kEndLine[] = "\nend\n";
// Each reply is one line ending in '\n', which is how start() knows it has read the whole reply.
constexpr char kAccepted[] = "ok\n";
constexpr char kRefused[] = "bad\n";
// Upper bound, in characters, on a list path; it is checked before the character scan.
constexpr qsizetype kMaxPath = 4096;
// A start waits this long for the running program, which answers before it does anything.
constexpr int kReplyMs = 10000;
// How long a start waits for a running program to take the connection before it treats the socket
// as left behind.
constexpr int kConnectMs = 2000;

// Maps a kind to the word written after the tag; decodeLine compares against the same three words.
QByteArray kindWord(StartRequest::Kind kind)
{
    switch (kind) {
    case StartRequest::Kind::Show:
        return "show";
    case StartRequest::Kind::Classifier:
        return "classifier";
    case StartRequest::Kind::List:
        return "list";
    }
    // Not reached for the three enumerators; it keeps every path returning a value.
    return {};
}

// A classifier key must be an uppercase letter followed by up to 31 uppercase letters, digits or
// underscores, so 1 to 32 characters: "ABC_1" passes, "abc" fails. Any other kind's value is a
// path that must be absolute and at most kMaxPath characters long.
bool validValue(StartRequest::Kind kind, const QString &value)
{
    if (kind == StartRequest::Kind::Classifier) {
        static const QRegularExpression key(QStringLiteral("^[A-Z][A-Z0-9_]{0,31}$"));
        return key.match(value).hasMatch();
    }
    if (value.size() > kMaxPath || !QDir::isAbsolutePath(value))
        return false;
    // Any C0 control character or DEL refuses the path, which also keeps newlines out of it.
    for (const QChar c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

// Parses one line without its '\n'. A show line must be exactly two words; classifier and list
// lines must be exactly three. Example: "vorn1 list %2Fhome%2Fa.lst" gives three parts, the third
// passes the character check, decodes to "/home/a.lst" and passes validValue.
std::optional<StartRequest> decodeLine(const QByteArray &line)
{
    // Splitting on single spaces turns a doubled space into an empty part, which then fails the
    // kind, count or character checks.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 2 || parts.at(0) != kTag)
        return std::nullopt;
    StartRequest request;
    if (parts.at(1) == "show")
        return parts.size() == 2 ? std::optional(request) : std::nullopt;
    if (parts.at(1) == "classifier")
        request.kind = StartRequest::Kind::Classifier;
    else if (parts.at(1) == "list")
        request.kind = StartRequest::Kind::List;
    else
        return std::nullopt;
    if (parts.size() != 3)
        return std::nullopt;
    // Only what percent-encoding writes: a raw byte of any other kind is no message of ours.
    static const QRegularExpression encoded(QStringLiteral("^[A-Za-z0-9%._~-]+$"));
    if (!encoded.match(QString::fromLatin1(parts.at(2))).hasMatch())
        return std::nullopt;
    // Decodes one complete buffer with no state kept between calls; hasError then reports any
    // invalid UTF-8 sequence, and the line is refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    request.value = utf8.decode(QByteArray::fromPercentEncoding(parts.at(2)));
    if (utf8.hasError() || !validValue(request.kind, request.value))
        return std::nullopt;
    return request;
}

} // namespace

namespace instancemessage {

// Writes one line per request in input order, each value percent-encoded from UTF-8 so it holds no
// spaces or newlines, then the end line. The count is not limited here: more than kMaxRequests
// requests, or none at all (just "end\n"), make decode refuse the message.
QByteArray encode(const QList<StartRequest> &requests)
{
    QByteArray message;
    for (const StartRequest &request : requests) {
        message += kTag;
        message += ' ' + kindWord(request.kind);
        if (request.kind != StartRequest::Kind::Show)
            message += ' ' + request.value.toUtf8().toPercentEncoding();
        message += '\n';
    }
    return message + kEnd;
}

// True once the buffer ends with the end line, or once it has grown past kMaxBytes, so the reader
// stops gathering and decode refuses it.
bool complete(const QByteArray &bytes)
{
    return bytes.size() > kMaxBytes || bytes.endsWith(kEndLine);
}

std::optional<QList<StartRequest>> decode(const QByteArray &message)
{
    if (message.size() > kMaxBytes || !message.endsWith(kEndLine))
        return std::nullopt;
    // Example: "vorn1 show\nend\n" loses its last four bytes and becomes "vorn1 show\n", and the
    // split gives ["vorn1 show", ""].
    QList<QByteArray> lines = message.chopped(qsizetype(sizeof kEnd) - 1).split('\n');
    lines.removeLast(); // after the last line's end
    if (lines.isEmpty() || lines.size() > kMaxRequests)
        return std::nullopt;
    QList<StartRequest> requests;
    for (const QByteArray &line : lines) {
        const std::optional<StartRequest> request = decodeLine(line);
        if (!request)
            return std::nullopt;
        requests << *request;
    }
    return requests;
}

} // namespace instancemessage

// Builds the socket path from the user id and the first 16 hex digits of the SHA-256 of the
// settings file's absolute path. Each user and settings file thus gets its own name, and a
// relative path to the same file gives the same name. start() derives its lock file from this name
// as well.
QString InstanceChannel::socketName(const QString &settingsFile)
{
    // The user's own runtime folder where the session has one; else the temporary folder, the user's id in
    // the name.
    const QString folder = qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
                               ? QDir::tempPath()
                               : QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QByteArray settings = QFileInfo(settingsFile).absoluteFilePath().toUtf8();
    const QByteArray hash = QCryptographicHash::hash(settings, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("%1/vorn-%2-%3").arg(folder).arg(::getuid()).arg(QString::fromLatin1(hash));
}

InstanceChannel::InstanceChannel(const QString &name, QObject *parent) : QObject(parent), m_name(name) {}

InstanceChannel::~InstanceChannel() = default;

// The lock is held for the whole call and released when `lock` leaves scope. A start that finds
// nobody is already listening by then, so the next start to take the lock finds it.
Result<InstanceChannel::Start> InstanceChannel::start(const QList<StartRequest> &requests)
{
    // Two starts at once must not both find nobody and both listen.
    QLockFile lock(m_name + QStringLiteral(".lock"));
    if (!lock.tryLock(kReplyMs))
        return Result<Start>::failure(
            QStringLiteral("Не удалось занять файл блокировки %1").arg(m_name + QStringLiteral(".lock")));

    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (socket.waitForConnected(kConnectMs)) {
        socket.write(instancemessage::encode(requests));
        QByteArray reply;
        // Reads until the reply holds a newline, reaches 16 bytes, or no data comes within
        // kReplyMs. Any reply other than exactly "ok\n" or "bad\n" counts as no answer.
        while (!reply.endsWith('\n') && reply.size() < 16 && socket.waitForReadyRead(kReplyMs))
            reply += socket.readAll();
        if (reply == kAccepted)
            return Result<Start>::success(Start::HandedOver);
        return Result<Start>::failure(reply == kRefused
                                          ? QStringLiteral("Запущенная программа отклонила запрос")
                                          : QStringLiteral("Запущенная программа не ответила"));
    }
    // Nobody answers: the socket, if any, is a killed program's.
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    // Only the same user may connect to the socket.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        const QString reason = m_server->errorString();
        // The failed server is deleted, so m_server stays null and no newConnection handler is
        // attached.
        delete m_server;
        m_server = nullptr;
        return Result<Start>::failure(
            QStringLiteral("Не удалось открыть канал %1 для следующих запусков: %2").arg(m_name, reason));
    }
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    return Result<Start>::success(Start::First);
}

// Drains every pending connection, since one newConnection signal may stand for several. Each
// socket deletes itself after it disconnects, and is read now and again on each later readyRead.
void InstanceChannel::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() { read(socket); });
        // A client that never finishes its message is not waited for.
        QTimer::singleShot(kReplyMs, socket, [socket]() { socket->abort(); });
        read(socket);
    }
}

// Keeps the socket's bytes in a dynamic property between calls, since a message can arrive in
// pieces. Once it is complete, the property is cleared and the reply is written, flushed and
// followed by a disconnect, all before any requested slot runs.
void InstanceChannel::read(QLocalSocket *socket)
{
    QByteArray bytes = socket->property("vornMessage").toByteArray() + socket->readAll();
    socket->setProperty("vornMessage", bytes);
    if (!instancemessage::complete(bytes))
        return;
    socket->setProperty("vornMessage", QByteArray());
    const std::optional<QList<StartRequest>> requests = instancemessage::decode(bytes);
    socket->write(requests ? kAccepted : kRefused);
    socket->flush();
    socket->disconnectFromServer();
    if (requests)
        for (const StartRequest &request : *requests)
            emit requested(request);
}

} // namespace vorn

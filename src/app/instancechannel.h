#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace vorn {

// What a start of the program asks of the window: to be shown, to open a classifier, to open a list file.
struct StartRequest
{
    enum class Kind { Show, Classifier, List };
    Kind kind = Kind::Show;
    QString value; // the classifier's key, or the list file's absolute path

    bool operator==(const StartRequest &) const = default;
};

// The message a second start sends: one line "vorn1 <kind> <value>" per request, the value
// percent-encoded UTF-8, then "end". It comes from outside the program: a message that is too long, has
// too many requests or anything not in this form is refused whole.
namespace instancemessage {
constexpr qsizetype kMaxBytes = 16 * 1024;
constexpr qsizetype kMaxRequests = 4;
QByteArray encode(const QList<StartRequest> &requests);
// Nothing when the message is not whole or not in the form.
std::optional<QList<StartRequest>> decode(const QByteArray &message);
// Whether `bytes` hold the whole message (its last line) or more than a message may.
bool complete(const QByteArray &bytes);
} // namespace instancemessage

// One program per user and settings file: the first start listens on a local socket, a later one hands
// its requests to it and ends, so that two programs never write each other's saves.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    enum class Start {
        First,     // no program was running: this one listens
        HandedOver // the running program took the requests
    };

    // The socket's name for the user and the settings file in use.
    static QString socketName(const QString &settingsFile);

    explicit InstanceChannel(const QString &name, QObject *parent = nullptr);
    ~InstanceChannel() override;

    // Hands `requests` to the program running under the name, or begins to listen when there is none (a
    // socket left by a killed program is removed). Fails with the reason, for the user.
    [[nodiscard]] Result<Start> start(const QList<StartRequest> &requests);

signals:
    // A later start's request, already checked for its form.
    void requested(const vorn::StartRequest &request);

private:
    void accept();
    void read(QLocalSocket *socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
};

} // namespace vorn

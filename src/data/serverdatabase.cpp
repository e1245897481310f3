#include "data/serverdatabase.h"

#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>

namespace vorn::serverdb {

namespace {
// A value of libpq's "key=value" form, quoted so that spaces and quotes stay inside it.
QString quoted(QString value)
{
    // Backslashes are doubled before quotes are escaped, so the backslash added for a quote is not
    // doubled again: O'Brien becomes 'O\'Brien'.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

bool isKeyword(const QString &key)
{
    // Only ASCII letters, digits and '_' count, so an empty key or any other key is refused before
    // it reaches libpq.
    if (key.isEmpty())
        return false;
    for (const QChar c : key)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    return true;
}
} // namespace

bool isAddress(const QString &path)
{
    return path.startsWith(QStringLiteral("postgresql://"), Qt::CaseInsensitive) ||
           path.startsWith(QStringLiteral("postgres://"), Qt::CaseInsensitive);
}

QString reason(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    // simplified() folds the server's multi-line message into one line with single spaces.
    return text.simplified();
}

Result<QSqlDatabase> open(const QString &address, const QString &connectionName)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!isAddress(address) || !url.isValid())
        return Result<QSqlDatabase>::failure(QStringLiteral("Адрес сервера %1 не разобран").arg(address));
    if (!url.password().isEmpty())
        return Result<QSqlDatabase>::failure(
            QStringLiteral("Пароль в адресе сервера не хранится: укажите его в ~/.pgpass"));
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        return Result<QSqlDatabase>::failure(
            QStringLiteral("Нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql)"));
    // Every option of the query goes to libpq as it is, quoted; the driver separates them by ";".
    QStringList options;
    const QUrlQuery query(url);
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        // A value holding ';' is refused because setConnectOptions receives the options joined by
        // ';' and would split it there.
        if (!isKeyword(key) || key == QLatin1String("password") || value.contains(QLatin1Char(';')))
            return Result<QSqlDatabase>::failure(
                QStringLiteral("Параметр %1 адреса сервера не принят").arg(key));
        options << key + QLatin1Char('=') + quoted(value);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(url.host(QUrl::FullyDecoded));
    // QUrl gives -1 when the URI has no port, which leaves the driver's default.
    if (url.port() > 0)
        db.setPort(url.port());
    QString name = url.path(QUrl::FullyDecoded);
    if (name.startsWith(QLatin1Char('/')))
        name.remove(0, 1);
    db.setDatabaseName(name);
    db.setUserName(url.userName(QUrl::FullyDecoded));
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open())
        return Result<QSqlDatabase>::failure(reason(db.lastError()));
    return Result<QSqlDatabase>::success(db);
}

} // namespace vorn::serverdb

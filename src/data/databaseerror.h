#pragma once

#include <QString>

#include <stdexcept>

namespace vorn {

// Every failure of the database layer reaches callers as this one type; it carries the engine's message.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vorn

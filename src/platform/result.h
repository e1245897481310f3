// How failures travel, one rule for the whole program:
//
// - The database layer (Database, RowSet and what they call in src/data) throws DatabaseError. Callers
//   catch it where a command starts or ends, not around every statement.
// - Everything else returns a result the caller cannot ignore: Status for "done, or why not",
//   Result<T> for "a value, or why not". The reason is the text the user or the error log gets, as is.
//   No empty string that means success, no out-parameter for an error. A value with nothing to tell
//   when it is missing (cancelled, or already shown to the user) is a std::optional.
// - A function whose result must be looked at is [[nodiscard]]: bool success, an optional that is empty
//   when cancelled or failed, an outcome enum, a handle that must be kept. Getters are not marked.
// - A caller that drops such a result on purpose says why in a one-line comment and casts to (void).
//   One that drops a failure nobody is told of says "Not reported yet:" so that it can be found.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace vorn {

// Success, or the reason of a failure. `E` is the reason's type: a text unless a tool needs more (the
// importer's file and line).
template <typename E = QString> class [[nodiscard]] BasicStatus
{
public:
    static BasicStatus success() { return BasicStatus(); }
    static BasicStatus failure(E reason)
    {
        BasicStatus status;
        status.m_failed = true;
        status.m_error = std::move(reason);
        return status;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty on success.
    const E &error() const { return m_error; }

private:
    BasicStatus() = default;

    bool m_failed = false;
    E m_error{};
};

using Status = BasicStatus<QString>;

// A value, or the reason why there is none.
template <typename T, typename E = QString> class [[nodiscard]] Result
{
public:
    static Result success(T value)
    {
        Result result;
        result.m_value.emplace(std::move(value));
        return result;
    }
    static Result failure(E reason)
    {
        Result result;
        result.m_error = std::move(reason);
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty on success.
    const E &error() const { return m_error; }

    // Only on success.
    const T &value() const &
    {
        Q_ASSERT(ok());
        return *m_value;
    }
    T &value() &
    {
        Q_ASSERT(ok());
        return *m_value;
    }
    T value() &&
    {
        Q_ASSERT(ok());
        return std::move(*m_value);
    }
    // The value, or `fallback` after a failure.
    T valueOr(T fallback) const & { return ok() ? *m_value : std::move(fallback); }
    T valueOr(T fallback) && { return ok() ? std::move(*m_value) : std::move(fallback); }

    // The same outcome without the value.
    BasicStatus<E> status() const
    {
        return ok() ? BasicStatus<E>::success() : BasicStatus<E>::failure(m_error);
    }

private:
    Result() = default;

    std::optional<T> m_value;
    E m_error{};
};

} // namespace vorn

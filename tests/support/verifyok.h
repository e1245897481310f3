// Checking a Status or Result in a test: a failure shows its reason.
#pragma once

#include <QString>
#include <QTest>

#include <type_traits>

namespace vorn::test {

// The reason as text: a text as it is, anything richer (the importer's error) by its toString().
template <typename E> QString reasonText(const E &reason)
{
    if constexpr (std::is_convertible_v<E, QString>)
        return reason;
    else
        return reason.toString();
}

} // namespace vorn::test

// QVERIFY that `expression` (a Status or Result) succeeded, with the reason as the failure message.
#define VORN_VERIFY_OK(expression)                                                                           \
    do {                                                                                                     \
        const auto &outcome_ = (expression);                                                                 \
        QVERIFY2(outcome_.ok(), qPrintable(vorn::test::reasonText(outcome_.error())));                       \
    } while (false)

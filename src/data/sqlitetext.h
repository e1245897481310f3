#pragma once

struct sqlite3;

namespace vorn {

// Registers on a connection the functions that make text comparison ignore letter case for Cyrillic and
// Latin alike: like(pattern, text[, escape]) replacing the built-in LIKE, and the collation
// UNICODE_NOCASE. Returns false when the engine refuses them.
[[nodiscard]] bool registerUnicodeText(sqlite3 *db);

// The matcher itself, exposed for tests: SQL LIKE semantics, '%' any run, '_' one character, `escape`
// (0 for none) makes the next pattern character literal.
bool unicodeLike(const char *pattern, int patternBytes, const char *text, int textBytes, char32_t escape);

} // namespace vorn

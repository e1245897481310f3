#include "bench.h"
#include "search/codesearch.h"
#include "search/contextsearch.h"
#include "session.h"

#include <cstdio>
#include <memory>

namespace vorn::bench {

namespace {
// A word the generated names and notes hold in lower case only: the program's LIKE (case-insensitive for
// Cyrillic too) and the engine's built-in one (ASCII only) find the same codes.
const QString kWord = QStringLiteral("ремонт");

struct SearchBench
{
    BenchWorkspace session{false};
    ContextSearch names{session.ws};
    ContextSearch namesAndNotes{session.ws};
    CodeSearch codes{session.ws};

    SearchBench()
    {
        names.open(true);
        namesAndNotes.open(true);
        namesAndNotes.toggleRegion(ContextSearch::Note);
        namesAndNotes.setUnionMethod(true);
    }
};

std::unique_ptr<SearchBench> g_search;

SearchBench &searchBench()
{
    if (!g_search) {
        g_search = std::make_unique<SearchBench>();
        atExit([]() { g_search.reset(); });
    }
    return *g_search;
}

Comparison searchLine(const QString &name, ContextSearch SearchBench::*search)
{
    Comparison c;
    c.name = name;
    c.repeats = 3;
    c.app = [search]() {
        SearchBench &b = searchBench();
        (void)(b.*search).search(kWord); // timed; the raw side compares what was found
    };
    // The same statement and parameters on a plain connection: the engine's own LIKE.
    c.raw = [search, name]() {
        SearchBench &b = searchBench();
        const ContextSearch::Statement st = (b.*search).statement(kWord);
        const size_t n = b.session.raw.readAll(st.sql, st.params);
        // Both sides must find the same codes, or the comparison says nothing.
        if (qsizetype(n) != (b.*search).found().size() && !(b.*search).found().isEmpty())
            std::fprintf(stderr, "%s: the program found %lld codes, raw SQLite %zu\n", qPrintable(name),
                         qlonglong((b.*search).found().size()), n);
    };
    return c;
}
// A page of text pasted into the code search: the program answers it as no code at once; the engine's
// indexed lookup of the same text is the yardstick.
Comparison pastedCodeLine()
{
    Comparison c;
    c.name = QStringLiteral("code_search_pasted_1mb");
    c.repeats = 3;
    const QString pasted = QStringLiteral("0101100000 ").repeated(96 * 1024);
    c.app = [pasted]() {
        SearchBench &b = searchBench();
        b.session.ui.text = pasted;
        b.codes.findCode();
        b.session.ui.text.reset();
    };
    c.raw = [pasted]() {
        SearchBench &b = searchBench();
        (void)b.session.raw.readAll(QStringLiteral("SELECT K_O_D FROM ") + data().table +
                                        QStringLiteral(" WHERE K_O_D = ?"),
                                    {pasted});
    };
    return c;
}
} // namespace

void registerSearch(std::vector<Comparison> &out)
{
    out.push_back(pastedCodeLine());
    out.push_back(searchLine(QStringLiteral("context_search_names"), &SearchBench::names));
    out.push_back(searchLine(QStringLiteral("context_search_names_notes"), &SearchBench::namesAndNotes));
}

} // namespace vorn::bench

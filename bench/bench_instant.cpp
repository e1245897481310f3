/*
 * Registers six instant-search lines on the large classifier: five keystroke queries and one build
 * of the full-text index. The keystroke lines share one InstantBench, built on first use. It opens
 * a copy of the classifier with its full-text index, which indexedFile makes once and keeps in the
 * data folder for later runs. Each raw side takes the exact SQL and parameters from
 * InstantSearch::statement and runs them on a separate RawSqlite connection that has the same stem
 * tokenizer, so both sides run the same query. The index-build line instead starts every run from
 * a fresh copy made in its setup.
 */
#include "bench.h"
#include "data/stemtokenizer.h"
#include "generator.h"
#include "rawsqlite.h"
#include "search/fulltextcache.h"
#include "search/instantsearch.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace vorn::bench {

namespace {

// The large generated classifier with its full-text index, made once from the generated file.
QString indexedFile()
{
    const QString file = data().folder + QStringLiteral("/classifier-200000-fts-v8.sqlite");
    // An existing file is taken as finished and used as it is, without any check.
    if (QFileInfo::exists(file))
        return file;
    std::fprintf(stderr, "indexing %s...\n", qPrintable(QFileInfo(file).fileName()));
    // Indexing happens in a ".part" file that is renamed only after every statement has run, so an
    // interrupted run never leaves a file that the existence check would take as finished.
    const QString partial = file + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(data().classifierFile, partial))
        throw std::runtime_error("cannot copy the generated classifier");
    {
        // The connection is closed at the end of this block, before the file is moved.
        Database db;
        db.open(partial, Database::Mode::ReadWrite);
        for (const QString &sql : fullTextIndexSql(data().table))
            db.exec(sql);
    }
    // The final name is freed first because QFile::rename does not replace an existing file.
    QFile::remove(file);
    if (!QFile::rename(partial, file))
        throw std::runtime_error("cannot keep the indexed classifier");
    return file;
}

struct InstantBench
{
    Database db;
    std::unique_ptr<Classifier> classifier;
    std::unique_ptr<InstantSearch> search;
    std::unique_ptr<RawSqlite> raw;
    QString below;

    InstantBench()
    {
        const QString file = indexedFile();
        db.open(file, Database::Mode::ReadOnly);
        classifier = std::make_unique<Classifier>(db, data().table);
        search = std::make_unique<InstantSearch>(*classifier,
                                                 Database::quoteIdentifier(fullTextTable(data().table)),
                                                 classifier->readMaxLevel(), InstantSearch::Spans::Kept);
        raw = std::make_unique<RawSqlite>(file);
        // The statements query an index tokenized by the program's tokenizer, so SQLite on this
        // connection needs the same tokenizer registered to run them.
        if (!registerStemTokenizer(raw->handle()))
            throw std::runtime_error("cannot register the tokenizer on the raw connection");
        below = generatedCodes(file, data().table, 1).value(1);
    }
};

std::unique_ptr<InstantBench> g_instant;

InstantBench &instantBench()
{
    if (!g_instant) {
        g_instant = std::make_unique<InstantBench>();
        atExit([]() { g_instant.reset(); });
    }
    return *g_instant;
}

// One keystroke's query: the program's search against the same statement on a plain connection with the
// same tokenizer.
Comparison keystrokeLine(const QString &name, const QString &text, bool belowCode)
{
    Comparison c;
    c.name = name;
    c.repeats = 5;
    // The query is built anew on every call, so `below` is read from the bench only once the bench
    // exists.
    const auto query = [text, belowCode]() {
        InstantSearch::Query q;
        q.text = text;
        q.limit = 50;
        if (belowCode)
            q.below = instantBench().below;
        return q;
    };
    // The program's answer, read once outside the timings, which the raw side's rows must match.
    auto expected = std::make_shared<qsizetype>(-1);
    c.setup = [query, expected]() {
        if (*expected < 0)
            *expected = instantBench().search->run(query()).best.size();
    };
    c.app = [query]() { (void)instantBench().search->run(query()); };
    c.raw = [query, name, expected]() {
        InstantBench &b = instantBench();
        const InstantSearch::Statement st = b.search->statement(query());
        // A mismatch, or zero rows, is only reported on stderr, so the line still prints its
        // timings.
        const size_t n = b.raw->readAll(st.sql, st.params);
        if (qsizetype(n) != *expected || n == 0)
            std::fprintf(stderr, "%s: the program found %lld, raw SQLite %zu\n", qPrintable(name),
                         qlonglong(*expected), n);
    };
    return c;
}

// The index of every name and note as the program builds it for a database without one, into its cache
// file, against a plain FTS5 table of the same columns with the same tokenizer, each from a fresh copy of
// the generated classifier.
Comparison indexBuildLine()
{
    Comparison c;
    c.name = QStringLiteral("instant_search_index_build");
    c.repeats = 2;
    const QString copy = data().folder + QStringLiteral("/index-build.sqlite");
    const QString cache = data().folder + QStringLiteral("/index-build-cache.sqlite");
    // Setup is untimed, so copying the 200,000-code file is not counted. Removing both files first
    // means neither side finds an index left by an earlier run.
    c.setup = [copy, cache]() {
        QFile::remove(copy);
        QFile::remove(cache);
        if (!QFile::copy(data().classifierFile, copy))
            throw std::runtime_error("cannot copy the generated classifier");
    };
    c.app = [copy, cache]() {
        if (const Status built = FullTextCache::build(copy, data().table, cache); !built.ok())
            throw std::runtime_error(built.error().toStdString());
    };
    c.raw = [copy]() {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            !registerStemTokenizer(db))
            throw std::runtime_error("cannot open the copy");
        // A single exec runs both statements. The rowid is carried over so that each index row
        // keeps its classifier row's id.
        const QByteArray sql =
            QStringLiteral("CREATE VIRTUAL TABLE raw_fts USING fts5(INTERPRET, PRIM, "
                           "tokenize = 'vorn_stem'); INSERT INTO raw_fts(rowid, INTERPRET, "
                           "PRIM) SELECT rowid, INTERPRET, PRIM FROM %1")
                .arg(Database::quoteIdentifier(data().table))
                .toUtf8();
        char *error = nullptr;
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, &error);
        // The message is copied before the error is freed and the connection closed, so it
        // outlives both.
        const std::string message = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
            throw std::runtime_error(message);
    };
    return c;
}

} // namespace

void registerInstant(std::vector<Comparison> &out)
{
    // The keystroke lines cover a word, a single letter, two words, a code prefix, and a word
    // restricted to the codes below one code.
    out.push_back(keystrokeLine(QStringLiteral("instant_search_word"), QStringLiteral("трактор"), false));
    out.push_back(keystrokeLine(QStringLiteral("instant_search_one_letter"), QStringLiteral("т"), false));
    out.push_back(
        keystrokeLine(QStringLiteral("instant_search_two_words"), QStringLiteral("трактор насос"), false));
    out.push_back(keystrokeLine(QStringLiteral("instant_search_code_prefix"), QStringLiteral("00"), false));
    out.push_back(
        keystrokeLine(QStringLiteral("instant_search_below_code"), QStringLiteral("трактор"), true));
    out.push_back(indexBuildLine());
}

} // namespace vorn::bench

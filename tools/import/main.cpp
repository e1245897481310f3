// vorn-import: classifier and catalogue databases from CSV files and Access databases.
#include "importer.h"
#include "servercatalogue.h"

#include "data/configuration.h"
#include "data/mdbcache.h"
#include "data/serverdatabase.h"
#include "data/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

using namespace vorn::import;

namespace {

// Text printed after every usage error and, on --help, to stdout; it describes the invocation
// forms that main parses below.
const char kUsage[] =
    "usage: vorn-import [--table NAME] [--units UNITS.csv] [--encoding utf-8|windows-1251]\n"
    "                   [--password PASSWORD] INPUT OUTPUT\n"
    "       vorn-import --new-catalogue OUTPUT|postgresql://HOST[:PORT]/DBNAME[?OPTIONS]\n"
    "       vorn-import --catalogue [--password PASSWORD] INPUT.mdb OUTPUT\n"
    "       vorn-import --catalogue FILE.sqlite|FILE.mdb postgresql://HOST[:PORT]/DBNAME[?OPTIONS]\n"
    "       vorn-import --list FILE.mdb\n"
    "\n"
    "INPUT is a classifier CSV file (header K_O_D,INTERPRET,REL_KOD,NUM_UR,PRIM; the units file has the\n"
    "header K_O_D,UNIT) or an Access .mdb database, from which the table NAME (default REVO_VI) and\n"
    "NAME_UNIT, when present, are read. OUTPUT is the SQLite database to write; it is replaced only when\n"
    "the import succeeds. A CSV file is read as UTF-8 when its bytes are valid UTF-8 and as Windows-1251\n"
    "when they are plainly not; a UTF-8 file with a few invalid bytes is refused unless --encoding says\n"
    "how to read it.\n"
    "\n"
    "OUTPUT also holds NAME_FTS, the full-text index of the names and notes: an FTS5 table with the\n"
    "columns K_O_D (not indexed), INTERPRET and PRIM, its rows numbered in code order, its words\n"
    "indexed by the tokenizer vorn_stem (lower case, ё read as е, Russian and English words by stem);\n"
    "beside it NAME_FTS_KEYS, the codes without separators (KEY) with their rows (ID),\n"
    "NAME_FTS_CODES, the codes (K_O_D) with their rows (ID), and for the search below a code\n"
    "NAME_FTS_TREE (the parent links by rows: PARENT, ID), NAME_FTS_SHARED (the rows with more than\n"
    "one parent link) and NAME_FTS_SPANS (ID, LO, HI, DEEPEST: the codes whose descendants are\n"
    "exactly the rows LO..HI, DEEPEST levels deep).\n"
    "\n"
    "--new-catalogue with a postgresql:// address makes the Catalogue table in that existing database\n"
    "(a team's shared catalogue). No password is taken from the address: the connection signs in through\n"
    "~/.pgpass, a service file, Kerberos or peer, as libpq does.\n"
    "--catalogue with a postgresql:// address moves the rows of a catalogue file into that table in one\n"
    "transaction: when the server refuses any row, nothing there changes. For an .mdb file the program's\n"
    "SQLite copy of it is read (made first when missing), which holds the rows the program added since;\n"
    "the file read is named on the error output.\n";

void printLine(FILE *stream, const QString &text)
{
    // toLocal8Bit turns the text into the locale's encoding, so Cyrillic paths and reasons come
    // out in the terminal's own encoding.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
}

// Prints the reason, then the whole usage text, and returns exit status 2, which sets a
// command-line mistake apart from a failed import (status 1 from fail).
int usageError(const QString &message)
{
    printLine(stderr, QStringLiteral("vorn-import: ") + message);
    std::fputs(kUsage, stderr);
    return 2;
}

// Set once any percentage has been drawn, so that the closing message or exit starts on a fresh
// line instead of writing over the progress line.
bool progressShown = false;

void showProgress(int percent)
{
    // The carriage return redraws the same line each time, so "\r42%" replaces the "41%" shown
    // before it.
    std::fprintf(stderr, "\r%d%%", percent);
    // Flushing shows each percentage at once, even if stderr is buffered.
    std::fflush(stderr);
    progressShown = true;
}

// Ends a progress line if one was drawn, prints the error's text after the program prefix, and
// returns exit status 1.
int fail(const ImportError &error)
{
    if (progressShown)
        std::fputc('\n', stderr);
    printLine(stderr, QStringLiteral("vorn-import: ") + error.toString());
    return 1;
}

// The success counterpart of fail: it closes an open progress line and returns 0.
int done()
{
    if (progressShown)
        std::fputc('\n', stderr);
    return 0;
}

// The exit status of an import: 0, or 1 after its reason.
int finish(const ImportStatus &status)
{
    return status.ok() ? done() : fail(status.error());
}

// The catalogue file whose rows go to the server: a SQLite file as it is; for an Access file the
// program's SQLite copy of it, made or brought up to date as the program does, since it holds the rows
// the program added after the Access file was last written. The user is told which file is read, and
// when the program had no copy here that was up to date.
ImportResult<QString> catalogueToRead(const QString &input)
{
    // A file that is not Access goes as it is; the "reading" line still tells the user which file
    // is sent.
    if (!vorn::MdbCache::isMdb(input)) {
        printLine(stderr, QStringLiteral("vorn-import: reading ") + input);
        return ImportResult<QString>::success(input);
    }
    // Settings come from the environment, and the root settings are read so that
    // config.upgradeFolder can locate the cache folder.
    vorn::SettingsStore store = vorn::SettingsStore::fromEnvironment();
    vorn::Configuration config(store, vorn::Configuration::defaultWorkStateFolder());
    config.readRootSettings();
    // The cache is given this executable's own path as its importer.
    vorn::MdbCache cache(vorn::MdbCache::folderFor(config.upgradeFolder),
                         vorn::MdbCache::processImporter(QCoreApplication::applicationFilePath()));
    // Listing the cache's files before copyFor lets the message below tell a copy made just now (a
    // name absent from this list) from one that already existed.
    const QStringList before = QDir(cache.folder()).entryList(QDir::Files);
    const vorn::Result<QString> copy =
        cache.copyFor({vorn::MdbSource::Kind::Catalogue, input, {}}, showProgress);
    // showProgress may have drawn percentages while a copy was made. The line is ended and the
    // flag cleared here, so a later fail or done does not add a second newline.
    if (progressShown)
        std::fputc('\n', stderr);
    progressShown = false;
    if (!copy.ok()) {
        // If the cache ran no import, its error stands alone under the input path. Otherwise
        // making the copy failed, and the reason is reworded below.
        if (!cache.imported())
            return ImportResult<QString>::failure({input, 0, copy.error()});
        // The importer's own line names the file already: its reason is enough here.
        QString reason = copy.error();
        // For example, with input a.mdb the reason "vorn-import: a.mdb: bad page" becomes "bad
        // page" before it is wrapped in the longer message.
        const QString own = QStringLiteral("vorn-import: ") + input + QStringLiteral(": ");
        if (reason.startsWith(own))
            reason.remove(0, own.size());
        return ImportResult<QString>::failure(
            {input, 0,
             QStringLiteral(
                 "the program has no up-to-date copy of it in %1, and making one from it failed: %2")
                 .arg(cache.folder(), reason)});
    }
    QString read = QStringLiteral("vorn-import: reading ") + copy.value();
    // There are three cases. The copy's name was not in the folder before, so it was made now. It
    // existed and the cache imported, so it was brought up to date. Otherwise it is read as it
    // was, with nothing appended.
    if (!before.contains(QFileInfo(copy.value()).fileName()))
        read += QStringLiteral(", made now from %1: the program had no copy of it in %2")
                    .arg(input, cache.folder());
    else if (cache.imported())
        read += QStringLiteral(", brought up to date from %1 with the program's changes kept").arg(input);
    printLine(stderr, read);
    return ImportResult<QString>::success(copy.value());
}

// Resolves the file to read, moves its rows, and prints the moved count on stdout. The count line
// names the file actually read, which for an .mdb is the SQLite copy and not the input.
int moveToServer(const QString &input, const QString &address)
{
    const ImportResult<QString> source = catalogueToRead(input);
    if (!source.ok())
        return fail(source.error());
    const ImportResult<int> moved = moveCatalogueToServer(source.value(), address);
    if (!moved.ok())
        return fail(moved.error());
    printLine(stdout, QStringLiteral("%1 rows moved from %2").arg(moved.value()).arg(source.value()));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name, so args holds only options and operands.
    QStringList args = QCoreApplication::arguments().mid(1);

    // Defaults are the table kDefaultTable, no units file, no password, automatic encoding and
    // classifier mode; the options below change them.
    QString table = QString::fromLatin1(kDefaultTable);
    QString units;
    QString password;
    TextEncoding encoding = TextEncoding::Auto;
    enum class Mode { Classifier, NewCatalogue, Catalogue, List } mode = Mode::Classifier;
    QStringList positional;

    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Takes the option's argument from the next word and moves i past it. It returns false
        // when the option is the last word, as with a bare "--table".
        auto value = [&](QString *target) {
            if (i + 1 >= args.size())
                return false;
            *target = args.at(++i);
            return true;
        };
        // Parsing stops at --help, so options after it are never checked; a bad option before it
        // has already returned an error.
        if (a == QStringLiteral("--help") || a == QStringLiteral("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QStringLiteral("--table")) {
            if (!value(&table))
                return usageError(QStringLiteral("--table needs a table name"));
        } else if (a == QStringLiteral("--units")) {
            if (!value(&units))
                return usageError(QStringLiteral("--units needs a file"));
        } else if (a == QStringLiteral("--password")) {
            if (!value(&password))
                return usageError(QStringLiteral("--password needs a value"));
        } else if (a == QStringLiteral("--encoding")) {
            QString name;
            if (!value(&name))
                return usageError(QStringLiteral("--encoding needs utf-8 or windows-1251"));
            // Names compare case-insensitively, so "UTF-8" and "Windows-1251" are accepted too.
            if (name.compare(QStringLiteral("utf-8"), Qt::CaseInsensitive) == 0)
                encoding = TextEncoding::Utf8;
            else if (name.compare(QStringLiteral("windows-1251"), Qt::CaseInsensitive) == 0)
                encoding = TextEncoding::Windows1251;
            else
                return usageError(QStringLiteral("--encoding takes utf-8 or windows-1251, not ") + name);
        } else if (a == QStringLiteral("--new-catalogue")) {
            // Mode options take no argument, and the last one given wins: "--list --catalogue"
            // runs catalogue mode.
            mode = Mode::NewCatalogue;
        } else if (a == QStringLiteral("--catalogue")) {
            mode = Mode::Catalogue;
        } else if (a == QStringLiteral("--list")) {
            mode = Mode::List;
        } else if (a == QStringLiteral("--")) {
            // Every word after "--" is positional, so a file whose name starts with '-' can still
            // be passed.
            positional += args.mid(i + 1);
            break;
        } else if (a.startsWith(u'-') && a.size() > 1) {
            return usageError(QStringLiteral("unknown option ") + a);
        } else {
            positional.append(a);
        }
    }

    // Every mode except Classifier returns inside this switch. --table, --units and --encoding
    // have no effect there, and --password reaches only the .mdb-to-file catalogue import.
    switch (mode) {
    case Mode::List: {
        if (positional.size() != 1)
            return usageError(QStringLiteral("--list takes one .mdb file"));
        // The database library writes diagnostics to stdout; keep them out of the table list.
        std::fflush(stdout);
        // stdout's descriptor is saved, pointed at stderr while the tables are read, and then
        // restored. The flushes before and after keep buffered output on the correct side of each
        // switch.
        const int savedOut = ::dup(STDOUT_FILENO);
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        const ImportResult<QList<MdbTableInfo>> tables = listMdbTables(positional.at(0));
        std::fflush(stdout);
        ::dup2(savedOut, STDOUT_FILENO);
        ::close(savedOut);
        if (!tables.ok())
            return fail(tables.error());
        // Each table prints as its name, a tab and its row count.
        for (const MdbTableInfo &t : tables.value())
            printLine(stdout, t.name + u'\t' + QString::number(t.rows));
        return 0;
    }
    case Mode::NewCatalogue:
        if (positional.size() != 1)
            return usageError(QStringLiteral("--new-catalogue takes one output file"));
        if (vorn::serverdb::isAddress(positional.at(0))) {
            if (const ImportStatus created = createServerCatalogue(positional.at(0)); !created.ok())
                return fail(created.error());
            return 0;
        }
        if (const ImportStatus created = createCatalogue(positional.at(0)); !created.ok())
            return fail(created.error());
        return 0;
    case Mode::Catalogue:
        if (positional.size() != 2)
            return usageError(QStringLiteral("--catalogue takes an .mdb file and an output file"));
        // Only the second operand is tested for an address. The first goes to moveToServer, which
        // accepts either a SQLite file or an .mdb there.
        if (vorn::serverdb::isAddress(positional.at(1)))
            return moveToServer(positional.at(0), positional.at(1));
        return finish(importCatalogueMdb(positional.at(0), password, positional.at(1), showProgress));
    case Mode::Classifier:
        break;
    }

    if (positional.size() != 2)
        return usageError(QStringLiteral("expected INPUT and OUTPUT"));
    const QString &input = positional.at(0);
    const QString &output = positional.at(1);
    // The input type is chosen by the .mdb suffix alone, ignoring case; any other name, such as
    // "codes.txt", is read as CSV.
    if (input.endsWith(QStringLiteral(".mdb"), Qt::CaseInsensitive)) {
        // A units file is refused here rather than silently ignored, since the .mdb supplies its
        // own unit table.
        if (!units.isEmpty())
            return usageError(
                QStringLiteral("--units goes with a CSV input; an .mdb brings its own unit table"));
        return finish(importClassifierMdb(input, table, password, output, showProgress));
    }
    // This CSV path is the only one that uses the encoding option.
    return finish(importClassifierCsv(input, units, table, output, showProgress, encoding));
}

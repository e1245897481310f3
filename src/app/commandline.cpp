/*
 * Handles the command line in two stages. runCommandLine is called before any GUI application
 * object exists and answers --help, --version and --check-classifier by printing and returning an
 * exit status; checkClassifier creates only a QCoreApplication, so the SQLite plugin loads without
 * a display. readStartArguments parses the arguments of a windowed start, checks a --classifier
 * key against the known table and the settings, and builds the requests passed to an already
 * running instance. Status 2 means unusable arguments, and 1 means a classifier that is not
 * installed or does not open.
 */
#include "app/commandline.h"

#include "app/splash.h"
#include "browse/classifier.h"
#include "data/configuration.h"
#include "data/database.h"
#include "data/databaseerror.h"
#include "data/mdbcache.h"
#include "data/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QStringList>

#include <cstdio>

#ifndef VORN_VERSION
#error "VORN_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace vorn {

namespace {

const QString kCheckOption = QStringLiteral("--check-classifier");
const QString kClassifierOption = QStringLiteral("--classifier");

// Writes the UTF-8 bytes as they are and flushes at once, so the text is out before the process
// returns its status.
void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString helpText()
{
    // %1 is filled with the product title; the help has to stay in step with the options parsed in
    // runCommandLine and readStartArguments.
    return QStringLiteral(
               "Использование: vorn [ПАРАМЕТР] [ФАЙЛ]\n"
               "%1: просмотр классификаторов по уровням, поиск кодов и слов в наименованиях,\n"
               "рабочий список, каталог списков и отчёты.\n"
               "\n"
               "Параметры:\n"
               "  --help                     показать эту справку и выйти\n"
               "  --version                  показать версию и выйти\n"
               "  --check-classifier КЛЮЧ    открыть подключённый классификатор без окна (КЛЮЧ - раздел\n"
               "                             настроек: OKVED, OKPD, TNVD, ...), вывести число его кодов и\n"
               "                             уровней и выйти; код выхода 1, если он не открывается\n"
               "  --classifier КЛЮЧ          начать работу с подключённым классификатором КЛЮЧ и его\n"
               "                             сохранённым списком\n"
               "  ФАЙЛ                       загрузить список из файла (как «Список» - «Загрузить» с\n"
               "                             режимом «Заменить»), открыв сначала его классификатор\n"
               "\n"
               "Программа запускается одна на пользователя: если она уже работает, ФАЙЛ или\n"
               "--classifier передаются ей, её окно выходит на передний план, а этот запуск\n"
               "завершается.\n"
               "\n"
               "Настройки: /etc/vorn/registry.ini и ~/.config/vorn/registry.ini (переменная VORN_SETTINGS\n"
               "называет один файл вместо них). Классификаторы загружает в базы данных vorn-import(1).\n")
        .arg(QString::fromUtf8(kProductTitle));
}

QString versionText()
{
    // VORN_VERSION is a string macro from the build; the #error above stops compilation when it is
    // missing.
    return QStringLiteral("vorn (%1) %2\n")
        .arg(QString::fromUtf8(kProductTitle), QStringLiteral(VORN_VERSION));
}

// The exit status after telling that `key` names no known classifier.
std::optional<int> unknownClassifier(const QString &key)
{
    // The entry at findClassifier's index is compared with key itself, so a key counts as known
    // only on an exact match; an empty key is rejected without a lookup.
    const auto &table = knownClassifiers();
    if (!key.isEmpty() && table[size_t(findClassifier(key))].key == key)
        return std::nullopt;
    QStringList keys;
    for (const KnownClassifier &known : table)
        keys << known.key;
    // Lists every known key in table order, so the user sees what would have been accepted.
    print(stderr, QStringLiteral("Неизвестный классификатор «%1». Известные: %2\n")
                      .arg(key, keys.join(QStringLiteral(", "))));
    return 2;
}

// The database path the settings give the known classifier `key`; when it is not installed, fails with
// the line the user is told.
Result<QString> installedPath(SettingsStore &store, const QString &key)
{
    // A Configuration over the caller's store reads only the root settings, which are needed to
    // build the classifier's key path.
    Configuration config(store, Configuration::defaultWorkStateFolder());
    config.readRootSettings();
    const QString caption = knownClassifiers()[size_t(findClassifier(key))].caption;
    // Two failures are told apart: no settings section at all, or a section that has no Path
    // value.
    if (!store.keyExists(config.classifierKeyPath(key)))
        return Result<QString>::failure(
            QStringLiteral("Классификатор %1 (%2) не подключён: в настройках нет раздела %3\n")
                .arg(key, caption, config.classifierKeyPath(key)));
    const QString path = config.readClassifierValue(key, QStringLiteral("Path"));
    if (path.isEmpty())
        return Result<QString>::failure(
            QStringLiteral("Классификатор %1 (%2) не подключён: в разделе %3 не указан Path\n")
                .arg(key, caption, config.classifierKeyPath(key)));
    return Result<QString>::success(path);
}

// Opens the classifier registered under `key` as the program does at start-up and tells what it holds.
int checkClassifier(int argc, char *argv[], const QString &key)
{
    // The database layer's SQLite driver is a plugin, found through the application object.
    QCoreApplication app(argc, argv);
    // The key is checked before the settings are read, so a mistyped key gives status 2 without
    // reading the store.
    if (const std::optional<int> status = unknownClassifier(key))
        return *status;
    SettingsStore store = SettingsStore::fromEnvironment();
    // This Configuration is kept for upgradeFolder, where the Access cache lives.
    Configuration config(store, Configuration::defaultWorkStateFolder());
    config.readRootSettings();
    const QString caption = knownClassifiers()[size_t(findClassifier(key))].caption;
    const Result<QString> installed = installedPath(store, key);
    if (!installed.ok()) {
        print(stderr, installed.error());
        return 1;
    }
    const QString path = installed.value();
    try {
        QString file = path;
        // An Access file is not opened directly: MdbCache runs the importer process and returns
        // the path of its copy, which is opened instead. The progress callback does nothing
        // because there is no window.
        if (MdbCache::isMdb(path)) {
            MdbCache cache(MdbCache::folderFor(config.upgradeFolder),
                           MdbCache::processImporter(MdbCache::importExecutable()));
            Result<QString> copy = cache.copyFor({MdbSource::Kind::Classifier, path, key}, [](int) {});
            if (!copy.ok())
                throw DatabaseError(QStringLiteral("Импорт %1 не удался: %2").arg(path, copy.error()));
            file = std::move(copy).value();
        }
        Database db;
        // Read-only, so the check never changes the classifier's database.
        db.open(file, Database::Mode::ReadOnly);
        // The data table bears the key's name; without it the file holds some other classifier.
        if (!db.tableExists(key))
            throw DatabaseError(QStringLiteral("Нет таблицы %1 в %2").arg(key, path));
        const Classifier classifier(db, key);
        // checkColumns returns a Status instead of throwing; it is rethrown as DatabaseError so
        // that it shares the failure path.
        if (const Status columns = classifier.checkColumns(); !columns.ok())
            throw DatabaseError(columns.error());
        const qlonglong codes =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + classifier.sqlTable()).toLongLong();
        // The first arg fills %1 to %3, and the two later ones fill %4 and %5 in turn, because
        // each arg replaces the lowest placeholder that is left.
        QString text = QStringLiteral("Классификатор %1 (%2) открыт: %3\nКодов: %4\nУровней: %5\n")
                           .arg(key, caption, path)
                           .arg(codes)
                           .arg(classifier.readMaxLevel());
        // The units table is optional; its line is printed only when the table exists.
        if (db.tableExists(classifier.unitTable())) {
            const qlonglong units = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") +
                                              Database::quoteIdentifier(classifier.unitTable()))
                                        .toLongLong();
            text += QStringLiteral("Доп. ед. изм.: %1\n").arg(units);
        }
        print(stdout, text);
        return 0;
    } catch (const DatabaseError &e) {
        print(stderr,
              QStringLiteral("Классификатор %1 (%2) не открывается: %3\n").arg(key, caption, e.message()));
        return 1;
    }
}

} // namespace

std::optional<int> runCommandLine(int argc, char *argv[])
{
    // The first argument that matches a windowless request wins, and the rest of the command line
    // is ignored. Anything else, including --classifier and file names, makes the loop return
    // nothing and is left to readStartArguments.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--help") || arg == QStringLiteral("-h")) {
            print(stdout, helpText());
            return 0;
        }
        if (arg == QStringLiteral("--version")) {
            print(stdout, versionText());
            return 0;
        }
        // Both the two-word form and --check-classifier=KEY are accepted; the two-word form with
        // no word after it gives status 2.
        if (arg == kCheckOption) {
            if (i + 1 >= argc) {
                print(stderr,
                      QStringLiteral("После %1 нужен ключ классификатора (vorn --help)\n").arg(kCheckOption));
                return 2;
            }
            // checkClassifier gets the whole argv for its QCoreApplication.
            return checkClassifier(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
        }
        // For --check-classifier=OKPD, mid(19) skips the option's 18 characters and the '=' and
        // leaves OKPD.
        if (arg.startsWith(kCheckOption + QLatin1Char('=')))
            return checkClassifier(argc, argv, arg.mid(kCheckOption.size() + 1));
    }
    return std::nullopt;
}

// Arguments are read in order, and after "--" every word is taken as the list file, even one
// starting with '-'. Any refusal returns at once with what was read so far.
StartArguments readStartArguments(const QStringList &arguments, SettingsStore &store)
{
    StartArguments start;
    // Prints the reason with a pointer to --help, sets status 2 and returns a copy of start, which
    // the caller returns in turn.
    const auto refuse = [&start](const QString &text) {
        print(stderr, text + QStringLiteral(" (vorn --help)\n"));
        start.exitStatus = 2;
        return start;
    };
    QString listFile;
    bool options = true;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (options && arg == QStringLiteral("--")) {
            options = false;
        } else if (options &&
                   (arg == kClassifierOption || arg.startsWith(kClassifierOption + QLatin1Char('=')))) {
            // The two-word form needs a following word, while --classifier=KEY carries the key in
            // the same word.
            if (arg == kClassifierOption && i + 1 >= arguments.size())
                return refuse(QStringLiteral("После %1 нужен ключ классификатора").arg(kClassifierOption));
            // A second --classifier is refused even when it repeats the same key.
            if (!start.classifier.isEmpty())
                return refuse(QStringLiteral("Параметр %1 указан дважды").arg(kClassifierOption));
            // ++i consumes the key so that it is not read again as a file name; for
            // --classifier=OKVED, mid(13) leaves OKVED.
            start.classifier =
                arg == kClassifierOption ? arguments.at(++i) : arg.mid(kClassifierOption.size() + 1);
            if (const std::optional<int> status = unknownClassifier(start.classifier)) {
                start.exitStatus = status;
                return start;
            }
            // The key must also be installed in the settings; the path is only checked here, not
            // kept.
            const Result<QString> installed = installedPath(store, start.classifier);
            if (!installed.ok()) {
                print(stderr, installed.error());
                start.exitStatus = 1;
                return start;
            }
        } else if (options && arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return refuse(QStringLiteral("Неизвестный параметр «%1»").arg(arg));
        } else if (!listFile.isEmpty()) {
            return refuse(QStringLiteral("Можно открыть только один файл списка, а указаны «%1» и «%2»")
                              .arg(listFile, arg));
        } else if (arg.isEmpty()) {
            return refuse(QStringLiteral("Пустое имя файла списка"));
        } else {
            listFile = arg;
        }
    }
    // The running program has another current folder.
    start.requests << StartRequest{};
    // Requests are queued in this order: the default one, then the classifier, then the list file.
    if (!start.classifier.isEmpty())
        start.requests << StartRequest{StartRequest::Kind::Classifier, start.classifier};
    if (!listFile.isEmpty())
        start.requests << StartRequest{StartRequest::Kind::List, QDir::current().absoluteFilePath(listFile)};
    return start;
}

} // namespace vorn

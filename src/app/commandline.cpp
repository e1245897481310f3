#include "app/commandline.h"

#include "app/splash.h"
#include "browse/classifier.h"
#include "data/configuration.h"
#include "data/database.h"
#include "data/databaseerror.h"
#include "data/mdbcache.h"
#include "data/settingsstore.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <cstdio>

#ifndef VORN_VERSION
#error "VORN_VERSION comes from the project's version in CMakeLists.txt"
#endif

namespace vorn {

namespace {

const QString kCheckOption = QStringLiteral("--check-classifier");

void print(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString helpText()
{
    return QStringLiteral(
               "Использование: vorn [ПАРАМЕТР]\n"
               "%1: просмотр классификаторов по уровням, поиск кодов и слов в наименованиях,\n"
               "рабочий список, каталог списков и отчёты.\n"
               "\n"
               "Параметры:\n"
               "  --help                     показать эту справку и выйти\n"
               "  --version                  показать версию и выйти\n"
               "  --check-classifier КЛЮЧ    открыть подключённый классификатор без окна (КЛЮЧ - раздел\n"
               "                             настроек: OKVED, OKPD, TNVD, ...), вывести число его кодов и\n"
               "                             уровней и выйти; код выхода 1, если он не открывается\n"
               "\n"
               "Настройки: /etc/vorn/registry.ini и ~/.config/vorn/registry.ini (переменная VORN_SETTINGS\n"
               "называет один файл вместо них). Классификаторы загружает в базы данных vorn-import(1).\n")
        .arg(QString::fromUtf8(kProductTitle));
}

QString versionText()
{
    return QStringLiteral("vorn (%1) %2\n")
        .arg(QString::fromUtf8(kProductTitle), QStringLiteral(VORN_VERSION));
}

// Opens the classifier registered under `key` as the program does at start-up and tells what it holds.
int checkClassifier(int argc, char *argv[], const QString &key)
{
    // The database layer's SQLite driver is a plugin, found through the application object.
    QCoreApplication app(argc, argv);
    const auto &table = knownClassifiers();
    const int index = findClassifier(key);
    if (key.isEmpty() || table[size_t(index)].key != key) {
        QStringList keys;
        for (const KnownClassifier &known : table)
            keys << known.key;
        print(stderr, QStringLiteral("Неизвестный классификатор «%1». Известные: %2\n")
                          .arg(key, keys.join(QStringLiteral(", "))));
        return 2;
    }
    SettingsStore store = SettingsStore::fromEnvironment();
    Configuration config(store, Configuration::defaultWorkStateFolder());
    config.readRootSettings();
    const QString caption = table[size_t(index)].caption;
    if (!store.keyExists(config.classifierKeyPath(key))) {
        print(stderr, QStringLiteral("Классификатор %1 (%2) не подключён: в настройках нет раздела %3\n")
                          .arg(key, caption, config.classifierKeyPath(key)));
        return 1;
    }
    const QString path = config.readClassifierValue(key, QStringLiteral("Path"));
    if (path.isEmpty()) {
        print(stderr, QStringLiteral("Классификатор %1 (%2) не подключён: в разделе %3 не указан Path\n")
                          .arg(key, caption, config.classifierKeyPath(key)));
        return 1;
    }
    try {
        QString file = path;
        if (MdbCache::isMdb(path)) {
            MdbCache cache(MdbCache::folderFor(config.upgradeFolder),
                           MdbCache::processImporter(MdbCache::importExecutable()));
            Result<QString> copy = cache.copyFor({MdbSource::Kind::Classifier, path, key}, [](int) {});
            if (!copy.ok())
                throw DatabaseError(QStringLiteral("Импорт %1 не удался: %2").arg(path, copy.error()));
            file = std::move(copy).value();
        }
        Database db;
        db.open(file, Database::Mode::ReadOnly);
        if (!db.tableExists(key))
            throw DatabaseError(QStringLiteral("Нет таблицы %1 в %2").arg(key, path));
        const Classifier classifier(db, key);
        if (const Status columns = classifier.checkColumns(); !columns.ok())
            throw DatabaseError(columns.error());
        const qlonglong codes =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + classifier.sqlTable()).toLongLong();
        QString text = QStringLiteral("Классификатор %1 (%2) открыт: %3\nКодов: %4\nУровней: %5\n")
                           .arg(key, caption, path)
                           .arg(codes)
                           .arg(classifier.readMaxLevel());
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
        if (arg == kCheckOption) {
            if (i + 1 >= argc) {
                print(stderr,
                      QStringLiteral("После %1 нужен ключ классификатора (vorn --help)\n").arg(kCheckOption));
                return 2;
            }
            return checkClassifier(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
        }
        if (arg.startsWith(kCheckOption + QLatin1Char('=')))
            return checkClassifier(argc, argv, arg.mid(kCheckOption.size() + 1));
    }
    return std::nullopt;
}

} // namespace vorn

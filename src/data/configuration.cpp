/*
 * Reads the program's settings from a key-value settings store and keeps the work state in an INI
 * file in a per-user folder. readRootSettings fills the help file, catalogue and list folders,
 * falling back to paths under the per-user data folder. readInstalledClassifiers marks each entry
 * of the fixed classifier table whose key exists in the store. readWorkState then takes the
 * current classifier and its two code sets from the file, or else the first installed classifier
 * with a database path, so it must run after readInstalledClassifiers. Captions, titles, level
 * names and option bits are read under the current classifier's own key; the work state is written
 * back as one whole file, in Windows-1251 when the text fits and in UTF-8 otherwise.
 */
#include "data/configuration.h"

#include "data/databaseerror.h"
#include "platform/atomicfile.h"
#include "platform/inidocument.h"
#include "platform/textcodec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace vorn {

const QString Configuration::kProductKey = QStringLiteral("SOFTWARE\\VORN\\REVO_VI");
const QString Configuration::kDefaultDatabasePassword = QStringLiteral("Qm4Hx7Wp2Kt9");

namespace {
const QString kWorkSection = QStringLiteral("Work");
const QString kStateFileName = QStringLiteral("Revo_vi.ini");
const QString kTitle7 =
    QStringLiteral("ОБЩЕРОССИЙСКИЙ КЛАССИФИКАТОР ПРОФЕССИЙ РАБОЧИХ, ДОЛЖНОСТЕЙ СЛУЖАЩИХ И ТАРИФНЫХ РАЗРЯДОВ");

// A cut value: the profile reader of the old platform gave at most 2047 characters, and a code set always
// ends with ")".
bool looksCut(const QString &value)
{
    // An empty value does not count as cut, so an empty code set is kept as read and the file is
    // not read again for it.
    return !value.isEmpty() && !value.endsWith(QLatin1Char(')'));
}
} // namespace

const std::array<KnownClassifier, kKnownClassifierCount> &knownClassifiers()
{
    // Built once, at the first call; an entry's position is its index in installedClassifiers and
    // the value findClassifier returns. The two ОКПДТР entries share one full title.
    static const std::array<KnownClassifier, kKnownClassifierCount> table = {{
        {QStringLiteral("OKDP_VD"), QStringLiteral("ОКДП виды деятельности"),
         QStringLiteral(
             "ОБЩЕРОССИЙСКИЙ КЛАССИФИКАТОР ВИДОВ ЭКОНОМИЧЕСКОЙ ДЕЯТЕЛЬНОСТИ, ПРОДУКЦИИ И УСЛУГ. Часть 1")},
        {QStringLiteral("REVO_VI"), QStringLiteral("Номенклатура ТРУ НЗ"),
         QStringLiteral("НОМЕНКЛАТУРА ТОВАРОВ, РАБОТ, УСЛУГ ДЛЯ НУЖД ЗАКАЗЧИКОВ")},
        {QStringLiteral("OKP"), QStringLiteral("ОКП"),
         QStringLiteral("ОБЩЕРОССИЙСКИЙ КЛАССИФИКАТОР ПРОДУКЦИИ (ОКП). Рег. № ОК 005-93")},
        {QStringLiteral("OKONX"), QStringLiteral("ОКОНХ"),
         QStringLiteral("ОБЩЕСОЮЗНЫЙ КЛАССИФИКАТОР ОТРАСЛЕЙ НАРОДНОГО ХОЗЯЙСТВА")},
        {QStringLiteral("OKVED"), QStringLiteral("ОКВЭД"),
         QStringLiteral("ОБЩЕРОССИЙСКИЙ КЛАССИФИКАТОР ВИДОВ ЭКОНОМИЧЕСКОЙ ДЕЯТЕЛЬНОСТИ")},
        {QStringLiteral("OKOF"), QStringLiteral("ОКОФ"),
         QStringLiteral("ОБЩЕРОССИЙСКИЙ КЛАССИФИКАТОР ОСНОВНЫХ ФОНДОВ")},
        {QStringLiteral("OKZ"), QStringLiteral("ОКЗ"),
         QStringLiteral("ОБЩЕРОССИЙСКИЙ КЛАССИФИКАТОР ЗАНЯТИЙ")},
        {QStringLiteral("OK_P"), QStringLiteral("ОКПДТР рабочие"), kTitle7},
        {QStringLiteral("OK_D"), QStringLiteral("ОКПДТР служащие"), kTitle7},
        {QStringLiteral("TNVD"), QStringLiteral("ТН ВЭД СНГ"),
         QStringLiteral(
             "ТОВАРНАЯ НОМЕНКЛАТУРА ВНЕШНЕЭКОНОМИЧЕСКОЙ ДЕЯТЕЛЬНОСТИ СОДРУЖЕСТВА НЕЗАВИСИМЫХ ГОСУДАРСТВ")},
        {QStringLiteral("ENAO"), QStringLiteral("ЕНАО"),
         QStringLiteral("ЕДИНЫЕ НОРМЫ АМОРТИЗАЦИОННЫХ ОТЧИСЛЕНИЙ НА ПОЛНОЕ ВОССТАНОВЛЕНИЕ ОСНОВНЫХ ФОНДОВ")},
        {QStringLiteral("TNVDR"), QStringLiteral("ТН ВЭД РФ"),
         QStringLiteral("ТОВАРНАЯ НОМЕНКЛАТУРА ВНЕШНЕЭКОНОМИЧЕСКОЙ ДЕЯТЕЛЬНОСТИ РОССИЙСКОЙ ФЕДЕРАЦИИ")},
        {QStringLiteral("EKPS"), QStringLiteral("ЕКПС"),
         QStringLiteral("ЕДИНЫЙ КОДИФИКАТОР ПРЕДМЕТОВ СНАБЖЕНИЯ (Р 50.5.002-2001)")},
        {QStringLiteral("OKPD"), QStringLiteral("ОКПД"),
         QStringLiteral("Общероссийский классификатор продукции по видам экономической деятельности")},
    }};
    return table;
}

int findClassifier(const QString &key)
{
    const auto &table = knownClassifiers();
    for (int i = 0; i < kKnownClassifierCount; ++i)
        if (table[size_t(i)].key == key)
            return i;
    // An unknown key gives 0, the same as a match on the first entry, so a caller cannot tell the
    // two apart by the result.
    return 0;
}

const QStringList &defaultLevelNames()
{
    static const QStringList names{QStringLiteral("Группа НТРУ"), QStringLiteral("Подраздел"),
                                   QStringLiteral("Группа"),      QStringLiteral("Класс"),
                                   QStringLiteral("Подкласс"),    QStringLiteral("Вид")};
    return names;
}

Configuration::Configuration(SettingsStore &store, const QString &workStateFolder)
    : m_store(store), m_workStateFolder(workStateFolder)
{
}

QString Configuration::defaultWorkStateFolder()
{
    // A set but empty variable counts as not set.
    const QString configured = qEnvironmentVariable("VORN_CONFIG_DIR");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vorn");
}

QString Configuration::classifierKeyPath(const QString &classifierKey) const
{
    // For the key "OKVED" this gives kProductKey, a backslash, then OKVED.
    return kProductKey + QLatin1Char('\\') + classifierKey;
}

QString Configuration::userDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Used when the platform reports no writable data location.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/vorn");
}

void Configuration::readRootSettings()
{
    // An installed program's system settings name no catalogue and no work folder: they are a user's
    // own, so they go to the per-user data folder, where a first start creates them.
    listsFolder = userDataFolder() + QStringLiteral("/Списки");
    // Without the product key these three fields are left as they are.
    if (m_store.keyExists(kProductKey)) {
        helpFile = m_store.value(kProductKey, QStringLiteral("Help"));
        cataloguePath = m_store.value(kProductKey, QStringLiteral("Path"));
        sharedListsFolder = m_store.value(kProductKey, QStringLiteral("SharedListsFolder"));
    }
    // Records whether the catalogue path is the fallback rather than a stored one.
    cataloguePathDefault = cataloguePath.isEmpty();
    if (cataloguePathDefault)
        cataloguePath = userDataFolder() + QStringLiteral("/Catalog.sqlite");
    QString upgrade = m_store.value(kProductKey, QStringLiteral("Upgrade"));
    // A bare separator would put the work files at the root of the file system here.
    workFolderDefault = upgrade.isEmpty();
    if (workFolderDefault)
        upgrade = userDataFolder() + QStringLiteral("/work");
    // The folder always ends with '/', so callers can append a file name directly.
    upgradeFolder = upgrade.endsWith(QLatin1Char('/')) ? upgrade : upgrade + QLatin1Char('/');
}

void Configuration::readInstalledClassifiers()
{
    const auto &table = knownClassifiers();
    for (int i = 0; i < kKnownClassifierCount; ++i)
        installedClassifiers[size_t(i)] = m_store.keyExists(classifierKeyPath(table[size_t(i)].key));
}

QString Configuration::readClassifierValue(const QString &classifierKey, const QString &name) const
{
    const QString key = classifierKeyPath(classifierKey);
    // A missing key gives an empty string, the same as a missing value; callers treat an empty
    // result as "not given".
    if (!m_store.keyExists(key))
        return {};
    return m_store.value(key, name);
}

KnownClassifier Configuration::classifierInfo(int index) const
{
    if (index < 0 || index >= kKnownClassifierCount)
        return {};
    KnownClassifier info = knownClassifiers()[size_t(index)];
    // The stored caption and title replace the table's text only when they are not blank after
    // trimming.
    const QString caption = readClassifierValue(info.key, QStringLiteral("Caption")).trimmed();
    const QString title = readClassifierValue(info.key, QStringLiteral("Title")).trimmed();
    if (!caption.isEmpty())
        info.caption = caption;
    if (!title.isEmpty())
        info.fullTitle = title;
    return info;
}

QStringList Configuration::levelNames(const QString &classifierKey, int depth) const
{
    const QString own = readClassifierValue(classifierKey, QStringLiteral("LevelNames"));
    // Example: a stored value of "Раздел; ;Класс" with depth 4 gives Раздел, Уровень 2, Класс,
    // Уровень 4. With no stored value the split gives one empty name, so the six defaults are
    // used, and depth 8 adds Уровень 7 and Уровень 8. A depth of 0 or less gives an empty list.
    QStringList given = own.split(QLatin1Char(';'));
    for (QString &name : given)
        name = name.trimmed();
    // A classifier that names its own levels gets none of the default names: they would name another
    // classifier's levels.
    const bool named =
        std::any_of(given.cbegin(), given.cend(), [](const QString &n) { return !n.isEmpty(); });
    if (!named)
        given = defaultLevelNames();
    QStringList names;
    for (int level = 1; level <= depth; ++level) {
        const QString name = given.value(level - 1);
        names << (name.isEmpty() ? QStringLiteral("Уровень %1").arg(level) : name);
    }
    return names;
}

void Configuration::chooseFirstInstalled()
{
    const auto &table = knownClassifiers();
    for (int i = 0; i < kKnownClassifierCount; ++i) {
        // Installed classifiers without a Path are skipped; when none has one, classifierTable and
        // classifierDatabasePath keep their previous values.
        if (!installedClassifiers[size_t(i)])
            continue;
        const QString path = readClassifierValue(table[size_t(i)].key, QStringLiteral("Path"));
        if (!path.isEmpty()) {
            classifierTable = table[size_t(i)].key;
            classifierDatabasePath = path;
            return;
        }
    }
}

void Configuration::readWorkState()
{
    workStateFile = m_workStateFolder + QLatin1Char('/') + kStateFileName;
    // With no file there are no code sets to restore, only a classifier to choose.
    if (!QFileInfo::exists(workStateFile)) {
        chooseFirstInstalled();
        return;
    }
    // A file that cannot be read gives no work state.
    if (const Result<IniDocument> loaded = IniDocument::load(workStateFile); loaded.ok()) {
        const IniDocument &state = loaded.value();
        // These are plain values from the Work section; a missing key leaves the field empty.
        classifierTable = state.value(kWorkSection, QStringLiteral("Base"));
        unselectedCodes = state.value(kWorkSection, QStringLiteral("List"));
        if (looksCut(unselectedCodes))
            unselectedCodes = readLongValue(workStateFile, QStringLiteral("List"));
        selectedCodes = state.value(kWorkSection, QStringLiteral("Select"));
        if (looksCut(selectedCodes))
            selectedCodes = readLongValue(workStateFile, QStringLiteral("Select"));
    }
    // An unknown Base name maps to index 0, so it passes here only if the first classifier is
    // installed and the name has a Path of its own.
    if (!classifierTable.isEmpty() && installedClassifiers[size_t(findClassifier(classifierTable))]) {
        classifierDatabasePath = readClassifierValue(classifierTable, QStringLiteral("Path"));
        if (!classifierDatabasePath.isEmpty())
            return;
    }
    // The code sets of a rejected file are another classifier's codes: kept, they would come back as
    // marks at the next level change.
    unselectedCodes.clear();
    selectedCodes.clear();
    // Removing the file makes the next start go straight to chooseFirstInstalled.
    QFile::remove(workStateFile);
    chooseFirstInstalled();
}

// Returns the text after the first '=' of the first line that contains keyName anywhere, with a
// trailing '\r' removed; a line without '=' gives an empty string. Throws DatabaseError when the
// file cannot be opened.
QString Configuration::readLongValue(const QString &path, const QString &keyName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Ошибка чтения %1: %2").arg(path, file.errorString()));
    const QString text = decodeAnsiOrUtf8(file.readAll());
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.contains(keyName))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        return eq < 0 ? QString() : line.mid(eq + 1).toString();
    }
    return {};
}

Status Configuration::writeWorkState(const QString &unselected, const QString &selected) const
{
    return writeFileAtomically(workStateFile, workStateText(unselected, selected));
}

QByteArray Configuration::workStateText(const QString &unselected, const QString &selected) const
{
    IniDocument state;
    // Not reported yet: a work-state file that cannot be read loses its other sections to this write.
    if (QFileInfo::exists(workStateFile))
        state = IniDocument::load(workStateFile).valueOr({});
    // Removing the section first leaves only the three keys written below in Work, while any other
    // sections are kept.
    state.removeSection(kWorkSection);
    state.setValue(kWorkSection, QStringLiteral("Base"), classifierTable);
    state.setValue(kWorkSection, QStringLiteral("List"), unselected);
    state.setValue(kWorkSection, QStringLiteral("Select"), selected);
    // A code outside Windows-1251 would come back as another character and lose its mark; such a file
    // is written in UTF-8, as list files are, and read either way.
    const QString text = state.toText();
    // The choice is made per write, so the encoding may differ between two saves of the same file.
    return fitsAnsi(text) ? encodeAnsi(text) : text.toUtf8();
}

QByteArray Configuration::workStateLink(const QByteArray &text)
{
    // A SHA-256 digest of the exact bytes; comparing it with workStateLinkOnDisk tells whether the
    // file still holds the bytes it was computed from.
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

std::optional<QByteArray> Configuration::workStateLinkOnDisk() const
{
    QFile file(workStateFile);
    // Also nullopt when the file does not exist.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return workStateLink(file.readAll());
}

int Configuration::readOptions() const
{
    const QString key = classifierKeyPath(classifierTable);
    // Both a missing value and text that is not an integer give -1, which TPanels::applyOptionBits
    // takes as "nothing stored". Example: " 12 " gives 12, "abc" gives -1.
    if (!m_store.hasValue(key, QStringLiteral("Options")))
        return -1;
    bool ok = false;
    const int value = m_store.value(key, QStringLiteral("Options")).trimmed().toInt(&ok);
    return ok ? value : -1;
}

Status Configuration::writeOptions(int options)
{
    // Written under the current classifier's key; the store's Status is returned unchanged.
    return m_store.setValue(classifierKeyPath(classifierTable), QStringLiteral("Options"),
                            QString::number(options));
}

QString Configuration::databasePassword() const
{
    const QString configured = m_store.value(kProductKey, QStringLiteral("DatabasePassword"));
    // An empty stored value falls back to kDefaultDatabasePassword.
    return configured.isEmpty() ? kDefaultDatabasePassword : configured;
}

} // namespace vorn

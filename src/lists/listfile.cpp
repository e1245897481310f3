/*
 * Writes and reads list files through IniDocument. write loads an existing file so that its other
 * content survives, sets the five keys of section List, and saves in the ANSI code page or in
 * UTF-8. The readers go through loadListFile, which refuses unreadable files and files without the
 * section. read then checks Base against the classifier and parses both code sets.
 * mergeListCodeSets joins the two sets for the modes that ignore marks.
 */
#include "lists/listfile.h"

#include "platform/inidocument.h"
#include "platform/textcodec.h"

#include <QFileInfo>

namespace vorn {

const QString ListFile::kSection = QStringLiteral("List");

Status ListFile::write(const QString &path, const Keys &keys)
{
    IniDocument doc;
    // A missing file starts as an empty document; one that exists but does not load makes write
    // fail rather than overwrite it.
    if (QFileInfo::exists(path)) {
        Result<IniDocument> loaded = IniDocument::load(path);
        if (!loaded.ok())
            return Status::failure(loaded.error());
        doc = std::move(loaded).value();
    }
    doc.setValue(kSection, QStringLiteral("Base"), keys.base);
    doc.setValue(kSection, QStringLiteral("Date"), keys.date);
    doc.setValue(kSection, QStringLiteral("Comment"), keys.comment);
    doc.setValue(kSection, QStringLiteral("Unselect"), keys.unselect);
    doc.setValue(kSection, QStringLiteral("Select"), keys.select);
    // A comment in a script the code page lacks would come back as question marks; UTF-8 keeps it and
    // the readers take both.
    return fitsAnsi(doc.toText()) ? doc.saveAnsi(path) : doc.saveUtf8(path);
}

namespace {
Result<IniDocument> loadListFile(const QString &path)
{
    Result<IniDocument> loaded = IniDocument::load(path);
    if (!loaded.ok())
        return Result<IniDocument>::failure(
            QStringLiteral("Файл списка %1 не читается: %2").arg(path, loaded.error()));
    if (!loaded.value().hasSection(ListFile::kSection))
        return Result<IniDocument>::failure(QStringLiteral("В файле %1 нет раздела [List]").arg(path));
    return loaded;
}
} // namespace

Result<QString> ListFile::readBase(const QString &path)
{
    const Result<IniDocument> loaded = loadListFile(path);
    if (!loaded.ok())
        return Result<QString>::failure(loaded.error());
    return Result<QString>::success(loaded.value().value(kSection, QStringLiteral("Base")).trimmed());
}

ListFileContent ListFile::read(const QString &path, const QString &keyword)
{
    ListFileContent result;
    const Result<IniDocument> loaded = loadListFile(path);
    if (!loaded.ok()) {
        result.problem = loaded.error();
        return result;
    }
    const IniDocument &doc = loaded.value();
    const QString base = doc.value(kSection, QStringLiteral("Base")).trimmed();
    // Compared after trimming and with case: Base " A " matches keyword "A", "a" does not.
    if (base != keyword) {
        result.problem = QStringLiteral("Файл %1 сохранен для классификатора \"%2\", а не \"%3\"")
                             .arg(path, base, keyword);
        return result;
    }
    // The reader has no length limit, so a value is never cut: one that does not parse is damaged.
    std::optional<CodeSet> unselected =
        CodeSet::fromText(doc.value(kSection, QStringLiteral("Unselect")).trimmed());
    std::optional<CodeSet> selected =
        CodeSet::fromText(doc.value(kSection, QStringLiteral("Select")).trimmed());
    if (!unselected || !selected) {
        // Names the key that failed; when both fail, Unselect is named.
        result.problem = QStringLiteral("В файле %1 поврежден список кодов (%2)")
                             .arg(path, unselected ? QStringLiteral("Select") : QStringLiteral("Unselect"));
        return result;
    }
    result.unselected = std::move(*unselected);
    result.selected = std::move(*selected);
    return result;
}

CodeSet mergeListCodeSets(const CodeSet &unselected, const CodeSet &selected)
{
    // Unmarked codes keep their order and marked ones follow in theirs; whether a code in both
    // sets appears once rests on CodeSet::append.
    CodeSet all = unselected;
    selected.forEach([&all](const QString &code) { all.append(code); });
    return all;
}

} // namespace vorn

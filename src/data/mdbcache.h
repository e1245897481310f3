// Access (.mdb) classifier and catalogue databases, opened through SQLite copies of them.
//
// The program reads only SQLite. When the settings name an .mdb file, it is imported once into a copy in
// a folder of the work folder; the copy is used for as long as the .mdb file keeps its size and
// modification time, and made again when either changes. A small record file beside each copy says what
// it was made from. It is written last, after the copy is whole, so that an import broken off at any point
// leaves no copy that a later start would use.
#pragma once

#include "platform/result.h"

#include <QString>

#include <chrono>
#include <functional>

namespace vorn {

// The .mdb file and what is wanted of it.
struct MdbSource
{
    enum class Kind { Classifier, Catalogue };
    Kind kind = Kind::Classifier;
    QString path;  // the .mdb file
    QString table; // the classifier's table (and its _UNIT table); unused for the catalogue
};

class MdbCache
{
public:
    // 0..100 as an import advances.
    using Progress = std::function<void(int percent)>;
    // Writes the SQLite database made from `source` at `output` (replacing nothing else); fails with the
    // reason when it cannot. The program runs vorn-import; tests give their own.
    using Importer =
        std::function<Status(const MdbSource &source, const QString &output, const Progress &progress)>;

    // `folder` holds the copies and is made when missing.
    MdbCache(const QString &folder, Importer importer);

    // The path of the SQLite copy of `source`, imported first when there is no usable copy. Fails with the
    // reason when the .mdb file cannot be imported; a copy made earlier is then left as it is.
    //
    // The catalogue copy takes the program's writes. When the .mdb file changes, its new rows replace
    // what came from the old file, while rows the program added to the copy, or removed from it, since
    // the last import stay added or removed.
    Result<QString> copyFor(const MdbSource &source, const Progress &progress);

    // Whether the last copyFor ran an import (false when it took the copy as it was).
    bool imported() const { return m_imported; }

    QString folder() const { return m_folder; }

    // Whether the settings name an Access file rather than a SQLite database.
    static bool isMdb(const QString &path);
    // The folder of the copies for a work folder ("" for the current folder, or with a trailing "/").
    static QString folderFor(const QString &upgradeFolder);
    // vorn-import beside the running program, or the one named by VORN_IMPORT.
    static QString importExecutable();
    // Runs `executable` as a child process with an argument list, reading its progress from its error
    // output. A child that neither reports progress nor ends within `stall` is stopped and the import
    // fails, whether it is silent or prints other lines; of those only the last few are kept.
    static Importer processImporter(const QString &executable, std::chrono::milliseconds stall = stallTime());
    // Five minutes, or VORN_IMPORT_STALL_MS milliseconds when set (tests).
    static std::chrono::milliseconds stallTime();

private:
    QString m_folder;
    Importer m_importer;
    bool m_imported = false;
};

} // namespace vorn

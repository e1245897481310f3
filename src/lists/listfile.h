#pragma once

#include "platform/result.h"
#include "worklist/codeset.h"

#include <QString>

namespace vorn {

// What a list file holds for the program: the classifier it was saved from and its two code sets.
struct ListFileContent
{
    CodeSet unselected;
    CodeSet selected;
    // Empty when the file was read; otherwise why it was refused, with the file name, for the user.
    QString problem;
};

// A saved list: an INI file with section "List" and the keys Base, Date, Comment, Unselect and Select.
// Writing keeps everything else the file holds (keys, sections, comment lines, their order) and replaces
// the five keys in place; a new file gets them in that order. Files are written in Windows-1251, or in
// UTF-8 when a text has no place in that code page, and always atomically.
class ListFile
{
public:
    static const QString kSection;

    struct Keys
    {
        QString base;
        QString date;
        QString comment; // as typed, blanks included
        QString unselect;
        QString select;
    };

    // Fails with the reason. The file on disk is either the old one or the whole new one.
    static Status write(const QString &path, const Keys &keys);

    // Reads the code sets of a list saved for `keyword` (compared exactly). A file that cannot be read,
    // is not a list file, holds a code set that does not parse or belongs to another classifier gives
    // two empty sets and the reason in `problem`.
    static ListFileContent read(const QString &path, const QString &keyword);
    // The classifier a list was saved for (its Base, maybe empty). A file that cannot be read or is not a
    // list file fails with the same reason as `read`.
    static Result<QString> readBase(const QString &path);
};

// All codes of a list, unmarked ones first: the unmarked set followed by the marked codes it lacks.
CodeSet mergeListCodeSets(const CodeSet &unselected, const CodeSet &selected);

} // namespace vorn

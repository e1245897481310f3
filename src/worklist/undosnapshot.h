#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace vorn {

// What the rollback needs of a list: its codes in row order and their marks. The rows
// themselves come back from the classifier, which the program never changes, so a snapshot of 200,000
// rows is a few megabytes of codes written at once rather than every cell of every row.
struct UndoSnapshot
{
    QStringList codes;
    std::vector<char> marks; // one per code

    // Written atomically; both throw DatabaseError.
    void save(const QString &path) const;
    static UndoSnapshot load(const QString &path);
    // The same from the bytes of a file; `path` names it in the message.
    static UndoSnapshot fromBytes(const QByteArray &bytes, const QString &path);
};

} // namespace vorn

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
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
    // The same for `count` codes given one by one, codeAt(i) the i-th: nothing is gathered first.
    static void write(const QString &path, size_t count, const std::function<QStringView(size_t)> &codeAt,
                      const std::vector<char> &marks);
    static UndoSnapshot load(const QString &path);
    // The same from the bytes of a file; `path` names it in the message.
    static UndoSnapshot fromBytes(const QByteArray &bytes, const QString &path);
};

} // namespace vorn

#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

// The rows and column names of one result set. Shared, never changed once built, so that clones and
// models can read it without copies.
struct RowData
{
    QStringList columns;
    std::vector<QVector<QVariant>> rows;
    // Rows of classifier codes whose codes (column 0) are texts, distinct and in code order may carry
    // each code's hash, as the code sets work it out: a pass over a large list then looks its codes up
    // without visiting every text. Valid only with one hash per row; whoever changes the rows of a
    // copy drops them.
    std::vector<quint32> codeHashes;
};

struct SavedRowSet;

// An in-memory static cursor over a result set: the rows are read once, then walked, located and
// bookmarked without the database. A clone shares the rows and has a cursor of its own.
class RowSet
{
public:
    enum LocateOption { NoOptions = 0, PartialKey = 1, CaseInsensitive = 2 };

    RowSet();
    explicit RowSet(std::shared_ptr<const RowData> data);

    bool isOpen() const { return m_data != nullptr; }
    const QStringList &columns() const;
    int fieldIndex(const QString &name) const; // -1 when missing

    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }

    // Cursor. recNo() is 1-based, 0 on an empty set; eof() is true after next() past the last row and
    // on an empty set.
    void first();
    void last();
    void next();
    void moveBy(int distance);
    bool eof() const;
    int recNo() const;
    void setRecNo(int recNo);
    int row() const { return m_row; } // 0-based current row, -1 when empty

    // Moves to the first row whose field matches; stays put and returns false when none does.
    [[nodiscard]] bool locate(const QString &field, const QString &value, int options = NoOptions);

    QString bookmark() const;
    [[nodiscard]] bool gotoBookmark(const QString &bookmark);

    QVariant value(int column) const;
    QVariant value(const QString &field) const;
    QString text(const QString &field) const { return value(field).toString(); }
    QVariant valueAt(int row, int column) const;

    RowSet clone() const { return RowSet(m_data); }
    const std::shared_ptr<const RowData> &data() const { return m_data; }

    // Persisted result sets: a versioned, checksummed file written atomically. `link` ties the file to
    // another one saved with it (Exit.db to the work-state text); `marks`, one per row, are kept with the
    // rows when given. All throw DatabaseError.
    void saveToFile(const QString &path, const QByteArray &link = {},
                    const std::vector<char> *marks = nullptr) const;
    static RowSet loadFromFile(const QString &path);
    // `prepare` runs on the rows once read, before they are shared: a reader that knows what rows the
    // file holds adds to them what it knows.
    using Prepare = std::function<void(RowData &)>;
    static SavedRowSet loadSaved(const QString &path, const Prepare &prepare = {});
    // The same from the bytes of a file; `path` names it in the message.
    static SavedRowSet fromBytes(const QByteArray &bytes, const QString &path, const Prepare &prepare = {});
    // The checksum a file of `version` carries for its payload (for tools that build such files).
    static quint32 payloadChecksum(quint32 version, QByteArrayView payload);

private:
    std::shared_ptr<const RowData> m_data;
    int m_row = -1;
    bool m_eof = true;
};

// A persisted result set with its link; no link in a file saved by an earlier version of the program.
struct SavedRowSet
{
    RowSet rows;
    std::optional<QByteArray> link;
    // The marks saved with the rows, one per row; none when the file has none.
    std::optional<std::vector<char>> marks;
};

} // namespace vorn

#pragma once

#include "data/rowset.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vorn::test {

// Writes a classifier database: `rows` are lines "K_O_D|INTERPRET|REL_KOD|NUM_UR|PRIM" ("\n" inside a
// field stands for a line break; an empty REL_KOD is stored as an empty text).
void createClassifier(const QString &path, const QString &table, const QStringList &rows,
                      const QStringList &unitRows = {});
// An empty catalogue database with the Catalogue table.
void createCatalogue(const QString &path);

// A small classifier of two branches, used by many tests:
//   A (1) > A.01 (2) > A.01.1 (3), A.01.2 (3);  A (1) > A.02 (2)
//   B (1) > B.05 (2) > B.05.1 (3);  B (1) > B.06 (2);  C (1) without children
QStringList smallClassifierRows();

// A classifier of nine levels whose deep codes do not begin with their parent's code, as in the national
// product classifier: a level-1 section's children are numbered on their own, and a level-7 code's
// children are its siblings in number (01.11.11.110 > 01.11.11.111, 01.11.11.112).
//   A (1) > 01 (2) > 01.1 (3) > 01.11 (4) > 01.11.1 (5) > 01.11.11 (6) > 01.11.11.110 (7) > .111, .112 (8)
//                                                                       > 01.11.11.120 (7)
//                                                         > 01.11.12 (6) > 01.11.12.100 (7)
//                                                             > 01.11.12.110 (8) > .111, .119 (9)
//                                           > 01.11.2 (5)
//                              > 01.2 (3)
//                    > 02 (2)
//   B (1) > 05 (2);  C (1) without children
// "элитные" stands in the names of 01.11.11.112 (level 8) and of 01.2 (outside the subtree of 01.11.1).
QStringList deepClassifierRows();

// A damaged classifier of three levels: the parent links of A (level 1), A.1 and A.1.1 form a cycle, A's
// parent being A.1.1, and E (level 1) is its own parent; D > D.1 is sound. "связь" stands in every name.
QStringList brokenClassifierRows();

// A temporary folder with a settings store, a work-state folder, a catalogue and a classifier registered
// under `classifierKey`; the environment variables point at them and the error log lies in the folder.
// The log is watched by ErrorLogWatch, which keeps its text when the folder goes.
class Environment
{
public:
    explicit Environment(const QStringList &classifierRows = smallClassifierRows(),
                         const QString &classifierKey = QStringLiteral("OKVED"));
    ~Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString settingsFile() const { return path(QStringLiteral("registry.ini")); }
    QString configDir() const { return path(QStringLiteral("config")); }
    QString workDir() const { return path(QStringLiteral("work")); }
    QString classifierFile() const { return path(QStringLiteral("classifier.sqlite")); }
    QString catalogueFile() const { return path(QStringLiteral("Catalog.sqlite")); }
    QString errorLog() const { return path(QStringLiteral("Error.log")); }
    QString stateFile() const { return configDir() + QStringLiteral("/Revo_vi.ini"); }
    // Replaces the settings store's text.
    void writeSettings(const QString &text) const;
    QString defaultSettings() const;
    QString classifierKey;

private:
    QTemporaryDir m_dir;
};

QString readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);

// A saved row-set file (Exit.db, Undo.db) around `payload` with a header and checksum that hold, so that
// the reader gets as far as the rows.
QByteArray rowSetFile(const QByteArray &payload, quint32 version = 2);
// A row-set file of one column and one row whose cell holds a list nested `depth` deep: no value the
// program writes, and Qt's own reader follows it as deep as it goes.
QByteArray nestedListRowSetFile(int depth);
// `rows` as the versions before the compact form wrote them: version 2 with `link`, version 1 without.
QByteArray earlierRowSetFile(const RowSet &rows, const std::optional<QByteArray> &link);

} // namespace vorn::test

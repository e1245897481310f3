// RFC 4180 reader for the classifier and units CSV files.
#pragma once

#include "importer.h"

#include <QString>
#include <QStringList>

namespace vorn::import {

class CsvReader
{
public:
    enum class Step { Record, End };

    // Reads and decodes the whole file in `encoding`, or by its bytes when it is Auto: UTF-8 (a BOM is
    // dropped) when they are valid UTF-8, Windows-1251 when invalid sequences are common; a UTF-8 file
    // with a few invalid sequences is refused as damaged, naming the line and byte of the first.
    ImportStatus open(const QString &path, TextEncoding encoding = TextEncoding::Auto);

    // The next record and the line it starts on. Empty lines between records are skipped.
    ImportResult<Step> next(QStringList *fields, qint64 *line);

    // How far the reader is through the file, 0..100.
    int percent() const;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    QString m_text;
    qsizetype m_pos = 0;
    qint64 m_line = 1;
};

} // namespace vorn::import

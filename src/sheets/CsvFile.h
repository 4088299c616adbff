#pragma once
// A CSV file read by libcsv: the header line's names as they stand, the
// records after it with the line each starts on.

#include "sheets/CellRows.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zelko {

struct CsvFile {
    QStringList columns;           // the first line's names as they stand, quotes included
    CellRows rows;                 // the other records, each as wide as it is in the file
    std::vector<int> lines;        // each record's line in the file
};
// The piece a CSV file is read by (a longer line makes it grow).
constexpr qsizetype kCsvPiece = 256 << 10;

// Reads a CSV file: quoted fields with commas, quotes and line breaks, a
// UTF-8 byte-order mark, CR LF or LF line ends; separated by commas, or by
// semicolons when the first line is. False with the reason (a quote never
// closed is one).
bool ReadCsvFile(const QString& path, CsvFile* file, QString* error);

} // namespace zelko

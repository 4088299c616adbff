#pragma once
// CSV as spreadsheets read it: fields separated by commas, a field holding
// a comma, a double quote, a line break or leading or trailing blanks is
// enclosed in double quotes with its quotes doubled; lines end in CR LF.

#include <QString>
#include <QStringList>

namespace zelko {

QString CsvField(const QString& text);
QString CsvLine(const QStringList& fields);
// Splits CSV text back into records of fields (quoted fields may hold
// commas, quotes and line breaks).
QList<QStringList> ParseCsv(const QString& text);

} // namespace zelko

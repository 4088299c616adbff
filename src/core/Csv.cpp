/*
 * Writes fields and records in the CSV form the header describes, and reads such text back.
 * CsvField quotes a field only when it has to, and CsvLine quotes each field and joins them with
 * commas. ParseCsv reads the text once, character by character, and a flag records whether it is
 * inside quotes.
 */
#include "core/Csv.h"

namespace zelko {

QString CsvField(const QString& text) {
    // An empty field is returned bare, because front() and back() are only read when the text is
    // not empty.
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r') ||
                       (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    if (!quote) return text;
    QString escaped = text;
    // Example: a"b is written as "a""b".
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString CsvLine(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) out.append(CsvField(f));
    return out.join(u',');
}

QList<QStringList> ParseCsv(const QString& text) {
    QList<QStringList> records;
    QStringList record;
    QString field;
    // any records that the current record has taken a character. Text that ends without a line
    // break still gives its last record, and a final line break adds no empty record.
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        any = true;
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one quote and uses up both characters.
                if (i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF counts as one line end, and a lone CR or LF also ends the record.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            any = false;
        } else {
            field += c;
        }
    }
    if (any) {
        record.append(field);
        records.append(record);
    }
    return records;
}

} // namespace zelko

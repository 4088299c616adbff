#include "sheets/CsvFile.h"

#include "sheets/Spreadsheet.h"

#include <QFile>
#include <QStringDecoder>
#include <csv.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// The largest CSV file read: far beyond a price list of a million rows,
// and its records, read whole, stay within about 1 GB.
constexpr qint64 kMaxFileBytes = 256LL << 20;

// The records as libcsv gives them, within a sheet's limits: the first
// limit passed is kept in `refusal` (libcsv is C: nothing is thrown
// through it) and reading stops.
struct Collector {
    std::vector<QStringList> records;
    QStringList current;
    qsizetype width = 0; // the header's fields: a record's room, made once
    qint64 cells = 0, chars = 0;
    int line = 0; // the line being read
    QString refusal;
};

// The separator of the file, found from its first line: a comma, or a
// semicolon (what a spreadsheet saves in most of Europe) when the line has
// semicolons outside quotes and no comma.
char separatorOf(const QByteArray& line) {
    int commas = 0, semicolons = 0;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') quoted = !quoted;
        if (!quoted && c == ',') ++commas;
        if (!quoted && c == ';') ++semicolons;
    }
    return commas == 0 && semicolons > 0 ? ';' : ',';
}

// The first line's names as they stand: split on the separator outside
// quotes, the quotes kept.
QStringList rawHeader(const QByteArray& line, char separator) {
    QStringList names;
    QString field;
    bool quoted = false;
    for (const QChar c : QString::fromUtf8(line)) {
        if (c == u'"') quoted = !quoted;
        if (c == QLatin1Char(separator) && !quoted) {
            names.append(field.trimmed());
            field.clear();
        } else {
            field += c;
        }
    }
    names.append(field.trimmed());
    return names;
}

// Windows-1252, the code page spreadsheets on Windows write CSV files in,
// to UTF-8: Latin-1 but for the printable characters of 0x80-0x9F.
QByteArray windows1252ToUtf8(const QByteArray& bytes) {
    static const char16_t high[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        text += u >= 0x80 && u < 0xA0 ? QChar(high[u - 0x80]) : QChar(char16_t(u));
    }
    return text.toUtf8();
}

} // namespace

bool ReadCsvFile(const QString& path, CsvFile* out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    if (f.size() > kMaxFileBytes) {
        *error = u"The file is "_s + sheets::Counted(f.size() >> 20) + u" MB, more than a price list this program "
                 u"imports ("_s + sheets::Counted(kMaxFileBytes >> 20) + u" MB)."_s;
        return false;
    }
    QByteArray text = f.readAll();
    if (text.startsWith("\xEF\xBB\xBF")) {
        text.remove(0, 3);
    } else {
        // A file that is not UTF-8 is read as Windows-1252, as spreadsheets
        // on Windows write it ("Café" is not turned into "Caf\uFFFD").
        // Checked a piece at a time, nothing of the whole file's size made.
        QStringDecoder utf8(QStringDecoder::Utf8);
        for (qsizetype at = 0; at < text.size() && !utf8.hasError(); at += 1 << 20) {
            sheets::CheckCancelled();
            const QString piece =
                utf8.decode(QByteArrayView(text.constData() + at, std::min<qsizetype>(1 << 20, text.size() - at)));
        }
        if (utf8.hasError()) text = windows1252ToUtf8(text);
    }
    // The header line, as it stands.
    qsizetype end = 0;
    for (bool quoted = false; end < text.size(); ++end) {
        if (text[end] == '"') quoted = !quoted;
        if (!quoted && (text[end] == '\n' || text[end] == '\r')) break;
    }
    *out = CsvFile();
    const char separator = separatorOf(text.left(end));
    out->columns = rawHeader(text.left(end), separator);
    int headerLines = 1;
    // The records after it, read by libcsv; each record's line counted.
    Collector c;
    c.width = out->columns.size();
    csv_parser parser;
    if (csv_init(&parser, CSV_APPEND_NULL) != 0) {
        *error = u"the CSV reader cannot start"_s;
        return false;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    auto field = [](void* data, size_t size, void* self) {
        auto* col = static_cast<Collector*>(self);
        if (!col->refusal.isEmpty()) return;
        if (col->current.isEmpty()) col->current.reserve(col->width);
        // An empty field takes no text of its own.
        QString text = size ? QString::fromUtf8(static_cast<const char*>(data), qsizetype(size)) : QString();
        if (text.size() > sheets::kMaxCellChars)
            col->refusal = u"A cell of the record on line "_s + sheets::Counted(col->line) + u" holds "_s +
                           sheets::Counted(text.size()) + u" characters, more than a cell of a sheet can hold ("_s +
                           sheets::Counted(sheets::kMaxCellChars) + u")."_s;
        else if (++col->cells > sheets::kMaxCells || (col->chars += text.size()) > sheets::kMaxChars)
            col->refusal = u"By line "_s + sheets::Counted(col->line) + u" the file holds more than "_s +
                           (col->cells > sheets::kMaxCells ? sheets::Counted(sheets::kMaxCells) + u" cells"_s
                                                           : sheets::Counted(sheets::kMaxChars) + u" characters"_s) +
                           u", more than a price list this program imports."_s;
        else
            col->current.append(std::move(text));
    };
    auto record = [](int, void* self) {
        auto* col = static_cast<Collector*>(self);
        if (!col->refusal.isEmpty()) return;
        if (qint64(col->records.size()) + 1 >= sheets::kMaxRows)
            col->refusal = u"Line "_s + sheets::Counted(col->line) + u" holds a record past the last row a sheet can "
                           u"have ("_s + sheets::Counted(sheets::kMaxRows) + u")."_s;
        col->records.push_back(std::move(col->current));
        col->current = QStringList();
    };
    const QByteArrayView body(text.constData() + end, text.size() - end);
    // Fed a line at a time, so that each record's first line is known:
    // records end only at a line's end, so one starts on a line the parser
    // begins between records (blank lines and leading blanks keep it there)
    // and leaves within a record or with one more record read.
    std::vector<int> starts;
    int line = headerLines;
    for (qsizetype i = 0, lines = 0; i < body.size() && c.refusal.isEmpty(); ++lines) {
        if (lines % 4096 == 0) sheets::CheckCancelled();
        qsizetype next = i;
        while (next < body.size() && body[next] != '\n' && body[next] != '\r') ++next;
        const bool ended = next < body.size();
        if (ended) next += body[next] == '\r' && next + 1 < body.size() && body[next + 1] == '\n' ? 2 : 1;
        const bool between = parser.pstate == 0;
        const std::size_t before = c.records.size();
        c.line = line;
        if (csv_parse(&parser, body.data() + i, std::size_t(next - i), field, record, &c) !=
            std::size_t(next - i))
            break;
        if (between && (parser.pstate != 0 || c.records.size() > before)) starts.push_back(line);
        if (ended) ++line;
        i = next;
    }
    if (!c.refusal.isEmpty()) {
        *error = c.refusal;
        csv_free(&parser);
        return false;
    }
    // A quote opened and never closed (the parser still within a quoted
    // field, its state 2) would make the rest of the file one cell:
    // refused, naming the line it opens on.
    if (csv_error(&parser) == CSV_SUCCESS && parser.quoted && parser.pstate == 2) {
        *error = u"Line "_s + QString::number(starts.empty() ? headerLines + 1 : starts.back()) +
                 u" opens a quote that is never closed; the rest of the file would be read as one cell."_s;
        csv_free(&parser);
        return false;
    }
    if (csv_error(&parser) != CSV_SUCCESS || csv_fini(&parser, field, record, &c) != 0 || !c.refusal.isEmpty()) {
        *error = !c.refusal.isEmpty() ? c.refusal : QString::fromUtf8(csv_strerror(csv_error(&parser)));
        csv_free(&parser);
        return false;
    }
    csv_free(&parser);
    out->rows = std::move(c.records);
    out->lines = std::move(starts);
    out->lines.resize(out->rows.size(), 0);
    return true;
}

} // namespace zelko

#include "sheets/CsvFile.h"

#include "sheets/Spreadsheet.h"

#include <QFile>
#include <cstring>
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
    CellRows records;
    bool inRecord = false; // a field of the record being read has come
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

// Whether text is all ASCII: eight bytes looked at a time.
bool isAscii(const char* text, std::size_t size) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        high |= word;
    }
    for (; i < size; ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ULL) == 0;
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

// The file a line at a time through one buffer that is reused: a line is
// its bytes with its end ("\n", "\r" or "\r\n"; the last line perhaps
// without one). Nothing of the file's size is held; a line longer than the
// buffer grows it, up to the largest file read.
class LineReader {
public:
    explicit LineReader(QFile& file) : m_file(file) { m_buffer.resize(kCsvPiece); }
    bool Next(QByteArrayView* line, bool* ended) {
        for (qsizetype from = m_begin;;) {
            const char* p = m_buffer.constData();
            const qsizetype i = lineEnd(p, from, m_end);
            // A "\r" last in the buffer may be the start of a "\r\n".
            if (i < m_end && (p[i] == '\n' || i + 1 < m_end || m_eof)) {
                qsizetype next = i + 1;
                if (p[i] == '\r' && next < m_end && p[next] == '\n') ++next;
                *line = QByteArrayView(p + m_begin, next - m_begin);
                *ended = true;
                m_begin = next;
                return true;
            }
            if (m_eof) {
                if (m_begin == m_end) return false;
                *line = QByteArrayView(p + m_begin, m_end - m_begin);
                *ended = false;
                m_begin = m_end;
                return true;
            }
            from = i - m_begin;
            fill();
        }
    }
    const QString& Error() const { return m_error; }

private:
    // The first "\n" or "\r" in [from, end), or end: looked for a few
    // kilobytes at a time, so a file of one kind of line end is not
    // searched to its end for the other.
    static qsizetype lineEnd(const char* p, qsizetype from, qsizetype end) {
        for (qsizetype at = from; at < end;) {
            const qsizetype stop = std::min<qsizetype>(end, at + 4096);
            const void* lf = std::memchr(p + at, '\n', std::size_t(stop - at));
            const qsizetype lfAt = lf ? static_cast<const char*>(lf) - p : stop;
            const void* cr = std::memchr(p + at, '\r', std::size_t(lfAt - at));
            if (cr) return static_cast<const char*>(cr) - p;
            if (lf) return lfAt;
            at = stop;
        }
        return end;
    }
    void fill() {
        const qsizetype unread = m_end - m_begin;
        if (m_begin > 0) std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, std::size_t(unread));
        m_begin = 0;
        m_end = unread;
        if (m_end == m_buffer.size()) {
            if (m_buffer.size() >= kMaxFileBytes) {
                m_error = u"A line of the file is longer than a price list this program imports ("_s +
                          sheets::Counted(kMaxFileBytes >> 20) + u" MB)."_s;
                m_eof = true;
                return;
            }
            m_buffer.resize(m_buffer.size() * 2);
        }
        const qint64 n = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n < 0) m_error = m_file.errorString();
        if (n <= 0) m_eof = true;
        else m_end += qsizetype(n);
    }
    QFile& m_file;
    QByteArray m_buffer;
    qsizetype m_begin = 0, m_end = 0;
    bool m_eof = false;
    QString m_error;
};

// Whether the file from its current place on is UTF-8, read a piece at a
// time, each piece ending where a character starts.
bool isUtf8(QFile& f, QString* error) {
    QByteArray piece(256 << 10, Qt::Uninitialized);
    qsizetype carried = 0;
    for (qint64 pieces = 0;; ++pieces) {
        if (pieces % 64 == 0) sheets::CheckCancelled();
        const qint64 n = f.read(piece.data() + carried, piece.size() - carried);
        if (n < 0) {
            *error = f.errorString();
            return false;
        }
        qsizetype end = carried + qsizetype(n);
        if (n == 0) return QByteArrayView(piece.constData(), end).isValidUtf8();
        qsizetype cut = end;
        for (int back = 0; back < 3 && cut > 0 && (piece[cut - 1] & 0xC0) == 0x80; ++back) --cut;
        if (cut > 0 && static_cast<unsigned char>(piece[cut - 1]) >= 0xC0) --cut; // a character's first byte
        if (!QByteArrayView(piece.constData(), cut).isValidUtf8()) return false;
        carried = end - cut;
        std::memmove(piece.data(), piece.constData() + cut, std::size_t(carried));
    }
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
    // A file that is not UTF-8 is read as Windows-1252, as spreadsheets on
    // Windows write it ("Café" is not turned into "Caf\uFFFD").
    const bool bom = f.peek(3) == "\xEF\xBB\xBF";
    QString readError;
    const bool windows1252 = !bom && !isUtf8(f, &readError);
    if (!readError.isEmpty()) {
        *error = readError;
        return false;
    }
    if (!f.seek(bom ? 3 : 0)) {
        *error = f.errorString();
        return false;
    }
    LineReader lines(f);
    QByteArray converted; // a line of a Windows-1252 file, as UTF-8
    auto next = [&](QByteArrayView* line, bool* ended) {
        if (!lines.Next(line, ended)) return false;
        if (windows1252) *line = converted = windows1252ToUtf8(line->toByteArray());
        return true;
    };
    // The header line, as it stands: on as many lines as its quotes span.
    QByteArray header;
    int headerLines = 0;
    QByteArrayView line;
    bool ended = false;
    for (bool quoted = false; (headerLines == 0 || quoted) && next(&line, &ended);) {
        ++headerLines;
        header += line;
        for (const char ch : line) quoted ^= ch == '"';
        if (header.size() > (16 << 20)) {
            *error = u"The first line of the file opens a quote that is never closed."_s;
            return false;
        }
    }
    while (header.endsWith('\n') || header.endsWith('\r')) header.chop(1);
    *out = CsvFile();
    const char separator = separatorOf(header);
    out->columns = rawHeader(header, separator);
    // The records after it, read by libcsv; each record's line counted.
    Collector c;
    // Room for the cells made once (memory is taken only as it is written):
    // never more text, cells or records than the file has bytes.
    c.records.ReserveBytes(std::min<qint64>(f.size(), 64 << 20));
    c.records.ReserveCells(std::min(f.size() + 1, sheets::kMaxCells + 1),
                           std::min(f.size() + 1, sheets::kMaxRows + 1));
    csv_parser parser;
    if (csv_init(&parser, CSV_APPEND_NULL) != 0) {
        *error = u"the CSV reader cannot start"_s;
        return false;
    }
    csv_set_delim(&parser, static_cast<unsigned char>(separator));
    auto field = [](void* data, size_t size, void* self) {
        auto* col = static_cast<Collector*>(self);
        if (!col->refusal.isEmpty()) return;
        const auto* cell = static_cast<const char*>(data);
        // Its characters as a sheet counts them (UTF-16 units): a byte that
        // starts a character is one, a four-byte character two.
        qint64 chars = qint64(size);
        if (!isAscii(cell, size)) {
            chars = 0;
            for (std::size_t i = 0; i < size; ++i) {
                const auto b = static_cast<unsigned char>(cell[i]);
                chars += (b & 0xC0) != 0x80;
                chars += b >= 0xF0;
            }
        }
        if (chars > sheets::kMaxCellChars)
            col->refusal = u"A cell of the record on line "_s + sheets::Counted(col->line) + u" holds "_s +
                           sheets::Counted(chars) + u" characters, more than a cell of a sheet can hold ("_s +
                           sheets::Counted(sheets::kMaxCellChars) + u")."_s;
        else if (++col->cells > sheets::kMaxCells || (col->chars += chars) > sheets::kMaxChars)
            col->refusal = u"By line "_s + sheets::Counted(col->line) + u" the file holds more than "_s +
                           (col->cells > sheets::kMaxCells ? sheets::Counted(sheets::kMaxCells) + u" cells"_s
                                                           : sheets::Counted(sheets::kMaxChars) + u" characters"_s) +
                           u", more than a price list this program imports."_s;
        else {
            if (!col->inRecord) col->records.AddRow();
            col->inRecord = true;
            col->records.AddCellUtf8(cell, qsizetype(size));
        }
    };
    auto record = [](int, void* self) {
        auto* col = static_cast<Collector*>(self);
        if (!col->refusal.isEmpty()) return;
        if (!col->inRecord) col->records.AddRow();
        col->inRecord = false;
        // The header is the sheet's first row.
        if (qint64(col->records.size()) + 1 > sheets::kMaxRows)
            col->refusal = u"Line "_s + sheets::Counted(col->line) + u" holds a record past the last row a sheet can "
                           u"have ("_s + sheets::Counted(sheets::kMaxRows) + u")."_s;
    };
    // Fed a line at a time, so that each record's first line is known:
    // records end only at a line's end, so one starts on a line the parser
    // begins between records (blank lines and leading blanks keep it there)
    // and leaves within a record or with one more record read.
    std::vector<int> starts;
    int number = headerLines + 1;
    for (qsizetype read = 0; c.refusal.isEmpty() && next(&line, &ended); ++read) {
        if (read % 4096 == 0) sheets::CheckCancelled();
        const bool between = parser.pstate == 0;
        const std::size_t before = c.records.size();
        c.line = number;
        if (csv_parse(&parser, line.data(), std::size_t(line.size()), field, record, &c) != std::size_t(line.size()))
            break;
        if (between && (parser.pstate != 0 || c.records.size() > before)) starts.push_back(number);
        if (ended) ++number;
    }
    if (!lines.Error().isEmpty()) {
        *error = lines.Error();
        csv_free(&parser);
        return false;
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

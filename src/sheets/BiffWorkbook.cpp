// An .xls file is a compound file (a little file system of sectors chained
// by an allocation table) whose "Workbook" stream holds the BIFF records:
// the workbook's own first, then each sheet's from the place its BOUNDSHEET
// record gives. Everything here is read as hostile: every offset, chain and
// length is checked against the file before it is followed.
#include "sheets/BiffWorkbook.h"

#include "sheets/Spreadsheet.h"

#include <QFile>
#include <QtEndian>
#include <vector>

using namespace Qt::StringLiterals;

namespace zelko::sheets {

namespace {

// Every structural failure ends here: the message is wrapped in a fixed lead and advice and thrown
// as SheetError.
[[noreturn]] void damaged(const QString& what) {
    throw SheetError(u"The workbook cannot be read: "_s + what +
                     u" The file may be damaged; save it again from its program."_s);
}

// Multi-byte fields in both the compound file and the BIFF records are little-endian.
quint16 u16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}

// chain stops only at kEndOfChain. Any other value beyond the sector count, kFreeSector included,
// fails its range check.
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFreeSector = 0xFFFFFFFF;

// The streams of a compound file.
class CompoundFile {
public:
    CompoundFile(const uchar* data, qint64 size) : m_data(data), m_size(size) {
        static constexpr uchar kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        // The 512-byte minimum covers the header, whose fields below are read at fixed offsets.
        if (size < 512 || memcmp(data, kSignature, 8) != 0)
            throw SheetError(u"The file is no Excel 97-2003 workbook (it is damaged or of another kind)."_s);
        // A shift of 9 gives 512-byte sectors and 12 gives 4096. The next field must be 6,
        // matching the 64-byte mini units that chain uses.
        const quint16 shift = u16(data + 0x1E);
        if ((shift != 9 && shift != 12) || u16(data + 0x20) != 6)
            damaged(u"its sector size is not one Excel writes."_s);
        m_sectorSize = 1 << shift;
        // Sectors after the first sector-sized block are counted, rounded up so a trailing partial
        // sector counts: a 2660-byte file with 512-byte sectors has (2660 - 512 + 511) / 512 = 5.
        m_sectors = (size - m_sectorSize + m_sectorSize - 1) / m_sectorSize;
        if (m_sectors < 1) damaged(u"it has no sectors."_s);
        // The allocation table must be read before any chain is followed, the directory's
        // included.
        readAllocationTable();
        // The directory is read with the whole sector span as its size limit, so it simply ends
        // where its chain ends; chain's final length check exempts exactly this limit.
        m_directory = chain(u32(data + 0x30), qint64(m_sectors) * m_sectorSize, m_fat, false);
        // The cutoff and the mini table start are kept for Stream and miniStream; nothing is read
        // from them yet.
        m_miniCutoff = u32(data + 0x38);
        m_miniFatStart = u32(data + 0x3C);
    }

    // The stream of one of `names` (any case); empty when there is none.
    QByteArray Stream(const QStringList& names) {
        // Directory entries are 128 bytes each, and a trailing fragment shorter than that is
        // ignored. The first entry whose name matches wins.
        for (qsizetype at = 0; at + 128 <= m_directory.size(); at += 128) {
            const auto* entry = reinterpret_cast<const uchar*>(m_directory.constData() + at);
            const quint16 nameBytes = u16(entry + 0x40);
            // Only entries of type 2 are taken. The name length counts bytes including a
            // terminating character, so 2 to 64 bytes give 0 to 31 characters.
            if (entry[0x42] != 2 || nameBytes < 2 || nameBytes > 64) continue;
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(entry),
                                                    nameBytes / 2 - 1);
            if (!names.contains(name, Qt::CaseInsensitive)) continue;
            const quint32 size = u32(entry + 0x78);
            if (size > m_size) damaged(u"its workbook stream is longer than the file."_s);
            // Streams at or above the cutoff use the file's own sectors, and smaller ones live in
            // the mini stream: with the default 4096, a 3000-byte stream goes to miniStream.
            if (size >= m_miniCutoff) return chain(u32(entry + 0x74), size, m_fat, false);
            return miniStream(u32(entry + 0x74), size);
        }
        return {};
    }

private:
    const uchar* sector(quint32 n) const {
        // Sector n starts one sector-size block in, after the header block: with 512-byte sectors,
        // sector 0 is at byte 512 and sector 3 at 2048.
        return m_data + (qint64(n) + 1) * m_sectorSize;
    }
    qint64 sectorBytes(quint32 n) const {
        // Gives the bytes of sector n that lie inside the file. This is less than a full sector
        // for a trailing partial one, and zero or negative past the end, which callers compare
        // against.
        return std::min<qint64>(m_sectorSize, m_size - (qint64(n) + 1) * m_sectorSize);
    }

    void readAllocationTable() {
        const quint32 fatSectors = u32(m_data + 0x2C);
        if (fatSectors > quint32(m_sectors)) damaged(u"its allocation table is longer than the file."_s);
        std::vector<quint32> where;
        // The header lists up to 109 table sectors itself. Longer tables continue in a chain of
        // extra sectors, whose start is read next.
        for (int i = 0; i < 109 && where.size() < fatSectors; ++i)
            where.push_back(u32(m_data + 0x4C + 4 * i));
        quint32 next = u32(m_data + 0x44);
        for (qint64 steps = 0; where.size() < fatSectors; ++steps) {
            // steps bounds the walk by the sector count, so a looping chain fails instead of
            // running forever.
            if (next >= quint32(m_sectors) || steps > m_sectors)
                damaged(u"its allocation table's chain is broken."_s);
            const uchar* s = sector(next);
            // Each extra sector holds sectorSize/4 - 1 entries, and its last four bytes give the
            // next extra sector: that is 127 entries with 512-byte sectors.
            const int perSector = m_sectorSize / 4 - 1;
            for (int i = 0; i < perSector && where.size() < fatSectors; ++i)
                where.push_back(u32(s + 4 * i));
            next = u32(s + 4 * perSector);
        }
        m_fat.reserve(qsizetype(fatSectors) * (m_sectorSize / 4));
        for (quint32 n : where) {
            // A table sector must lie whole within the file, since all sectorSize/4 of its entries
            // are read.
            if (n >= quint32(m_sectors) || sectorBytes(n) < m_sectorSize)
                damaged(u"its allocation table points outside the file."_s);
            for (int i = 0; i < m_sectorSize / 4; ++i)
                m_fat.push_back(u32(sector(n) + 4 * i));
        }
    }

    // The bytes of a chain of sectors (of the file, or of the mini stream
    // when `mini`), up to `size`.
    QByteArray chain(quint32 start, qint64 size, const std::vector<quint32>& table, bool mini) const {
        // Mini chains step in 64-byte units through m_ministream, and file chains step in sectors
        // through the mapping. units bounds both the index and the number of steps.
        const int unit = mini ? 64 : m_sectorSize;
        const qint64 units = mini ? m_ministream.size() / 64 : m_sectors;
        QByteArray bytes;
        // The reservation is capped by the most the chain could hold, so a huge declared size
        // cannot reserve beyond that.
        bytes.reserve(qsizetype(std::min<qint64>(size, units * unit)));
        quint32 at = start;
        // The loop ends at the wanted size or at the end-of-chain marker. Taking more steps than
        // there are units means the chain has a cycle.
        for (qint64 steps = 0; bytes.size() < size && at != kEndOfChain; ++steps) {
            if (at >= table.size() || at >= units || steps > units)
                damaged(u"a chain of its sectors is broken."_s);
            // The last unit is cut to what remains: a 1000-byte stream over 512-byte sectors takes
            // 512 bytes, then 488.
            const qint64 take = std::min<qint64>(unit, size - bytes.size());
            if (mini) {
                bytes.append(m_ministream.constData() + qint64(at) * 64, qsizetype(take));
            } else {
                if (sectorBytes(at) < take) damaged(u"a stream runs past the end of the file."_s);
                bytes.append(reinterpret_cast<const char*>(sector(at)), qsizetype(take));
            }
            at = table[at];
        }
        // A chain that ends early counts as damage, except for the directory, which is read with
        // the full sector span as its size.
        if (bytes.size() < size && size != qint64(m_sectors) * m_sectorSize)
            damaged(u"a stream is shorter than its entry says."_s);
        return bytes;
    }

    QByteArray miniStream(quint32 start, quint32 size) {
        // The mini stream and its table are loaded for the first small stream asked for and kept
        // for later ones.
        if (m_miniFat.empty()) {
            // The first directory entry is the root; its start and size give the container of the
            // mini stream.
            if (m_directory.size() < 128) damaged(u"it has no root entry."_s);
            const auto* root = reinterpret_cast<const uchar*>(m_directory.constData());
            const quint32 rootSize = u32(root + 0x78);
            if (rootSize > m_size) damaged(u"its small streams are longer than the file."_s);
            m_ministream = chain(u32(root + 0x74), rootSize, m_fat, false);
            // The mini table's sector count from the header, times the sector size, bounds its
            // chain.
            const QByteArray table =
                chain(m_miniFatStart, qint64(u32(m_data + 0x40)) * m_sectorSize, m_fat, false);
            for (qsizetype i = 0; i + 4 <= table.size(); i += 4)
                m_miniFat.push_back(u32(reinterpret_cast<const uchar*>(table.constData()) + i));
        }
        // With mini set, chain indexes m_ministream in 64-byte units, using m_miniFat as the
        // table.
        return chain(start, size, m_miniFat, true);
    }

    // m_data points into the caller's mapping and is valid only while that lasts. Everything
    // returned is appended into new byte arrays.
    const uchar* m_data;
    qint64 m_size;
    int m_sectorSize = 512;
    qint64 m_sectors = 0;
    std::vector<quint32> m_fat, m_miniFat;
    QByteArray m_directory, m_ministream;
    // These defaults stand until the constructor reads the header.
    quint32 m_miniCutoff = 4096, m_miniFatStart = kEndOfChain;
};

// These are the record types this reader acts on; records of any other type are passed over.
constexpr quint16 kBof = 0x0809, kEof = 0x000A, kBoundSheet = 0x0085, kFormula = 0x0006,
                  kString = 0x0207, kContinue = 0x003C, kSst = 0x00FC, kXf = 0x00E0, kFormat = 0x041E,
                  kDate1904 = 0x0022, kNumber = 0x0203, kRk = 0x027E, kMulRk = 0x00BD, kLabelSst = 0x00FD,
                  kLabel = 0x0204, kBoolErr = 0x0205;

// The BIFF records of a stream, one at a time.
class Records {
public:
    // m_stream is held by reference and data points into it, so the stream must outlive the
    // Records.
    Records(const QByteArray& stream, qint64 from) : m_stream(stream), m_at(from) {}
    bool Next() {
        CheckCancelled();
        // Fewer than four bytes left is treated as the end of the stream, not as damage.
        if (m_at + 4 > m_stream.size()) return false;
        const auto* p = reinterpret_cast<const uchar*>(m_stream.constData()) + m_at;
        type = u16(p);
        length = u16(p + 2);
        // Each record is a 2-byte type and a 2-byte length, followed by that many bytes; a length
        // that runs past the stream is damage.
        if (m_at + 4 + length > m_stream.size()) damaged(u"a record runs past the end of its stream."_s);
        data = p + 4;
        m_at += 4 + length;
        return true;
    }
    // The type of the record after this one (0 at the end).
    quint16 NextType() const {
        // Peeks without moving, so a caller can decide whether to take the next record.
        return m_at + 4 <= m_stream.size() ? u16(reinterpret_cast<const uchar*>(m_stream.constData()) + m_at) : 0;
    }
    quint16 type = 0, length = 0;
    const uchar* data = nullptr;

private:
    const QByteArray& m_stream;
    qint64 m_at;
};

// A record's bytes with the CONTINUE records after it, read across their
// boundaries. A text's characters that run on into the next record begin
// there with a byte saying whether they are one byte or two; some writers
// (Gnumeric) leave that byte out when a text's last characters fill the
// record exactly as they were, which shows in the record's length.
class Continued {
public:
    explicit Continued(Records& r) {
        // Gathering the CONTINUE records moves r past them, so the caller's loop resumes with the
        // record after the last one.
        m_parts.push_back({r.data, r.length});
        while (r.NextType() == kContinue) {
            r.Next();
            m_parts.push_back({r.data, r.length});
        }
    }
    // Exhausted parts are stepped over, so an empty CONTINUE record, or a part read to its end,
    // does not stop the reading.
    bool AtEnd() {
        while (m_part < m_parts.size() && m_at == m_parts[m_part].second) next();
        return m_part >= m_parts.size();
    }
    quint32 Number(int bytes) {
        quint32 n = 0;
        // Bytes are joined little-endian across part boundaries, since each one comes through
        // byte(): Number(2) over 0x34 then 0x12 gives 0x1234.
        for (int i = 0; i < bytes; ++i) n |= quint32(byte()) << (8 * i);
        return n;
    }
    void Skip(qint64 bytes) {
        while (bytes > 0) {
            if (AtEnd()) damaged(u"a text runs past its records."_s);
            // Skipping moves through as many parts as needed, one part at a time.
            const qint64 step = std::min<qint64>(bytes, m_parts[m_part].second - m_at);
            m_at += int(step);
            bytes -= step;
        }
    }
    QString Chars(qint64 count, bool wide) {
        QString text;
        text.reserve(qsizetype(count));
        while (text.size() < count) {
            // At a part's end the characters go on in the next part, which normally starts with a
            // flag byte whose bit 0 gives the new width.
            if (m_at == m_parts[m_part].second) {
                next();
                if (m_part >= m_parts.size()) damaged(u"a text runs past its records."_s);
                const qint64 left = count - text.size();
                // No flag byte is read when the part's length equals exactly the remaining
                // characters in the current width: with 5 wide characters left, a 10-byte part is
                // all characters.
                if (m_parts[m_part].second != left * (wide ? 2 : 1)) wide = m_parts[m_part].first[m_at++] & 1;
                continue;
            }
            const int unit = wide ? 2 : 1;
            // take counts whole characters only, so a 2-byte character is never split; a single
            // leftover byte with take 0 is damage.
            const qint64 take = std::min<qint64>(count - text.size(), (m_parts[m_part].second - m_at) / unit);
            if (take == 0) damaged(u"a text's character is split between records."_s);
            const uchar* p = m_parts[m_part].first + m_at;
            text += wide ? QString::fromUtf16(reinterpret_cast<const char16_t*>(p), qsizetype(take))
                         : QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(take));
            m_at += int(take * unit);
        }
        return text;
    }

private:
    uchar byte() {
        // byte() crosses into the next part through AtEnd.
        if (AtEnd()) damaged(u"a record is cut short."_s);
        return m_parts[m_part].first[m_at++];
    }
    void next() {
        ++m_part;
        m_at = 0;
    }
    // Each part is a pointer into the stream with its length; m_part and m_at mark the reading
    // position.
    std::vector<std::pair<const uchar*, int>> m_parts;
    std::size_t m_part = 0;
    int m_at = 0;
};

// A text as Excel 97 and later write it: its length, a byte of flags (two
// bytes a character; formatting runs; phonetic data), the characters, then
// the runs and phonetic data, which are skipped.
QString unicodeText(Continued& in, bool lengthInBytes16 = true) {
    const qint64 count = in.Number(lengthInBytes16 ? 2 : 1);
    if (count == 0 && in.AtEnd()) return {}; // an empty text may come without its flags
    const uchar flags = uchar(in.Number(1));
    // The run count (4 bytes per run) and the phonetic size come before the characters, but their
    // data is skipped after them, in the order it is stored.
    const qint64 runs = flags & 0x08 ? in.Number(2) : 0;
    const qint64 phonetic = flags & 0x04 ? in.Number(4) : 0;
    // Bit 0 of the flags chooses two bytes per character.
    QString text = in.Chars(count, flags & 1);
    in.Skip(runs * 4 + phonetic);
    return text;
}

// A byte text of an older workbook (Excel 95), its letters beyond ASCII as
// Latin-1 (only a name or format is read so).
QString byteText(const uchar* p, qint64 count, const uchar* end) {
    // count is clipped to the bytes left before end, so a length byte that reaches past the record
    // gives a shorter text instead of an over-read.
    return QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(std::min<qint64>(count, end - p)));
}

double rkNumber(quint32 rk) {
    double value;
    // Bit 1 marks a signed 30-bit integer in the upper bits, recovered by an arithmetic shift.
    // Otherwise the upper 30 bits are the top of a double whose low 34 bits are zero. Bit 0
    // divides by 100: 0x192 gives 100 and 0x193 gives 1.
    if (rk & 2) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        memcpy(&value, &bits, sizeof value);
    }
    return rk & 1 ? value / 100 : value;
}

QString errorText(uchar code) {
    // Error codes not named here show as #ERROR!.
    switch (code) {
    case 0x00: return u"#NULL!"_s;
    case 0x07: return u"#DIV/0!"_s;
    case 0x0F: return u"#VALUE!"_s;
    case 0x17: return u"#REF!"_s;
    case 0x1D: return u"#NAME?"_s;
    case 0x24: return u"#NUM!"_s;
    case 0x2A: return u"#N/A"_s;
    default: return u"#ERROR!"_s;
    }
}

QString cellName(quint32 row, qint64 column) {
    // row is zero-based and is shown one-based.
    return ColumnLetters(column) + QString::number(row + 1);
}

// The built-in number formats that show dates or times.
bool isDateFormatId(int id) {
    // Ids outside these ranges count as non-date. The workbook's own FORMAT records take
    // precedence over this list for any id.
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

} // namespace

BiffWorkbook::BiffWorkbook(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw SheetError(u"The file cannot be opened: "_s + file.errorString());
    // The file is mapped rather than read; an empty file maps to nothing and is refused.
    const uchar* data = file.size() > 0 ? file.map(0, file.size()) : nullptr;
    if (!data) throw SheetError(u"The file is no Excel 97-2003 workbook (it is empty or cannot be read)."_s);
    // m_stream is built by appending into a new QByteArray, so it stays valid after the mapping
    // ends with file at the end of this constructor.
    CompoundFile compound(data, file.size());
    // Either stream name is accepted, in any case.
    m_stream = compound.Stream({u"Workbook"_s, u"Book"_s});
    if (m_stream.isEmpty()) throw SheetError(u"The file holds no Excel workbook (no workbook stream)."_s);
    readGlobals();
}

void BiffWorkbook::readGlobals() {
    // The global records run from the stream's start to the first EOF; sheet records come later,
    // at their BOUNDSHEET offsets.
    Records r(m_stream, 0);
    if (!r.Next() || r.type != kBof || r.length < 4)
        damaged(u"its workbook stream does not begin as a workbook does."_s);
    // A BOF version of 0x0600 marks BIFF8, and anything else is read in the older layout.
    m_biff8 = u16(r.data) == 0x0600;
    QHash<int, bool> formats; // the workbook's own number formats: whether each shows a date
    qint64 chars = 0;
    while (r.Next() && r.type != kEof) {
        if (r.type == kDate1904 && r.length >= 2) {
            // A value of 1 moves the epoch; otherwise the default already in m_epoch stands.
            if (u16(r.data) == 1) m_epoch = QDate(1904, 1, 1);
        } else if (r.type == kFormat && r.length >= 4) {
            Continued in(r);
            // The format id comes first, and the format text follows in the layout of the
            // workbook's version.
            const int id = int(in.Number(2));
            formats.insert(id, IsDateFormat(m_biff8 ? unicodeText(in)
                                                    : byteText(r.data + 3, r.data[2], r.data + r.length)));
        } else if (r.type == kXf && r.length >= 4) {
            // XF records come in style order, so the nth one pushed is style n. Its format id is
            // looked up among the workbook's own formats first, then the built-ins, so only a
            // FORMAT read before the XF counts.
            const int id = u16(r.data + 2);
            m_dateStyles.push_back(formats.contains(id) ? formats.value(id) : isDateFormatId(id));
        } else if (r.type == kBoundSheet && r.length >= 8) {
            // Byte 5 is the sheet kind, and only 0 is kept as a worksheet.
            if (r.data[5] != 0) continue; // a chart, a macro sheet: no worksheet
            Continued in(r);
            in.Skip(6);
            // u32(r.data) is the stream offset of the sheet's own BOF.
            const QString name = m_biff8 ? unicodeText(in, false) : byteText(r.data + 7, r.data[6], r.data + r.length);
            m_sheets.push_back({name, u32(r.data)});
        } else if (r.type == kSst && m_biff8 && r.length >= 8) {
            Continued in(r);
            // The first 8 bytes are the text counts, which are not relied on; texts are read until
            // the records run out.
            in.Skip(8);
            while (!in.AtEnd()) {
                QString text = unicodeText(in);
                chars += text.size();
                // Both limits are checked after each text, and the message names whichever one was
                // passed.
                if (m_texts.size() >= kMaxCells || chars > kMaxChars)
                    throw SheetError(u"The workbook's table of texts holds more than "_s +
                                     (chars > kMaxChars ? Counted(kMaxChars) + u" characters"_s
                                                        : Counted(kMaxCells) + u" texts"_s) +
                                     u", more than a price list this program imports."_s);
                m_texts.append(std::move(text));
            }
        }
    }
}

QStringList BiffWorkbook::Sheets() const {
    QStringList names;
    for (const Sheet& sheet : m_sheets) names.append(sheet.name);
    return names;
}

QString BiffWorkbook::cellNumber(double value, quint16 style) const {
    // A style index beyond the XFs read shows as a plain number.
    return style < m_dateStyles.size() && m_dateStyles[style] ? DateText(value, m_epoch) : NumberText(value);
}

void BiffWorkbook::Read(const QString& name, TableBuilder& table) const {
    qint64 at = -1;
    // If two sheets share a name, the last one wins.
    for (const Sheet& sheet : m_sheets)
        if (sheet.name == name) at = sheet.at;
    // For an older workbook, a name that is not found makes every listed sheet be read into the
    // same table.
    if (at < 0 && !m_biff8) {
        // An older workbook's sheet FreeXL names otherwise: every sheet's
        // formulas are looked for.
        for (const Sheet& sheet : m_sheets) Read(sheet.name, table);
        return;
    }
    if (at < 0) throw SheetError(u"The workbook has no sheet \""_s + name + u"\"."_s);
    // Only the offset is checked here; a place with no BOF is caught on the next line.
    if (at >= m_stream.size()) damaged(u"the sheet \""_s + name + u"\" is not where the workbook says."_s);
    Records r(m_stream, at);
    if (!r.Next() || r.type != kBof) damaged(u"the sheet \""_s + name + u"\" does not begin as a sheet does."_s);

    qint64 lastRow = 0;
    // Rows reach the table one-based, and columns are passed as they are.
    auto cell = [&](quint32 row, qint64 column, const QString& text) {
        // Every writer gives a sheet's cells row after row; a file that
        // goes back cannot be laid out as it comes.
        if (row < lastRow)
            damaged(u"the cell "_s + cellName(row, column) + u" comes after row "_s + Counted(lastRow + 1) +
                    u'.');
        lastRow = row;
        table.Cell(qint64(row) + 1, column, text);
    };
    QStringList olderFormulas; // an Excel 95 sheet's formula cells, whose results are not read
    int depth = 1; // a chart inside the sheet has records of its own between its BOF and EOF
    // depth counts nested BOF/EOF pairs. The loop ends at the sheet's own EOF or at the end of the
    // stream.
    while (depth > 0 && r.Next()) {
        if (r.type == kBof) ++depth;
        else if (r.type == kEof) --depth;
        // Only records at the sheet's own level that carry the row, column and style prefix are
        // read as cells.
        if (depth != 1 || r.length < 6) continue;
        const quint32 row = u16(r.data);
        const quint16 column = u16(r.data + 2);
        const quint16 style = u16(r.data + 4);
        if (r.type == kFormula) {
            if (r.length < 20) damaged(u"a formula record is cut short."_s);
            if (!m_biff8) {
                // Older formulas are only collected here and reported together after the whole
                // sheet is read.
                olderFormulas.append(cellName(row, column));
                continue;
            }
            const uchar* result = r.data + 6;
            // The 8-byte result is a double unless its last two bytes are 0xFFFF. Then byte 0
            // tells text (0), boolean (1) or error (2), with the value in byte 2; other kinds give
            // no cell.
            if (u16(result + 6) != 0xFFFF) {
                cell(row, column, cellNumber(qFromLittleEndian<double>(result), style));
            } else if (result[0] == 0) {
                // A text result: its characters are in the STRING record that
                // follows (after a shared formula's, array's or table's own).
                while (r.NextType() == 0x04BC || r.NextType() == 0x0221 || r.NextType() == 0x0236) r.Next();
                // Records of the three types named above are passed over first, and the record
                // after them must be STRING.
                if (!r.Next() || r.type != kString) damaged(u"a formula's text result is missing."_s);
                Continued in(r);
                QString text = unicodeText(in);
                CheckCellSize(text.size(), qint64(row) + 1, column);
                cell(row, column, text);
            } else if (result[0] == 1) {
                cell(row, column, result[2] ? u"TRUE"_s : u"FALSE"_s);
            } else if (result[0] == 2) {
                cell(row, column, errorText(result[2]));
            }
        } else if (!m_biff8) {
            continue; // FreeXL reads an older workbook's other cells
        } else if (r.type == kNumber && r.length >= 14) {
            cell(row, column, cellNumber(qFromLittleEndian<double>(r.data + 6), style));
        } else if (r.type == kRk && r.length >= 10) {
            cell(row, column, cellNumber(rkNumber(u32(r.data + 6)), style));
        } else if (r.type == kMulRk) {
            // Each entry is 6 bytes, a style then an RK value, starting at offset 4, and the last
            // two bytes hold the last column: an 18-byte record gives two cells, at column and
            // column + 1.
            for (qint64 i = 0; 4 + 6 * i + 6 <= r.length - 2; ++i)
                cell(row, column + i, cellNumber(rkNumber(u32(r.data + 6 + 6 * i)), u16(r.data + 4 + 6 * i)));
        } else if (r.type == kLabelSst && r.length >= 10) {
            const quint32 index = u32(r.data + 6);
            // An index past the shared texts that were read is damage.
            if (index >= quint32(m_texts.size()))
                damaged(u"the cell "_s + cellName(row, column) + u" names a text the workbook does not have."_s);
            cell(row, column, m_texts.at(index));
        } else if (r.type == kLabel && r.length >= 8) {
            Continued in(r);
            in.Skip(6);
            QString text = unicodeText(in);
            CheckCellSize(text.size(), qint64(row) + 1, column);
            cell(row, column, text);
        } else if (r.type == kBoolErr && r.length >= 8) {
            // If byte 7 is set, byte 6 is an error code; otherwise byte 6 is the boolean.
            cell(row, column, r.data[7] ? errorText(r.data[6]) : r.data[6] ? u"TRUE"_s : u"FALSE"_s);
        }
    }
    // Only the first ten cell names are listed: with 13 older formulas the message names ten and
    // adds "3 more".
    if (!olderFormulas.isEmpty())
        throw SheetError(u"The cells "_s + QStringList(olderFormulas.mid(0, 10)).join(u", "_s) +
                         (olderFormulas.size() > 10 ? u" and "_s + Counted(olderFormulas.size() - 10) + u" more"_s
                                                    : QString()) +
                         u" hold formulas, whose results this program does not read from an Excel 95 "
                         u"workbook. Save the file as an Excel 97-2003 or newer workbook, or as .xlsx, .ods "
                         u"or .csv."_s);
}

} // namespace zelko::sheets

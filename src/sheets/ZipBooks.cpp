// Excel workbooks (.xlsx) and OpenDocument spreadsheets (.ods): zip
// archives of XML parts, read by libzip and streamed through Qt's XML
// reader a piece at a time, so a large sheet is never held as text.
#include "sheets/Spreadsheet.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <QXmlStreamReader>
#include <zip.h>

using namespace Qt::StringLiterals;

namespace zelko::sheets {

namespace {

// The archive, closed with the reader.
class Zip {
public:
    explicit Zip(const QString& path) {
        int error = 0;
        m_zip = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
        if (!m_zip) throw SheetError(u"The file is no zip archive of a workbook."_s);
    }
    ~Zip() {
        if (m_zip) zip_discard(m_zip);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    zip_t* get() const { return m_zip; }
    bool Has(const QString& entry) const {
        return zip_name_locate(m_zip, entry.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
    }

private:
    zip_t* m_zip = nullptr;
};

// A part may inflate to this many bytes at the most, and beyond the first
// 100 MB to no more than 100 times what it takes in the archive: a real
// sheet's XML packs far less tightly, a file made to exhaust the program
// far more.
constexpr qint64 kMaxPartBytes = qint64(2) << 30;
constexpr qint64 kRatioAfterBytes = 100 << 20;
constexpr qint64 kMaxRatio = 100;

// One XML part of the archive, fed to the reader as it is decompressed.
class ZipXml {
public:
    ZipXml(const Zip& zip, const QString& entry) : m_entry(entry) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(zip.get(), entry.toUtf8().constData(), ZIP_FL_NOCASE, &stat) == 0 &&
            (stat.valid & ZIP_STAT_COMP_SIZE))
            m_packed = qint64(stat.comp_size);
        m_file = zip_fopen(zip.get(), entry.toUtf8().constData(), ZIP_FL_NOCASE);
        if (!m_file) throw SheetError(u"The workbook has no part "_s + entry + u'.');
    }
    ~ZipXml() { zip_fclose(m_file); }
    ZipXml(const ZipXml&) = delete;
    ZipXml& operator=(const ZipXml&) = delete;

    // The next token; false at the end of the part.
    bool Next() {
        CheckCancelled();
        for (;;) {
            m_xml.readNext();
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                char buffer[1 << 16];
                const zip_int64_t n = zip_fread(m_file, buffer, sizeof buffer);
                if (n <= 0)
                    throw SheetError(u"The workbook's part "_s + m_entry + u" ends too early."_s);
                m_inflated += n;
                if (m_inflated > kMaxPartBytes ||
                    (m_inflated > kRatioAfterBytes && m_inflated > kMaxRatio * std::max<qint64>(m_packed, 1)))
                    throw SheetError(u"The workbook's part "_s + m_entry + u" unpacks to more than "_s +
                                     (m_inflated > kMaxPartBytes
                                          ? Counted(kMaxPartBytes >> 20) + u" MB"_s
                                          : Counted(kMaxRatio) + u" times its packed size"_s) +
                                     u": it is no spreadsheet this program reads."_s);
                m_xml.addData(QByteArray(buffer, qsizetype(n)));
                continue;
            }
            if (m_xml.hasError())
                throw SheetError(u"The workbook's part "_s + m_entry + u" cannot be read: "_s +
                                 m_xml.errorString());
            return m_xml.tokenType() != QXmlStreamReader::EndDocument;
        }
    }
    bool Starts(QStringView name) const { return m_xml.isStartElement() && m_xml.name() == name; }
    bool Ends(QStringView name) const { return m_xml.isEndElement() && m_xml.name() == name; }
    // An attribute by its local name, whatever its prefix.
    QString Attribute(QStringView name) const {
        for (const QXmlStreamAttribute& a : m_xml.attributes())
            if (a.name() == name) return a.value().toString();
        return {};
    }
    QStringView Text() const { return m_xml.isCharacters() ? m_xml.text() : QStringView(); }
    bool IsStart() const { return m_xml.isStartElement(); }
    bool IsEnd() const { return m_xml.isEndElement(); }
    // Past the end of the current element.
    void Skip() {
        for (int depth = 1; depth > 0 && Next();) {
            if (m_xml.isStartElement()) ++depth;
            if (m_xml.isEndElement()) --depth;
        }
    }

private:
    QString m_entry;
    zip_file_t* m_file = nullptr;
    QXmlStreamReader m_xml;
    qint64 m_packed = 0, m_inflated = 0;
};

// ----------------------------------------------------------------- .xlsx

// "B12" -> column 1; -1 without letters. Letters beyond any sheet's last
// column give a column past it, never an overflow.
qint64 columnOf(QStringView reference) {
    qint64 column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = std::min<qint64>(column * 26 + (reference[i].toUpper().unicode() - u'A' + 1),
                                  kMaxColumns * 26);
    return i == 0 ? -1 : column - 1;
}

// An .xlsx text with its escapes read: "_x000D_" is a carriage return,
// "_x005F_" an underscore.
QString Unescaped(const QString& text) {
    if (!text.contains(u"_x"_s)) return text;
    static const QRegularExpression escape(u"_x([0-9A-Fa-f]{4})_"_s);
    QString out;
    qsizetype from = 0;
    for (QRegularExpressionMatchIterator it = escape.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    return out + QStringView(text).mid(from);
}

// Adds a piece of a cell's text, refused before the cell would outgrow any
// cell of a sheet.
void append(QString& text, QStringView piece, qint64 row, qint64 column) {
    CheckCellSize(text.size() + piece.size(), row, column);
    text += piece;
}

class XlsxBook : public Spreadsheet {
public:
    explicit XlsxBook(const QString& path) : m_zip(path) {
        // The workbook's parts as its relationships name them.
        QHash<QString, QString> targets;
        QString sharedStrings, styles;
        for (ZipXml rels(m_zip, u"xl/_rels/workbook.xml.rels"_s); rels.Next();)
            if (rels.Starts(u"Relationship")) {
                QString target = rels.Attribute(u"Target");
                target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
                targets.insert(rels.Attribute(u"Id"), target);
                if (rels.Attribute(u"Type").endsWith(u"/sharedStrings")) sharedStrings = target;
                if (rels.Attribute(u"Type").endsWith(u"/styles")) styles = target;
            }
        for (ZipXml book(m_zip, u"xl/workbook.xml"_s); book.Next();) {
            if (book.Starts(u"sheet")) {
                m_sheets.append(book.Attribute(u"name"));
                m_parts.append(targets.value(book.Attribute(u"id")));
            }
            if (book.Starts(u"workbookPr")) {
                const QString system = book.Attribute(u"date1904");
                m_epoch = system == u"1" || system == u"true" ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
            }
        }
        if (!sharedStrings.isEmpty() && m_zip.Has(sharedStrings)) readSharedStrings(sharedStrings);
        if (!styles.isEmpty() && m_zip.Has(styles)) readDateStyles(styles);
    }

    QStringList Sheets() override { return m_sheets; }

    SheetTable Read(const QString& sheet, const std::function<void(int)>& rowsRead) override {
        const qsizetype index = m_sheets.indexOf(sheet);
        if (index < 0 || m_parts[index].isEmpty())
            throw SheetError(u"The workbook has no sheet \""_s + sheet + u"\"."_s);
        TableBuilder table(rowsRead);
        ZipXml xml(m_zip, m_parts[index]);
        qint64 row = 0, column = -1;
        while (xml.Next()) {
            if (xml.Starts(u"row")) {
                const QString r = xml.Attribute(u"r");
                bool ok = true;
                row = r.isEmpty() ? row + 1 : r.toLongLong(&ok);
                if (!ok || row < 1)
                    throw SheetError(u"A row of the sheet is numbered \""_s + r.left(40) + u"\", no row number."_s);
                column = -1;
            } else if (xml.Starts(u"c")) {
                const QString reference = xml.Attribute(u"r");
                const qint64 at = columnOf(reference);
                if (at >= kMaxColumns)
                    throw SheetError(u"The cell "_s + reference.left(20) +
                                     u" is past the last column a sheet can have (XFD, "_s +
                                     Counted(kMaxColumns) + u")."_s);
                column = at >= 0 ? at : column + 1;
                const QString type = xml.Attribute(u"t");
                const bool date = m_dateStyles.contains(xml.Attribute(u"s").toInt());
                table.Cell(row, column, cellText(xml, type, row, column, date));
            }
        }
        return table.Take();
    }

private:
    // The cell's value, read to the cell's end.
    QString cellText(ZipXml& xml, const QString& type, qint64 row, qint64 column, bool date) {
        QString value, inline_;
        bool phonetic = false;
        while (xml.Next() && !xml.Ends(u"c")) {
            if (xml.Starts(u"v")) {
                while (xml.Next() && !xml.Ends(u"v"))
                    append(value, xml.Text(), row, column);
            } else if (xml.Starts(u"rPh")) {
                phonetic = true;
            } else if (xml.Ends(u"rPh")) {
                phonetic = false;
            } else if (xml.Starts(u"t") && !phonetic) {
                while (xml.Next() && !xml.Ends(u"t"))
                    append(inline_, xml.Text(), row, column);
            }
        }
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            return ok ? m_strings.value(index)
                      : QString(); // a shared string cell without its index is empty
        }
        if (type == u"inlineStr") return Unescaped(inline_);
        if (type == u"b") return value == u"1" ? u"TRUE"_s : u"FALSE"_s;
        if (type == u"str" || type == u"e" || type == u"d") return value;
        if (value.isEmpty()) return value;
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok) return value;
        // A number shown as a date is the date (its time too, when it has one).
        return date ? DateText(number, m_epoch) : NumberText(number);
    }

    // The cell styles whose number format is a date or time: the built-in
    // ones (14 to 22, 45 to 47) and the workbook's own that show days,
    // months, years or hours.
    void readDateStyles(const QString& part) {
        QSet<int> dateFormats{14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47};
        ZipXml xml(m_zip, part);
        bool inCellXfs = false;
        int index = 0;
        while (xml.Next()) {
            if (xml.Starts(u"numFmt")) {
                if (IsDateFormat(xml.Attribute(u"formatCode")))
                    dateFormats.insert(xml.Attribute(u"numFmtId").toInt());
            } else if (xml.Starts(u"cellXfs")) {
                inCellXfs = true;
            } else if (xml.Ends(u"cellXfs")) {
                inCellXfs = false;
            } else if (inCellXfs && xml.Starts(u"xf")) {
                if (dateFormats.contains(xml.Attribute(u"numFmtId").toInt())) m_dateStyles.insert(index);
                ++index;
            }
        }
    }

    // The workbook's texts, each as long as a cell may be, all of them
    // within the sheet's budget.
    void readSharedStrings(const QString& part) {
        ZipXml xml(m_zip, part);
        QString current;
        bool phonetic = false;
        qint64 chars = 0;
        auto tooMany = [](const QString& what) {
            return SheetError(u"The workbook's shared texts hold more than "_s + what +
                              u", more than a price list this program imports."_s);
        };
        while (xml.Next()) {
            if (xml.Starts(u"si")) {
                current.clear();
            } else if (xml.Ends(u"si")) {
                if (m_strings.size() >= kMaxCells) throw tooMany(Counted(kMaxCells) + u" texts"_s);
                chars += current.size();
                if (chars > kMaxChars) throw tooMany(Counted(kMaxChars) + u" characters"_s);
                m_strings.append(Unescaped(current));
            } else if (xml.Starts(u"rPh")) {
                phonetic = true;
            } else if (xml.Ends(u"rPh")) {
                phonetic = false;
            } else if (xml.Starts(u"t") && !phonetic) {
                while (xml.Next() && !xml.Ends(u"t")) {
                    if (current.size() + xml.Text().size() > kMaxCellChars)
                        throw SheetError(u"Shared text "_s + Counted(m_strings.size() + 1) +
                                         u" of the workbook is longer than a cell can hold ("_s +
                                         Counted(kMaxCellChars) + u" characters)."_s);
                    current += xml.Text();
                }
            }
        }
    }

    Zip m_zip;
    QStringList m_sheets, m_parts, m_strings;
    QSet<int> m_dateStyles;
    QDate m_epoch{1899, 12, 30};
};

// ----------------------------------------------------------------- .ods

class OdsBook : public Spreadsheet {
public:
    explicit OdsBook(const QString& path) : m_zip(path) {
        ZipXml xml(m_zip, u"content.xml"_s);
        while (xml.Next())
            if (xml.Starts(u"table")) {
                m_sheets.append(xml.Attribute(u"name"));
                xml.Skip();
            }
    }

    QStringList Sheets() override { return m_sheets; }

    SheetTable Read(const QString& sheet, const std::function<void(int)>& rowsRead) override {
        if (!m_sheets.contains(sheet))
            throw SheetError(u"The workbook has no sheet \""_s + sheet + u"\"."_s);
        TableBuilder table(rowsRead);
        ZipXml xml(m_zip, u"content.xml"_s);
        while (xml.Next())
            if (xml.Starts(u"table")) {
                if (xml.Attribute(u"name") != sheet) {
                    xml.Skip();
                    continue;
                }
                readTable(xml, table);
                break;
            }
        return table.Take();
    }

private:
    // A repeat count: at least 1, at the most the sheet's own limit (a row
    // or cell repeated to the sheet's end is the end).
    static qint64 repeat(const ZipXml& xml, QStringView attribute, qint64 limit) {
        bool ok = false;
        const qint64 n = xml.Attribute(attribute).toLongLong(&ok);
        return !ok || n < 1 ? 1 : std::min(n, limit);
    }

    void readTable(ZipXml& xml, TableBuilder& table) {
        qint64 row = 0;
        while (xml.Next() && !xml.Ends(u"table")) {
            if (!xml.Starts(u"table-row")) continue;
            const qint64 rows = repeat(xml, u"number-rows-repeated", kMaxRows);
            std::vector<std::pair<qint64, QString>> cells; // column, text
            qint64 column = 0, chars = 0;
            while (xml.Next() && !xml.Ends(u"table-row")) {
                if (!xml.Starts(u"table-cell") && !xml.Starts(u"covered-table-cell")) continue;
                const qint64 columns = repeat(xml, u"number-columns-repeated", kMaxColumns);
                const QString text = cellText(xml, row + 1, column);
                if (!text.isEmpty())
                    for (qint64 i = 0; i < columns && column + i < kMaxColumns; ++i) {
                        cells.emplace_back(column + i, text);
                        chars += text.size();
                    }
                column = std::min(kMaxColumns, column + columns);
            }
            // Cells past the header's columns are no values of the sheet. A
            // row repeated without a value only moves the rows on; one with
            // values is weighed against the budget before it is laid out.
            if (row > 0) {
                const qint64 width = table.Columns();
                std::erase_if(cells, [&](const std::pair<qint64, QString>& c) { return c.first >= width; });
                chars = 0;
                for (const auto& c : cells) chars += c.second.size();
            }
            const qint64 copies = cells.empty() ? 0 : std::min(rows, kMaxRows - row);
            if (copies > 0) table.Expect(copies * qint64(cells.size()), copies * chars, row + 1);
            for (qint64 copy = 0; copy < copies; ++copy)
                for (const auto& [at, text] : cells)
                    table.Cell(row + copy + 1, at, text);
            row = std::min(kMaxRows, row + rows);
        }
    }

    // The cell's value, read to the cell's end.
    static QString cellText(ZipXml& xml, qint64 row, qint64 column) {
        const QString type = xml.Attribute(u"value-type");
        QString value;
        if (type == u"float" || type == u"percentage" || type == u"currency") {
            bool ok = false;
            const double number = xml.Attribute(u"value").toDouble(&ok);
            if (ok) value = NumberText(number);
        } else if (type == u"date") {
            value = xml.Attribute(u"date-value");
        } else if (type == u"time") {
            value = xml.Attribute(u"time-value");
        } else if (type == u"boolean") {
            value = xml.Attribute(u"boolean-value") == u"true" ? u"TRUE"_s : u"FALSE"_s;
        }
        // The paragraphs' text, for texts (and cells of no type).
        QString text;
        int paragraphs = 0;
        for (int depth = 1; depth > 0 && xml.Next();) {
            if (xml.IsStart()) {
                if (xml.Starts(u"annotation")) { // a comment is no value
                    xml.Skip();
                    continue;
                }
                ++depth;
                if (xml.Starts(u"p") && paragraphs++ > 0) append(text, u"\n", row, column);
                if (xml.Starts(u"s")) {
                    // Spaces counted before they are made.
                    const qint64 spaces = repeat(xml, u"c", std::numeric_limits<qint64>::max());
                    CheckCellSize(text.size() + spaces, row, column);
                    text += QString(qsizetype(spaces), u' ');
                }
                if (xml.Starts(u"tab")) append(text, u"\t", row, column);
                if (xml.Starts(u"line-break")) append(text, u"\n", row, column);
            } else if (xml.IsEnd()) {
                --depth;
            } else if (depth > 1) {
                append(text, xml.Text(), row, column);
            }
        }
        return value.isEmpty() && (type.isEmpty() || type == u"string") ? text : value;
    }

    Zip m_zip;
    QStringList m_sheets;
};

} // namespace

std::unique_ptr<Spreadsheet> OpenXlsx(const QString& path) {
    return std::make_unique<XlsxBook>(path);
}

std::unique_ptr<Spreadsheet> OpenOds(const QString& path) {
    return std::make_unique<OdsBook>(path);
}

} // namespace zelko::sheets

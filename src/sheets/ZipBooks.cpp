// Excel workbooks (.xlsx) and OpenDocument spreadsheets (.ods): zip
// archives of XML parts, read by libzip and streamed through Qt's XML
// reader a piece at a time, so a large sheet is never held as text.
#include "sheets/Spreadsheet.h"

#include <QHash>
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

// One XML part of the archive, fed to the reader as it is decompressed.
class ZipXml {
public:
    ZipXml(const Zip& zip, const QString& entry) : m_entry(entry) {
        m_file = zip_fopen(zip.get(), entry.toUtf8().constData(), ZIP_FL_NOCASE);
        if (!m_file) throw SheetError(u"The workbook has no part "_s + entry + u'.');
    }
    ~ZipXml() { zip_fclose(m_file); }
    ZipXml(const ZipXml&) = delete;
    ZipXml& operator=(const ZipXml&) = delete;

    // The next token; false at the end of the part.
    bool Next() {
        for (;;) {
            m_xml.readNext();
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                char buffer[1 << 16];
                const zip_int64_t n = zip_fread(m_file, buffer, sizeof buffer);
                if (n <= 0)
                    throw SheetError(u"The workbook's part "_s + m_entry + u" ends too early."_s);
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
};

// ----------------------------------------------------------------- .xlsx

// "B12" -> column 1; -1 without letters.
int columnOf(QStringView reference) {
    int column = 0;
    qsizetype i = 0;
    for (; i < reference.size() && reference[i].isLetter(); ++i)
        column = column * 26 + (reference[i].toUpper().unicode() - u'A' + 1);
    return i == 0 ? -1 : column - 1;
}

class XlsxBook : public Spreadsheet {
public:
    explicit XlsxBook(const QString& path) : m_zip(path) {
        // The workbook's parts as its relationships name them.
        QHash<QString, QString> targets;
        QString sharedStrings;
        for (ZipXml rels(m_zip, u"xl/_rels/workbook.xml.rels"_s); rels.Next();)
            if (rels.Starts(u"Relationship")) {
                QString target = rels.Attribute(u"Target");
                target = target.startsWith(u'/') ? target.mid(1) : u"xl/"_s + target;
                targets.insert(rels.Attribute(u"Id"), target);
                if (rels.Attribute(u"Type").endsWith(u"/sharedStrings")) sharedStrings = target;
            }
        for (ZipXml book(m_zip, u"xl/workbook.xml"_s); book.Next();)
            if (book.Starts(u"sheet")) {
                m_sheets.append(book.Attribute(u"name"));
                m_parts.append(targets.value(book.Attribute(u"id")));
            }
        if (!sharedStrings.isEmpty() && m_zip.Has(sharedStrings)) readSharedStrings(sharedStrings);
    }

    QStringList Sheets() override { return m_sheets; }

    SheetTable Read(const QString& sheet, const std::function<void(int)>& rowsRead) override {
        const qsizetype index = m_sheets.indexOf(sheet);
        if (index < 0 || m_parts[index].isEmpty())
            throw SheetError(u"The workbook has no sheet \""_s + sheet + u"\"."_s);
        TableBuilder table(rowsRead);
        ZipXml xml(m_zip, m_parts[index]);
        int row = 0, column = -1;
        while (xml.Next()) {
            if (xml.Starts(u"row")) {
                const QString r = xml.Attribute(u"r");
                row = r.isEmpty() ? row + 1 : r.toInt();
                column = -1;
            } else if (xml.Starts(u"c")) {
                const int at = columnOf(xml.Attribute(u"r"));
                column = at >= 0 ? at : column + 1;
                const QString type = xml.Attribute(u"t");
                table.Cell(row, column, cellText(xml, type));
            }
        }
        return table.Take();
    }

private:
    // The cell's value, read to the cell's end.
    QString cellText(ZipXml& xml, const QString& type) {
        QString value, inline_;
        bool phonetic = false;
        while (xml.Next() && !xml.Ends(u"c")) {
            if (xml.Starts(u"v")) {
                while (xml.Next() && !xml.Ends(u"v"))
                    value += xml.Text();
            } else if (xml.Starts(u"rPh")) {
                phonetic = true;
            } else if (xml.Ends(u"rPh")) {
                phonetic = false;
            } else if (xml.Starts(u"t") && !phonetic) {
                while (xml.Next() && !xml.Ends(u"t"))
                    inline_ += xml.Text();
            }
        }
        if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            return ok ? m_strings.value(index)
                      : QString(); // a shared string cell without its index is empty
        }
        if (type == u"inlineStr") return inline_;
        if (type == u"b") return value == u"1" ? u"TRUE"_s : u"FALSE"_s;
        if (type == u"str" || type == u"e" || type == u"d") return value;
        if (value.isEmpty()) return value;
        bool ok = false;
        const double number = value.toDouble(&ok);
        return ok ? NumberText(number) : value;
    }

    void readSharedStrings(const QString& part) {
        ZipXml xml(m_zip, part);
        QString current;
        bool phonetic = false;
        while (xml.Next()) {
            if (xml.Starts(u"si")) {
                current.clear();
            } else if (xml.Ends(u"si")) {
                m_strings.append(current);
            } else if (xml.Starts(u"rPh")) {
                phonetic = true;
            } else if (xml.Ends(u"rPh")) {
                phonetic = false;
            } else if (xml.Starts(u"t") && !phonetic) {
                while (xml.Next() && !xml.Ends(u"t"))
                    current += xml.Text();
            }
        }
    }

    Zip m_zip;
    QStringList m_sheets, m_parts, m_strings;
};

// ----------------------------------------------------------------- .ods

// The sheets of a spreadsheet have no rows beyond this (a row or cell
// repeated to the sheet's end is the end).
constexpr int kMaxRows = 1048576, kMaxColumns = 16384;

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
    static int repeat(const ZipXml& xml, QStringView attribute) {
        const int n = xml.Attribute(attribute).toInt();
        return n > 0 ? n : 1;
    }

    void readTable(ZipXml& xml, TableBuilder& table) {
        int row = 0;
        while (xml.Next() && !xml.Ends(u"table")) {
            if (!xml.Starts(u"table-row")) continue;
            const int rows = repeat(xml, u"number-rows-repeated");
            std::vector<std::pair<int, QString>> cells; // column, text
            int column = 0;
            while (xml.Next() && !xml.Ends(u"table-row")) {
                if (!xml.Starts(u"table-cell") && !xml.Starts(u"covered-table-cell")) continue;
                const int columns = repeat(xml, u"number-columns-repeated");
                const QString text = cellText(xml);
                if (!text.isEmpty())
                    for (int i = 0; i < columns && column + i < kMaxColumns; ++i)
                        cells.emplace_back(column + i, text);
                column = std::min(kMaxColumns, column + columns);
            }
            // A row repeated without a value only moves the rows on.
            const int copies = cells.empty() ? 0 : rows;
            for (int copy = 0; copy < copies && row + copy < kMaxRows; ++copy)
                for (const auto& [at, text] : cells)
                    table.Cell(row + copy + 1, at, text);
            row = std::min(kMaxRows, row + rows);
        }
    }

    // The cell's value, read to the cell's end.
    static QString cellText(ZipXml& xml) {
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
                if (xml.Starts(u"p") && paragraphs++ > 0) text += u'\n';
                if (xml.Starts(u"s")) text += QString(repeat(xml, u"c"), u' ');
                if (xml.Starts(u"tab")) text += u'\t';
                if (xml.Starts(u"line-break")) text += u'\n';
            } else if (xml.IsEnd()) {
                --depth;
            } else if (depth > 1) {
                text += xml.Text();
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

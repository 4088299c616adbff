#pragma once
// Spreadsheet files made from their XML, for the tests and benchmarks that
// read workbooks no program wrote (far rows, bombs, repeats).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <stdexcept>
#include <utility>
#include <vector>
#include <zip.h>

namespace zelko::test {

// A zip archive of these parts; throws when it cannot be written.
inline void WriteZip(const QString& path, const std::vector<std::pair<QByteArray, QByteArray>>& parts) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) throw std::runtime_error("cannot make " + path.toStdString());
    for (const auto& [name, bytes] : parts) {
        zip_source_t* source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        if (zip_file_add(zip, name.constData(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            throw std::runtime_error("cannot add to " + path.toStdString());
        }
    }
    if (zip_close(zip) != 0) throw std::runtime_error("cannot write " + path.toStdString()); // buffers read here
}

// An .xlsx of one sheet "S" whose sheet part is `sheet` (the XML inside
// <sheetData>), with these shared texts and styles.
inline QString XlsxFile(const QTemporaryDir& dir, const QString& name, const QByteArray& sheet,
                        const QByteArray& strings = {}, const QByteArray& styles = {}) {
    const QString path = dir.filePath(name + QStringLiteral(".xlsx"));
    WriteZip(path,
             {{"xl/workbook.xml",
               "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
              {"xl/_rels/workbook.xml.rels",
               "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
               "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
               "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>"},
              {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheet + "</sheetData></worksheet>"},
              {"xl/sharedStrings.xml", "<sst>" + strings + "</sst>"},
              {"xl/styles.xml", "<styleSheet>" + styles + "</styleSheet>"}});
    return path;
}

// An .ods of one table "S" holding these rows.
inline QString OdsFile(const QTemporaryDir& dir, const QString& name, const QByteArray& rows) {
    const QString path = dir.filePath(name + QStringLiteral(".ods"));
    WriteZip(path, {{"content.xml",
                     "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\" "
                     "xmlns:o=\"v\"><office:body><office:spreadsheet><table:table table:name=\"S\">" +
                         rows + "</table:table></office:spreadsheet></office:body></office:document-content>"}});
    return path;
}

inline QByteArray OdsCell(const QByteArray& text, const QByteArray& attributes = {}) {
    return "<table:table-cell o:value-type=\"string\"" + attributes + "><text:p>" + text +
           "</text:p></table:table-cell>";
}

} // namespace zelko::test

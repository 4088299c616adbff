/*
 * Label layouts, label texts, code checks and drawing for label prints. A layout comes from an INI
 * file in the program directory laid over built-in defaults, and the file is written from the
 * defaults when missing; each value read is range-checked, and a bad one keeps its default and is
 * reported. LabelCodeProblem checks a code against the symbology and, given a layout, against the
 * barcode box's width at the printer's dpi. DrawBarcode encodes with zint and snaps linear bars to
 * whole printer dots; DrawLabel places barcode, name and price, and the sheet report puts labels
 * at places on pages after skipped places.
 */
#include "stock/Labels.h"

#include "core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <cmath>
#include <zint.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// Trimmed and case-insensitive; any other name, empty included, falls back to Code 128 without
// being reported.
int symbologyOf(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == u"code39") return BARCODE_CODE39;
    if (n == u"ean13") return BARCODE_EANX;
    if (n == u"upca") return BARCODE_UPCA;
    if (n == u"qrcode") return BARCODE_QRCODE;
    return BARCODE_CODE128;
}

// A missing key leaves the value alone and raises nothing; a value that is not a number or lies
// outside low..high (ends included) also leaves it alone but is reported. problems must not be
// null.
void readNumber(QSettings& file, const QString& key, double* value, double low, double high, QStringList* problems) {
    if (!file.contains(key)) return;
    bool ok = false;
    const double v = file.value(key).toString().trimmed().toDouble(&ok);
    if (ok && v >= low && v <= high)
        *value = v;
    else
        problems->append(key + u" = \""_s + file.value(key).toString() + u"\" is not a number from "_s +
                         QString::number(low) + u" to "_s + QString::number(high));
}

// Each number starts from the field's current value, so keys missing from the section keep their
// defaults; Width and Height must be at least 0.01.
void readField(QSettings& file, const QString& section, LabelField* field, QStringList* problems) {
    double x = field->box.x(), y = field->box.y(), w = field->box.width(), h = field->box.height();
    readNumber(file, section + u"/X"_s, &x, 0, 20, problems);
    readNumber(file, section + u"/Y"_s, &y, 0, 20, problems);
    readNumber(file, section + u"/Width"_s, &w, 0.01, 20, problems);
    readNumber(file, section + u"/Height"_s, &h, 0.01, 20, problems);
    field->box = QRectF(x, y, w, h);
    readNumber(file, section + u"/Size"_s, &field->points, 0, 72, problems);
    // Only the exact text "yes" makes a field bold; any other value, "Yes" included, makes it
    // plain.
    if (file.contains(section + u"/Bold"_s)) field->bold = file.value(section + u"/Bold"_s).toString() == u"yes";
    if (file.contains(section + u"/Align"_s)) {
        const QString a = file.value(section + u"/Align"_s).toString().trimmed().toLower();
        // Any Align other than right or center, including a misspelling, gives Left without a
        // problem.
        field->align = a == u"right" ? PageAlign::Right : a == u"center" ? PageAlign::Center : PageAlign::Left;
    }
}

} // namespace

LabelLayout LabelLayout::Default(bool twoAcross) {
    LabelLayout l;
    l.width = twoAcross ? 1.9 : 2.25;
    l.height = 1.0;
    l.columns = twoAcross ? 2 : 1;
    l.columnGap = twoAcross ? 0.12 : 0;
    const double inner = l.width - 0.2;
    l.barcode = {QRectF(0.1, 0.06, inner, 0.55), 6, false, PageAlign::Center};
    l.name = {QRectF(0.1, 0.62, inner, 0.17), 7, false, PageAlign::Left};
    l.price = {QRectF(0.1, 0.79, inner, 0.19), 10, true, PageAlign::Right};
    return l;
}

// Labels fill the page exactly: 8.2677 / 3 is about 2.756 in wide and 11.6929 / 8 about 1.462 in
// high.
LabelLayout LabelLayout::DefaultSheet() {
    LabelLayout l;
    l.paper = QSizeF(8.2677, 11.6929); // A4
    l.columns = 3;
    l.rows = 8;
    l.width = l.paper.width() / l.columns;
    l.height = l.paper.height() / l.rows;
    const double inner = l.width - 0.3;
    l.barcode = {QRectF(0.15, 0.12, inner, 0.72), 7, false, PageAlign::Center};
    l.name = {QRectF(0.15, 0.88, inner, 0.22), 8, false, PageAlign::Left};
    l.price = {QRectF(0.15, 1.1, inner, 0.28), 12, true, PageAlign::Right};
    return l;
}

QByteArray LabelLayout::DefaultFileText(bool twoAcross) {
    return FileText(Default(twoAcross));
}

// Writes the keys loadLayout reads. The Symbology line always reads Code128, whatever the layout
// holds.
QByteArray LabelLayout::FileText(const LabelLayout& l) {
    auto field = [](const char* name, const LabelField& f, const char* note) -> QByteArray {
        return QByteArray("\n[") + name + "]\n; " + note + "\nX=" + QByteArray::number(f.box.x()) +
               "\nY=" + QByteArray::number(f.box.y()) + "\nWidth=" + QByteArray::number(f.box.width()) +
               "\nHeight=" + QByteArray::number(f.box.height()) + "\nSize=" + QByteArray::number(f.points) +
               "\nBold=" + (f.bold ? "yes" : "no") + "\nAlign=" +
               (f.align == PageAlign::Right ? "right" : f.align == PageAlign::Center ? "center" : "left") + "\n";
    };
    // Sheet keys are written only for sheet layouts, just as loadLayout reads them only when
    // Sheet() holds.
    const QByteArray sheet =
        l.Sheet()
            ? QByteArray("; a sheet: Rows labels down, each row ColumnGap apart across and RowGap\n"
                         "; below the one above, from the paper's LeftMargin and TopMargin\n"
                         "Rows=") +
                  QByteArray::number(l.rows) + "\nRowGap=" + QByteArray::number(l.rowGap) +
                  "\nTopMargin=" + QByteArray::number(l.topMargin) +
                  "\nLeftMargin=" + QByteArray::number(l.leftMargin) +
                  "\nPaperWidth=" + QByteArray::number(l.paper.width()) +
                  "\nPaperHeight=" + QByteArray::number(l.paper.height()) + "\n"
            : QByteArray();
    return QByteArray(
               l.Sheet()
                   ? "; ZelkoPOS label layout: a sheet of labels, a page of a label print.\n"
                   : "; ZelkoPOS label layout: one row of labels, the page of a label print.\n") +
           QByteArray(
               "; Sizes and positions in inches from a label's top-left corner; Size in points;\n"
               "; Bold yes or no; Align left, center or right. Edit to fit the label stock;\n"
               "; delete the file to get the defaults back.\n"
               "\n[Label]\nWidth=") +
           QByteArray::number(l.width) + "\nHeight=" + QByteArray::number(l.height) +
           "\nColumns=" + QByteArray::number(l.columns) +
           "\nColumnGap=" + QByteArray::number(l.columnGap) + "\n" + sheet +
           "; Code128 (any Latin-1 text), Code39, EAN13, UPCA or QRCode\nSymbology=Code128\n"
           "; the label printer's dots per inch (203, 300, 600): bars are whole dots wide\nDpi=" +
           QByteArray::number(l.dpi) + "\n" +
           field("Barcode1", l.barcode,
                 "the barcode; Size: its digits under the bars, 0 for none") +
           field("Name", l.name, "the item's description") +
           field("Price", l.price, "\"R 12.50\", empty when the price is not shown");
}

namespace {
// A layout file of the program directory over its defaults, written with
// them when missing.
LabelLayout loadLayout(const QString& programDir, const QString& fileName, LabelLayout l,
                       QStringList* problems) {
    const QString path = QDir(programDir).filePath(fileName);
    // A missing file yields the defaults with no problems; if the file cannot be created, the
    // defaults are still returned silently.
    if (!QFile::exists(path)) {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly)) out.write(LabelLayout::FileText(l));
        return l;
    }
    QStringList found;
    QSettings file(path, QSettings::IniFormat);
    // An unreadable file is one problem, and every value keeps its default.
    if (file.status() != QSettings::NoError) {
        found.append(path + u" cannot be read"_s);
    } else {
        readNumber(file, u"Label/Width"_s, &l.width, 0.2, 20, &found);
        readNumber(file, u"Label/Height"_s, &l.height, 0.2, 20, &found);
        // Columns is read as a number and truncated: 2.7 becomes 2.
        double columns = l.columns;
        readNumber(file, u"Label/Columns"_s, &columns, 1, 10, &found);
        l.columns = int(columns);
        readNumber(file, u"Label/ColumnGap"_s, &l.columnGap, 0, 5, &found);
        // Tested after Columns is read, so the file's Columns value is in effect when deciding
        // whether sheet keys apply.
        if (l.Sheet()) {
            double rows = l.rows;
            readNumber(file, u"Label/Rows"_s, &rows, 1, 50, &found);
            l.rows = int(rows);
            readNumber(file, u"Label/RowGap"_s, &l.rowGap, 0, 5, &found);
            readNumber(file, u"Label/TopMargin"_s, &l.topMargin, 0, 10, &found);
            readNumber(file, u"Label/LeftMargin"_s, &l.leftMargin, 0, 10, &found);
            double paperWidth = l.paper.width(), paperHeight = l.paper.height();
            readNumber(file, u"Label/PaperWidth"_s, &paperWidth, 1, 50, &found);
            readNumber(file, u"Label/PaperHeight"_s, &paperHeight, 1, 50, &found);
            l.paper = QSizeF(paperWidth, paperHeight);
        }
        // Taken as written; symbologyOf later maps an unknown name to Code 128.
        if (file.contains(u"Label/Symbology"_s))
            l.symbology = file.value(u"Label/Symbology"_s).toString();
        readNumber(file, u"Label/Dpi"_s, &l.dpi, 100, 2400, &found);
        readField(file, u"Barcode1"_s, &l.barcode, &found);
        readField(file, u"Name"_s, &l.name, &found);
        readField(file, u"Price"_s, &l.price, &found);
    }
    // Each problem is prefixed with the file name; with problems null they are dropped.
    if (problems)
        for (const QString& p : found)
            problems->append(fileName + u": "_s + p);
    return l;
}
} // namespace

LabelLayout LabelLayout::Load(const QString& programDir, bool twoAcross, QStringList* problems) {
    return loadLayout(programDir, FileName(twoAcross), Default(twoAcross), problems);
}

LabelLayout LabelLayout::LoadSheet(const QString& programDir, QStringList* problems) {
    return loadLayout(programDir, SheetFileName(), DefaultSheet(), problems);
}

bool TwoAcross(const SettingsFile& settings) {
    // A missing setting reads as "-1", so two across is what a fresh setup prints.
    return settings.ReadString(u"Settings"_s, u"Barcodetype"_s, u"-1"_s) == u"-1";
}

LabelText LabelTextOf(const SettingsFile& settings, const QString& lmStockNo, const QString& barcode,
                      const QString& description, double salesPrice) {
    LabelText t;
    // The same setting chooses the range column when reading stock, so codes and range agree.
    t.code = settings.ReadBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, false) ? lmStockNo : barcode;
    t.name = description;
    // The price is shown while Barcodeprice is off; an empty price makes DrawLabel leave the price
    // field blank.
    if (!settings.ReadBool(u"Settings"_s, u"Barcodeprice"_s, false))
        t.price = u"R "_s + QString::number(salesPrice, 'f', 2);
    return t;
}

int LabelRows(double qty, bool twoAcross) {
    // Qty 3 two across gives 1.5, rounded to 2 rows; qty 2.4 one across gives 2; zero or negative
    // quantities give no rows.
    return int(std::round(twoAcross ? qty / 2 : qty)); // halves away from zero
}

namespace {
// The check digit EAN-13 and UPC-A end with, for the digits before it.
QChar checkDigit(const QString& digits) {
    // Weights run from the right, the digit next to the check digit times 3: "12345678901" sums to
    // 98, so the check digit is (10 - 8) % 10 = 2.
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        const int d = digits.at(digits.size() - 1 - i).digitValue();
        sum += i % 2 == 0 ? 3 * d : d;
    }
    // The outer % 10 turns a sum that is a multiple of 10 into check digit 0 rather than 10.
    return QChar(u'0' + (10 - sum % 10) % 10);
}

// Thinner bars than two printer dots do not scan from a label printer.
constexpr int kLeastDots = 2;

// The bars' extent and the narrowest bar, one module of a linear code (the
// vector may carry quiet zones of its own, EAN and UPC do).
struct Bars {
    double minX = 0, maxX = 0, unit = 0;
    // Bar extent over the narrowest bar, rounded: an extent of 67 units with a unit of 1 gives 67
    // modules; no bars give 0.
    int Modules() const { return unit > 0 ? int(std::lround((maxX - minX) / unit)) : 0; }
};
Bars barsOf(const zint_vector* v) {
    Bars b;
    for (const zint_vector_rect* r = v->rectangles; r; r = r->next) {
        // Only rectangles of colour -1 are counted as bars here; DrawBarcode draws just those too.
        if (r->colour != -1) continue;
        // The first bar seeds minX and unit, found by unit still being 0.
        b.minX = b.unit == 0 ? r->x : std::min(b.minX, double(r->x));
        b.maxX = std::max(b.maxX, double(r->x + r->width));
        b.unit = b.unit == 0 ? r->width : std::min(b.unit, double(r->width));
    }
    return b;
}
} // namespace

// An empty result means no problem. EAN-13 and UPC-A are checked here rather than by zint, for
// ASCII digits, exact length and a matching check digit.
QString LabelCodeProblem(const QString& code, const QString& symbology) {
    if (code.isEmpty()) return u"no code"_s;
    const int kind = symbologyOf(symbology);
    if (kind == BARCODE_EANX || kind == BARCODE_UPCA) {
        const qsizetype length = kind == BARCODE_EANX ? 13 : 12;
        const QString name = kind == BARCODE_EANX ? u"EAN-13"_s : u"UPC-A"_s;
        bool digits = !code.isEmpty();
        for (const QChar c : code)
            digits = digits && c.isDigit() && c.unicode() < 128;
        if (!digits || code.size() != length) {
            QString carried;
            // A shorter all-digit code is shown as it would print: UPC-A "12345" is padded to
            // "00000012345" and given check digit 7, "000000123457".
            if (digits && code.size() < length) {
                const QString padded = QString(length - 1 - code.size(), u'0') + code;
                carried = u"; the bars would carry "_s + padded + checkDigit(padded);
            }
            return name + u" holds a code of "_s + QString::number(length) + u" digits"_s + carried;
        }
        if (checkDigit(code.left(length - 1)) != code.back())
            return name + u": the last digit is no check digit"_s;
        return {};
    }
    // Any other symbology: what it cannot encode would print as text.
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = kind;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray data = code.toUtf8();
    const int error = ZBarcode_Encode(
        symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
    // zint results below ZINT_ERROR are warnings and pass; errors give zint's own text.
    QString problem = error >= ZINT_ERROR ? QString::fromUtf8(symbol->errtxt) : QString();
    // Lower-case letters encode without error but would print upper-cased, so they are reported.
    if (problem.isEmpty() && kind == BARCODE_CODE39 && code != code.toUpper())
        problem = u"Code 39 holds capitals only; the bars would carry "_s + code.toUpper();
    // Code 128 carries letters beyond ASCII in extended characters that
    // scanners read as other letters ("Prix-é" as "Prix-i"), maybe another
    // item's code.
    if (problem.isEmpty() && kind == BARCODE_CODE128)
        for (const QChar c : code)
            if (c.unicode() > 127) {
                problem = u"Code 128 labels scan letters beyond ASCII (such as \""_s + c +
                          u"\") as other letters; give the item a code of plain letters and digits"_s;
                break;
            }
    ZBarcode_Delete(symbol);
    return problem;
}

// The symbology check comes first; only a code that passes it is measured for width.
QString LabelCodeProblem(const QString& code, const LabelLayout& layout) {
    if (QString problem = LabelCodeProblem(code, layout.symbology); !problem.isEmpty()) return problem;
    const int kind = symbologyOf(layout.symbology);
    // QR codes and layouts with no usable dpi are not measured, since dots-per-module applies only
    // to linear codes at a known dpi.
    if (kind == BARCODE_QRCODE || layout.dpi <= 0) return {};
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = kind;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    const QByteArray data = code.toUtf8();
    int modules = 0;
    // If encoding fails here, modules stays 0, so needed is 0 and the width check passes.
    if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) <
            ZINT_ERROR &&
        ZBarcode_Buffer_Vector(symbol, 0) < ZINT_ERROR && symbol->vector)
        modules = barsOf(symbol->vector).Modules();
    ZBarcode_Delete(symbol);
    // 67 modules at two dots on a 203 dpi printer need 134 dots, about 0.66 in.
    const double needed = double(modules * kLeastDots) / layout.dpi; // inches, without quiet zones
    // The box is floored to whole dots: 1.7 in at 203 dpi is 345.1, so 345 dots; the small epsilon
    // keeps exact products such as 2 in at 300 dpi at 600 dots, not 599.
    if (needed <= std::floor(layout.barcode.box.width() * layout.dpi + 1e-9) / layout.dpi) return {};
    auto mm = [](double inches) -> QString { return QString::number(inches * 25.4, 'f', 1) + u" mm"_s; };
    // The label width shown keeps the space outside the barcode box, so it is the width a label
    // would need.
    return u"its bars need a barcode "_s + mm(needed) + u" wide (a label "_s +
           mm(needed + layout.width - layout.barcode.box.width()) + u" wide) for bars of two printer dots at "_s +
           QString::number(layout.dpi) + u" dpi; the label's barcode is "_s +
           mm(layout.barcode.box.width()) + u" wide"_s;
}

// Returns true when drawn with at least two dots a module, or for QR codes and unknown dpi; false
// when the code cannot be encoded (its text is drawn instead) or the bars had to be thinner.
bool DrawBarcode(PageWriter& writer, const QRectF& box, const QString& code,
                 const QString& symbology, double textPoints, QString* problem, double dpi) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbologyOf(symbology);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = 0;
    const bool linear = symbol->symbology != BARCODE_QRCODE;
    // Linear codes get their quiet zones here, in whole modules.
    symbol->whitespace_width = linear ? 0 : 10;
    const QByteArray data = code.toUtf8();
    // An empty code is not handed to zint and is reported as "no code".
    const int error = data.isEmpty() ? ZINT_ERROR_INVALID_DATA
                                     : ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()),
                                                       int(data.size()));
    const bool encoded = error < ZINT_ERROR && ZBarcode_Buffer_Vector(symbol, 0) < ZINT_ERROR && symbol->vector;
    // Size 7 is used for the fallback text when no human-readable text is asked for.
    const PageFont font{u"Arial"_s, textPoints > 0 ? textPoints : 7};
    const double textHeight = textPoints > 0 ? writer.LineHeight(font) : 0;
    if (!encoded) {
        if (problem)
            *problem = data.isEmpty() ? u"no code"_s : QString::fromUtf8(symbol->errtxt);
        ZBarcode_Delete(symbol);
        writer.DrawText(box, code, font, PageAlign::Center);
        return false;
    }
    const zint_vector* v = symbol->vector;
    // The bars keep at least 0.05 in of height even when the text fills the box.
    const double barsHeight = std::max(0.05, box.height() - textHeight);
    const double sy = barsHeight / v->height;
    bool fits = true;
    const Bars bars = barsOf(v);
    const double minX = bars.minX, unit = bars.unit;
    if (linear && unit > 0 && dpi > 0) {
        // Whole printer dots a module, two at the least: the widest that
        // fits with the quiet zones, which give way first (10 modules each
        // side down to none); a code with no room for that is drawn as
        // best it fits and reported.
        const int modules = bars.Modules();
        const int boxDots = int(std::floor(box.width() * dpi + 1e-9));
        int quiet = 0, dots = 0;
        // Tries two dots a module with quiet zones shrinking from 10 to none, then one dot the
        // same way. 67 modules in 345 dots: 345 / 87 = 3 dots with 10-module zones; in 150 dots,
        // zones of 4 give 150 / 75 = 2.
        for (const int least : {kLeastDots, 1}) {
            for (quiet = 10; quiet >= 0; --quiet)
                if ((dots = boxDots / (modules + 2 * quiet)) >= least) break;
            if (dots >= least) break;
        }
        if (dots < kLeastDots) fits = false;
        // When not even one dot a module fits, the zones go and the bars are stretched to the box
        // width.
        if (dots < 1) quiet = 0;
        const double module = dots >= 1 ? dots / dpi : box.width() / modules;
        const double used = module * (modules + 2 * quiet);
        // Centred in the box, starting on a dot.
        const double left =
            std::round((box.x() + (box.width() - used) / 2) * dpi) / dpi + quiet * module;
        for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
            if (r->colour == -1)
                writer.FillRect(
                    QRectF(left + std::round((r->x - minX) / unit) * module, box.y() + r->y * sy,
                           std::max(1.0, std::round(r->width / unit)) * module, r->height * sy));
        if (!fits && problem)
            *problem = u"the code needs more room than two printer dots a bar give; it may not scan"_s;
    } else {
        // Without dot snapping the vector is stretched to the box in each direction separately.
        const double sx = box.width() / v->width;
        for (const zint_vector_rect* r = v->rectangles; r; r = r->next)
            if (r->colour == -1)
                writer.FillRect(QRectF(box.x() + r->x * sx, box.y() + r->y * sy, r->width * sx,
                                       r->height * sy));
    }
    // zint's own text is turned off, so the code is drawn here under the bars, centred.
    if (textPoints > 0)
        writer.DrawText(QRectF(box.x(), box.y() + barsHeight, box.width(), textHeight), code, font, PageAlign::Center);
    ZBarcode_Delete(symbol);
    return fits;
}

void DrawLabel(PageWriter& writer, const LabelLayout& layout, const LabelText& text,
               const QPointF& origin) {
    // Field boxes are relative to the label's top-left corner; barcode problems are not collected
    // when drawing.
    auto at = [&origin](const LabelField& f) { return f.box.translated(origin); };
    DrawBarcode(writer, at(layout.barcode), text.code, layout.symbology, layout.barcode.points,
                nullptr, layout.dpi);
    writer.DrawText(at(layout.name), text.name,
                    PageFont{u"Arial"_s, layout.name.points, layout.name.bold}, layout.name.align);
    if (!text.price.isEmpty())
        writer.DrawText(at(layout.price), text.price,
                        PageFont{u"Arial"_s, layout.price.points, layout.price.bold},
                        layout.price.align);
}

void DrawLabelRow(PageWriter& writer, const LabelLayout& layout, const LabelText& text) {
    // Every column repeats the same text: two across, the second label starts at 1.9 + 0.12 = 2.02
    // in.
    for (int c = 0; c < layout.columns; ++c)
        DrawLabel(writer, layout, text, QPointF(c * (layout.width + layout.columnGap), 0));
}

int LabelSheetReport::PageCount(const PageWriter&) {
    // Skipped places count as used: 30 labels after 5 skipped, 24 a sheet, fill 35 places on 2
    // pages.
    if (m_labels.empty() || m_layout.PerSheet() < 1) return 0;
    const std::size_t places = m_labels.size() + std::size_t(m_skip);
    const std::size_t perSheet = std::size_t(m_layout.PerSheet());
    return int((places + perSheet - 1) / perSheet);
}

void LabelSheetReport::RenderPage(int page, PageWriter& writer) {
    const int perSheet = m_layout.PerSheet();
    for (int place = 0; place < perSheet; ++place) {
        // Negative on the first page for the skipped places.
        const long long label = (long long)page * perSheet + place - m_skip;
        if (label < 0) continue; // a place used before
        // Labels run out partway through the last page, which ends the drawing.
        if (label >= (long long)m_labels.size()) return;
        // Places run row by row: place 4 with 3 columns is row 1, column 1.
        const int row = place / m_layout.columns, column = place % m_layout.columns;
        DrawLabel(writer, m_layout, m_labels[std::size_t(label)],
                  QPointF(m_layout.leftMargin + column * (m_layout.width + m_layout.columnGap),
                          m_layout.topMargin + row * (m_layout.height + m_layout.rowGap)));
    }
}

// Only trimmed codes of 12 or 13 ASCII digits are checked; any other code gives no problem.
// "123456789013" ends in 3 where the check digit is 2, so it is reported.
QString CheckDigitProblem(const QString& barcode) {
    const QString code = barcode.trimmed();
    if (code.size() != 12 && code.size() != 13) return {};
    for (const QChar c : code)
        if (!c.isDigit() || c.unicode() >= 128) return {};
    const QChar wanted = checkDigit(code.left(code.size() - 1));
    if (wanted == code.back()) return {};
    return (code.size() == 13 ? u"EAN-13"_s : u"UPC-A"_s) + u" barcode "_s + code + u" ends in "_s +
           code.back() + u", but its check digit is "_s + wanted +
           u": a scanner will not read it as typed."_s;
}

} // namespace zelko

#pragma once
// Barcode labels: the two layouts ("Barcode.rav", two across, and
// "BarcodeSingle.rav", one across) as files of the program directory that a
// shop may edit, the three texts of a label, the number of label rows for a
// quantity, and one row drawn on the page writer with the barcode as
// vectors (zint), sharp on a label printer and in a PDF.

#include "print/PageWriter.h"
#include "print/PagedReport.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace zelko {

class SettingsFile;

struct LabelField {
    QRectF box; // inches within one label
    double points = 8;
    bool bold = false;
    PageAlign align = PageAlign::Left;
};

struct LabelLayout {
    double width = 0, height = 0; // one label, inches
    int columns = 1;
    double columnGap = 0;
    // A sheet of labels (A4 3 x 8 …): rows > 0, the labels placed one after
    // another from `leftMargin`/`topMargin` with the gaps between them.
    int rows = 0;
    double topMargin = 0, leftMargin = 0, rowGap = 0;
    QSizeF paper;
    bool Sheet() const { return rows > 0; }
    int PerSheet() const { return rows * columns; }
    QString symbology = QStringLiteral("Code128");
    double dpi = 300;                // the label printer's resolution: bars are whole dots wide
    LabelField barcode, name, price; // barcode.points: its digits under the bars, 0 for none
    // One row of labels: the page of a label print.
    QSizeF RowSize() const { return {columns * width + (columns - 1) * columnGap, height}; }

    static QString FileName(bool twoAcross) {
        return twoAcross ? QStringLiteral("Barcode.rav") : QStringLiteral("BarcodeSingle.rav");
    }
    static QString SheetFileName() { return QStringLiteral("BarcodeSheet.rav"); }
    static LabelLayout Default(bool twoAcross);
    // 24 labels of 70 x 37.125 mm on A4, 3 across and 8 down, no margins.
    static LabelLayout DefaultSheet();
    // The sheet layout file of the program directory, as Load.
    static LabelLayout LoadSheet(const QString& programDir, QStringList* problems);
    // The layout file of the program directory, written with the defaults
    // when missing. Values that cannot be read keep their defaults and are
    // named in *problems.
    static LabelLayout Load(const QString& programDir, bool twoAcross, QStringList* problems);
    // The file's text for the defaults, with the format described.
    static QByteArray DefaultFileText(bool twoAcross);
    static QByteArray FileText(const LabelLayout& defaults);
};

// The three parameters of a label.
struct LabelText {
    QString code;  // "Barcode1"
    QString name;  // "Name"
    QString price; // "Price": "R 12.50", or empty
};
LabelText LabelTextOf(const SettingsFile& settings, const QString& lmStockNo, const QString& barcode,
                      const QString& description, double salesPrice);
// Settings/Barcodetype "-1": two across.
bool TwoAcross(const SettingsFile& settings);
// Label rows for a quantity: q / 2 two across, q one across, halves away
// from zero.
int LabelRows(double qty, bool twoAcross);

// Draws a barcode of the code into the box; when the symbology cannot
// encode it (Code 128 takes Latin-1 text, not empty), writes the code as
// plain text in the box instead and returns false with the reason. A linear
// barcode's modules are whole dots at `dpi`, two at the least (its quiet
// zones shrink first); one that cannot fit so is drawn as best it fits and
// reported.
bool DrawBarcode(PageWriter& writer, const QRectF& box, const QString& code,
                 const QString& symbology, double textPoints, QString* problem = nullptr,
                 double dpi = 300);
// Why bars of this symbology would not carry exactly this code (empty when
// they would): EAN-13 and UPC-A pad a short code and add a check digit, so
// a label would scan as another product; a code the symbology cannot hold
// would print as text.
QString LabelCodeProblem(const QString& code, const QString& symbology);
// The same, and why the code's bars would be too thin to scan on the
// layout's printer: a linear code's narrowest bar is two printer dots at
// the least, so a long code needs a wide enough barcode box.
QString LabelCodeProblem(const QString& code, const LabelLayout& layout);
// Why a typed barcode of 12 or 13 digits (UPC-A, EAN-13) would not scan as
// typed: its last digit is not the check digit of the others. Empty for
// other codes and right ones.
QString CheckDigitProblem(const QString& barcode);
// One label with its top-left corner at `origin`.
void DrawLabel(PageWriter& writer, const LabelLayout& layout, const LabelText& text,
               const QPointF& origin);
// One row of labels of the same item, from the page's top-left corner.
void DrawLabelRow(PageWriter& writer, const LabelLayout& layout, const LabelText& text);

// Label rows, a row a page of the layout's size, drawn when shown: a run
// of 50,000 rows holds their texts (shared per item), not their pages.
class LabelRowsReport : public PagedReport {
public:
    LabelRowsReport(LabelLayout layout, std::vector<LabelText> rows)
        : m_layout(std::move(layout)), m_rows(std::move(rows)) {}
    int PageCount(const PageWriter&) override { return int(m_rows.size()); }
    void RenderPage(int page, PageWriter& writer) override {
        if (page >= 0 && page < int(m_rows.size()))
            DrawLabelRow(writer, m_layout, m_rows[std::size_t(page)]);
    }
    QSizeF PaperSize() const override { return m_layout.RowSize(); }
    int Rows() const { return int(m_rows.size()); }

private:
    LabelLayout m_layout;
    std::vector<LabelText> m_rows;
};

// Labels on sheets, a label each, the first at place `startAt` (1 is the
// top-left; a partly used sheet starts further on) and on from there.
class LabelSheetReport : public PagedReport {
public:
    LabelSheetReport(LabelLayout layout, std::vector<LabelText> labels, int startAt)
        : m_layout(std::move(layout)), m_labels(std::move(labels)),
          m_skip(std::max(0, startAt - 1)) {}
    int PageCount(const PageWriter&) override;
    void RenderPage(int page, PageWriter& writer) override;
    QSizeF PaperSize() const override { return m_layout.paper; }
    int Labels() const { return int(m_labels.size()); }

private:
    LabelLayout m_layout;
    std::vector<LabelText> m_labels;
    int m_skip;
};

} // namespace zelko

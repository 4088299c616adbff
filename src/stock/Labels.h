#pragma once
// Barcode labels: the two layouts ("Barcode.rav", two across, and
// "BarcodeSingle.rav", one across) as files of the program directory that a
// shop may edit, the three texts of a label, the number of label rows for a
// quantity, and one row drawn on the page writer with the barcode as
// vectors (zint), sharp on a label printer and in a PDF.

#include "print/PageWriter.h"
#include "print/PagedReport.h"

#include <QRectF>
#include <QString>
#include <QStringList>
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
    QString symbology = QStringLiteral("Code128");
    double dpi = 300;                // the label printer's resolution: bars are whole dots wide
    LabelField barcode, name, price; // barcode.points: its digits under the bars, 0 for none
    // One row of labels: the page of a label print.
    QSizeF RowSize() const { return {columns * width + (columns - 1) * columnGap, height}; }

    static QString FileName(bool twoAcross) {
        return twoAcross ? QStringLiteral("Barcode.rav") : QStringLiteral("BarcodeSingle.rav");
    }
    static LabelLayout Default(bool twoAcross);
    // The layout file of the program directory, written with the defaults
    // when missing. Values that cannot be read keep their defaults and are
    // named in *problems.
    static LabelLayout Load(const QString& programDir, bool twoAcross, QStringList* problems);
    // The file's text for the defaults, with the format described.
    static QByteArray DefaultFileText(bool twoAcross);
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
// barcode's modules are whole dots at `dpi` (its quiet zones shrink first);
// one that cannot fit at a dot a module is drawn stretched and reported.
bool DrawBarcode(PageWriter& writer, const QRectF& box, const QString& code,
                 const QString& symbology, double textPoints, QString* problem = nullptr,
                 double dpi = 300);
// Why bars of this symbology would not carry exactly this code (empty when
// they would): EAN-13 and UPC-A pad a short code and add a check digit, so
// a label would scan as another product; a code the symbology cannot hold
// would print as text.
QString LabelCodeProblem(const QString& code, const QString& symbology);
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

} // namespace zelko

// Labels: a rendered barcode decoded back by a scanner library, codes Code
// 128 cannot take, the label texts and counts, and the layout files.
#include "stock/Labels.h"

#include "core/SettingsFile.h"
#include "print/PageWriter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <tuple>
#include <zbar.h>

using namespace Qt::StringLiterals;
using namespace zelko;
using namespace zbar; // the C interface, in its namespace under C++

namespace {

// What a scanner reads from the image; empty when nothing.
QString scan(const QImage& image) {
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    for (int y = 0; y < grey.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(grey.constScanLine(y)), grey.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* z = zbar_image_create();
    zbar_image_set_format(z, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(z, unsigned(grey.width()), unsigned(grey.height()));
    zbar_image_set_data(z, pixels.constData(), unsigned(pixels.size()), nullptr);
    QString text;
    if (zbar_scan_image(scanner, z) > 0)
        text = QString::fromUtf8(zbar_symbol_get_data(zbar_image_first_symbol(z)));
    zbar_image_destroy(z);
    zbar_image_scanner_destroy(scanner);
    return text;
}

// A label row drawn at a printer's resolution.
QImage render(const std::function<void(PageWriter&)>& draw, const QSizeF& paper, double dpi = 300) {
    ImagePage page(paper, dpi);
    draw(page.Writer());
    return page.Image();
}

TEST(LabelsTest, ARenderedBarcodeScansBackToItsCode) {
    for (const QString& code : {u"6001234567890"_s, u"AB-12/x"_s, u"blue pen 7"_s}) {
        SCOPED_TRACE(code.toStdString());
        const QImage image = render(
            [&](PageWriter& w) { EXPECT_TRUE(DrawBarcode(w, QRectF(0.1, 0.1, 2.0, 0.6), code, u"Code128"_s, 6)); },
            QSizeF(2.2, 0.8));
        EXPECT_EQ(scan(image), code);
    }
    // A whole label row, two across: the barcode reads from the page.
    const LabelLayout two = LabelLayout::Default(true);
    const QImage row = render([&](PageWriter& w) { DrawLabelRow(w, two, {u"600100"_s, u"Blue pen"_s, u"R 12.50"_s}); },
                              two.RowSize());
    EXPECT_EQ(scan(row.copy(0, 0, int(two.width * 300), row.height())), u"600100"_s);
}

TEST(LabelsTest, ALabelNeverCarriesAnotherCodeThanItsItems) {
    struct Case {
        QString code, symbology, problem; // empty: the bars carry the code
    };
    const Case cases[] = {
        {u"600123456789"_s, u"EAN13"_s,
         u"EAN-13 holds a code of 13 digits; the bars would carry 6001234567899"_s},
        {u"6001234567890"_s, u"EAN13"_s, u"EAN-13: the last digit is no check digit"_s},
        {u"6001234567899"_s, u"EAN13"_s, {}},
        {u"03600029145"_s, u"UPCA"_s,
         u"UPC-A holds a code of 12 digits; the bars would carry 036000291452"_s},
        {u"036000291452"_s, u"UPCA"_s, {}},
        {u"abc-1"_s, u"Code39"_s, u"Code 39 holds capitals only; the bars would carry ABC-1"_s},
        {u"AB-12/x"_s, u"Code128"_s, {}},
        {u"Prix-é"_s, u"Code128"_s,
         u"Code 128 labels scan letters beyond ASCII (such as \"é\") as other letters; give the item a code "
         "of plain letters and digits"_s},
        {QString(), u"Code128"_s, u"no code"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.code + u' ' + c.symbology).toStdString());
        EXPECT_EQ(LabelCodeProblem(c.code, c.symbology), c.problem);
        if (!c.problem.isEmpty() || c.symbology == u"Code128") continue;
        // What passes scans back as the code itself.
        const QImage image = render(
            [&](PageWriter& w) {
                EXPECT_TRUE(DrawBarcode(w, QRectF(0.1, 0.1, 2.0, 0.6), c.code, c.symbology, 0));
            },
            QSizeF(2.2, 0.8));
        const QString read = scan(image);
        // zbar reads UPC-A as the EAN-13 it is part of.
        EXPECT_TRUE(read == c.code || read == u'0' + c.code) << read.toStdString();
    }
}

// A label printer's dots spread: each pixel of the image darkens with its
// neighbours, as a thermal head's dot gain does.
QImage printed(const QImage& image) {
    QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QImage out = grey;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* in = grey.constScanLine(y);
        uchar* to = out.scanLine(y);
        for (int x = 1; x + 1 < grey.width(); ++x)
            to[x] = uchar(std::min({int(in[x]), (in[x - 1] + 2 * in[x] + in[x + 1]) / 4}));
    }
    return out;
}

// The decode table of the default two-across label at a 203 and a 300 dpi
// printer: a code is printed only when its narrowest bar is two printer
// dots, and then it scans as itself; a longer one, or one with letters
// beyond ASCII, is refused with the reason.
TEST(LabelsTest, ACodeIsPrintedOnlyWhenItScansAtThePrintersResolution) {
    struct Case {
        double dpi;
        QString code;
        bool prints;
    };
    const QString shortCode = u"AB-12/x"_s, digits = u"1234567890123456789012"_s,
                  sixteen = u"ABCD-1234/xyz-56"_s, thirty = u"Item code 0123456789 abcdefghi"_s,
                  accented = u"Prix-\u00e9"_s;
    const Case cases[] = {{203, u"600100"_s, true}, {203, shortCode, true}, {203, digits, true},
                          {203, sixteen, false},    {203, thirty, false},   {203, accented, false},
                          {300, shortCode, true},   {300, digits, true},    {300, sixteen, true},
                          {300, thirty, false},     {300, accented, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(QString::number(c.dpi) + u' ' + c.code).toStdString());
        LabelLayout two = LabelLayout::Default(true);
        two.dpi = c.dpi;
        const QString refusal = LabelCodeProblem(c.code, two);
        EXPECT_EQ(refusal.isEmpty(), c.prints) << refusal.toStdString();
        if (!c.prints) continue;
        QString problem;
        const QImage image = render(
            [&](PageWriter& w) {
                EXPECT_TRUE(DrawBarcode(w, two.barcode.box, c.code, u"Code128"_s, 0, &problem, c.dpi))
                    << problem.toStdString();
            },
            QSizeF(two.width, two.height), c.dpi);
        EXPECT_EQ(scan(printed(image)), c.code);
    }
    // The refusal names the width the code needs.
    LabelLayout two = LabelLayout::Default(true);
    two.dpi = 203;
    EXPECT_EQ(LabelCodeProblem(sixteen, two).toStdString(),
              "its bars need a barcode 52.8 mm wide (a label 57.9 mm wide) for bars of two printer dots at "
              "203 dpi; the label's barcode is 43.2 mm wide");
    // A code too long for the box is drawn as best it fits and said so.
    RecordingCanvas canvas;
    PageWriter writer(canvas);
    QString problem;
    EXPECT_FALSE(DrawBarcode(writer, two.barcode.box, sixteen, u"Code128"_s, 0, &problem, 203));
    EXPECT_FALSE(problem.isEmpty());
}

TEST(LabelsTest, ACodeCode128CannotTakeIsWrittenAsText) {
    RecordingCanvas canvas;
    PageWriter writer(canvas);
    QString problem;
    EXPECT_FALSE(DrawBarcode(writer, QRectF(0, 0, 2, 0.6), u"漢字"_s, u"Code128"_s, 6, &problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_NE(canvas.Find(u"漢字"_s), nullptr);
    EXPECT_FALSE(DrawBarcode(writer, QRectF(0, 0, 2, 0.6), QString(), u"Code128"_s, 6, &problem));
    EXPECT_EQ(problem, u"no code"_s);
    for (const auto& m : canvas.marks) EXPECT_FALSE(m.fill);
}

TEST(LabelsTest, TheTextsAndTheRowsOfALabel) {
    struct Case {
        double qty;
        bool two;
        int rows;
    };
    for (const Case& c : {Case{5, true, 3}, Case{1, true, 1}, Case{0.4, true, 0}, Case{5, false, 5},
                          Case{2.5, false, 3}, Case{4, true, 2}})
        EXPECT_EQ(LabelRows(c.qty, c.two), c.rows) << c.qty << (c.two ? " two across" : " one across");

    QTemporaryDir tmp;
    SettingsFile settings(tmp.filePath(u"zelkopos.ini"_s));
    EXPECT_TRUE(TwoAcross(settings));
    LabelText t = LabelTextOf(settings, u"BL7"_s, u"600"_s, u"Blue pen"_s, 12.5);
    EXPECT_EQ(t.code, u"600"_s);
    EXPECT_EQ(t.price, u"R 12.50"_s);
    settings.WriteString(u"Settings"_s, u"Barcodeprice"_s, u"-1"_s);
    settings.WriteString(u"LMSetup"_s, u"LMStockNoBarcode"_s, u"True"_s);
    settings.WriteString(u"Settings"_s, u"Barcodetype"_s, u"0"_s);
    t = LabelTextOf(settings, u"BL7"_s, u"600"_s, u"Blue pen"_s, 12.5);
    EXPECT_EQ(t.code, u"BL7"_s);
    EXPECT_TRUE(t.price.isEmpty());
    EXPECT_FALSE(TwoAcross(settings));
}

TEST(LabelsTest, TheLayoutFilesAreMadeWhenMissingAndReadBack) {
    QTemporaryDir dir;
    QStringList problems;
    const LabelLayout made = LabelLayout::Load(dir.path(), true, &problems);
    EXPECT_TRUE(problems.isEmpty());
    ASSERT_TRUE(QFile::exists(dir.filePath(u"Barcode.rav"_s)));
    const LabelLayout read = LabelLayout::Load(dir.path(), true, &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    EXPECT_EQ(read.columns, 2);
    EXPECT_EQ(read.RowSize(), made.RowSize());
    EXPECT_EQ(read.price.box, made.price.box);
    EXPECT_TRUE(read.price.bold);

    // A shop's own label stock: a wider one-across label; a value that is
    // not a number keeps its default and is named.
    QFile single(dir.filePath(u"BarcodeSingle.rav"_s));
    ASSERT_TRUE(single.open(QIODevice::WriteOnly));
    single.write("[Label]\nWidth=3.5\nHeight=abc\nColumns=1\n[Price]\nAlign=center\n");
    single.close();
    const LabelLayout own = LabelLayout::Load(dir.path(), false, &problems);
    EXPECT_DOUBLE_EQ(own.width, 3.5);
    EXPECT_DOUBLE_EQ(own.height, LabelLayout::Default(false).height);
    EXPECT_EQ(own.price.align, PageAlign::Center);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(u"BarcodeSingle.rav: Label/Height"_s)) << problems[0].toStdString();
}

TEST(LabelsTest, ASheetFillsItsPlacesFromTheStartPlaceOn) {
    // 3 x 8 on A4; a sheet with 22 places used takes 2 labels, the next
    // sheet the other 3.
    const LabelLayout sheet = LabelLayout::DefaultSheet();
    ASSERT_EQ(sheet.PerSheet(), 24);
    std::vector<LabelText> labels;
    for (int n = 1; n <= 5; ++n)
        labels.push_back({u"60"_s + QString::number(n), u"Label "_s + QString::number(n), {}});
    LabelSheetReport report(sheet, labels, 23);
    RecordingCanvas canvas;
    canvas.SetPaper(report.PaperSize());
    PageWriter writer(canvas);
    EXPECT_EQ(report.PageCount(writer), 2);
    RenderAllPages(report, writer);
    ASSERT_EQ(canvas.Pages(), 2);
    auto place = [&](int n) {
        const RecordingCanvas::Mark* m = canvas.Find(u"Label "_s + QString::number(n));
        EXPECT_NE(m, nullptr) << n;
        return m ? std::tuple(m->page, int(std::floor(m->box.x() / sheet.width)),
                              int(std::floor(m->box.y() / sheet.height)))
                 : std::tuple(0, -1, -1);
    };
    EXPECT_EQ(place(1), std::tuple(1, 1, 7)); // place 23: the last row's middle
    EXPECT_EQ(place(2), std::tuple(1, 2, 7));
    EXPECT_EQ(place(3), std::tuple(2, 0, 0));
    EXPECT_EQ(place(5), std::tuple(2, 2, 0));
    EXPECT_EQ(canvas.Texts(1), (QStringList{u"601"_s, u"Label 1"_s, u"602"_s,
                                            u"Label 2"_s})); // nothing on the used places
    EXPECT_NEAR(report.PaperSize().width() * 25.4, 210, 0.1);
    EXPECT_EQ(LabelSheetReport(sheet, {}, 1).PageCount(writer), 0);

    // Margins and gaps move every place; the file keeps them.
    QTemporaryDir dir;
    QStringList problems;
    LabelLayout::LoadSheet(dir.path(), &problems);
    QFile file(dir.filePath(LabelLayout::SheetFileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray text = file.readAll();
    for (const auto& [from, to] :
         {std::pair("Rows=8", "Rows=2"), std::pair("TopMargin=0", "TopMargin=0.5"),
          std::pair("RowGap=0", "RowGap=0.25"), std::pair("Columns=3", "Columns=x")})
        text.replace(from, to);
    file.resize(0);
    file.write(text);
    file.close();
    const LabelLayout own = LabelLayout::LoadSheet(dir.path(), &problems);
    EXPECT_EQ(own.rows, 2);
    EXPECT_EQ(own.columns, 3); // kept, and named
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(u"BarcodeSheet.rav: Label/Columns"_s))
        << problems[0].toStdString();
    RecordingCanvas second;
    PageWriter to(second);
    LabelSheetReport ownReport(own, labels, 4);
    RenderAllPages(ownReport, to);
    const RecordingCanvas::Mark* first = second.Find(u"Label 1"_s);
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->box.y(), 0.5 + own.height + 0.25 + own.name.box.y(), 1e-9); // place 4: row 2
    EXPECT_EQ(second.Pages(), 2);
}

TEST(LabelsTest, TheCheckDigitOfATypedEanOrUpcCode) {
    const std::pair<const char*, bool> cases[] = {
        {"6001234567899", true},   {"6001234567890", false}, // EAN-13
        {"036000291452", true},    {"036000291453", false},  // UPC-A
        {"60012345", true},        {"ABC1234567890", true},  // other codes are not asked about
        {" 6001234567899 ", true}, {"", true}};
    for (const auto& [code, right] : cases)
        EXPECT_EQ(CheckDigitProblem(QString::fromLatin1(code)).isEmpty(), right) << code;
    EXPECT_EQ(
        CheckDigitProblem(u"6001234567890"_s),
        u"EAN-13 barcode 6001234567890 ends in 0, but its check digit is 9: a scanner will not read it as typed."_s);
}

} // namespace

#pragma once
// Code-driven pages: fonts, absolute positions in inches, new lines by the
// font's height, tab stops with widths, alignment and cell frames, a bitmap
// stretched into a rectangle, new pages. PageWriter keeps the cursor and the
// tabs; a PageCanvas puts the marks on a printer, a PDF file or, in tests, a
// record of every text with its page, position and font.

#include <QImage>
#include <QStringList>
#include <functional>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace zelko {

struct PageFont {
    QString family = QStringLiteral("Arial");
    double points = 10;
    bool bold = false;
    bool italic = false;
};

enum class PageAlign { Left, Center, Right };

// How wide a text prints in this font, in inches (the same on every canvas:
// measured at a printer's resolution).
double TextWidth(const QString& text, const PageFont& font);

class PageCanvas {
public:
    virtual ~PageCanvas() = default;
    // Text in a box (inches from the page's top-left), aligned inside it.
    virtual void DrawText(const QRectF& box, const QString& text, const PageFont& font, PageAlign align) = 0;
    virtual void DrawFrame(const QRectF& box) = 0;
    // A solid black rectangle (a barcode's bar).
    virtual void FillRect(const QRectF& box) = 0;
    virtual void DrawImage(const QRectF& box, const QImage& image) = 0;
    virtual void NewPage() = 0;
    // Height of a line of this font, in inches.
    virtual double LineHeight(const PageFont& font) const = 0;
    // The paper, in inches (A4 portrait unless the canvas knows better).
    virtual QSizeF PaperSize() const { return {8.27, 11.69}; }
};

class PageWriter {
public:
    explicit PageWriter(PageCanvas& canvas) : m_canvas(canvas) {}

    void SetMargins(double left, double top);
    void SetFont(const QString& family, double points, bool bold = false, bool italic = false);
    void SetBold(bool bold) { m_font.bold = bold; }
    const PageFont& Font() const { return m_font; }

    // The cursor: x and the top of the current line, in inches.
    double XPos() const { return m_x; }
    double YPos() const { return m_y; }
    void GotoXY(double x, double y);
    void NewLine();
    void NewPage();
    int Page() const { return m_page; }
    QSizeF PaperSize() const { return m_canvas.PaperSize(); }
    double LineHeight() const { return m_canvas.LineHeight(m_font); }
    double LineHeight(const PageFont& font) const { return m_canvas.LineHeight(font); }

    void Print(const QString& text); // at the left margin
    void PrintLeft(const QString& text, double x);
    void PrintCenter(const QString& text, double x);
    void PrintRight(const QString& text, double x);

    // Tab stops: x < 0 puts a stop directly after the previous one.
    void ClearTabs();
    void SetTab(double x, double width, PageAlign align, bool framed);
    // Prints into the next tab cell of the current line.
    void PrintTab(const QString& text);
    void PrintTab(const QString& text, bool bold);

    // A solid black rectangle, in inches from the paper's corner.
    void FillRect(const QRectF& box) { m_canvas.FillRect(box); }
    // Text of this font in a box, aligned inside it.
    void DrawText(const QRectF& box, const QString& text, const PageFont& font, PageAlign align) {
        m_canvas.DrawText(box, text, font, align);
    }

    // The image stretched into the rectangle between two corners.
    void PrintBitmapRect(double x1, double y1, double x2, double y2, const QImage& image);

private:
    struct Tab {
        double x, width;
        PageAlign align;
        bool framed;
    };
    PageCanvas& m_canvas;
    PageFont m_font;
    double m_left = 0, m_top = 0;
    double m_x = 0, m_y = 0;
    int m_page = 1;
    std::vector<Tab> m_tabs;
    size_t m_nextTab = 0;
};

// Draws on a printer or a PDF writer through a painter that is already begun,
// or on one page image (a preview) of the given paper at dpi dots per inch.
class PainterCanvas : public PageCanvas {
public:
    PainterCanvas(QPainter& painter, QPagedPaintDevice& device);
    PainterCanvas(QPainter& painter, QPaintDevice& image, const QSizeF& paper, double dpi);
    void DrawText(const QRectF& box, const QString& text, const PageFont& font, PageAlign align) override;
    void DrawFrame(const QRectF& box) override;
    void FillRect(const QRectF& box) override;
    void DrawImage(const QRectF& box, const QImage& image) override;
    void NewPage() override;
    double LineHeight(const PageFont& font) const override;
    QSizeF PaperSize() const override;

private:
    QRectF device(const QRectF& inches) const;
    QPainter& m_painter;
    QPaintDevice& m_target;
    QPagedPaintDevice* m_device; // null for a page image
    QSizeF m_paper;
    double m_dpiX, m_dpiY;
};

// One page drawn on an image (a screen preview, a label in tests): the
// paper at dpi dots per inch, white, with its canvas and writer.
class ImagePage {
public:
    ImagePage(const QSizeF& paper, double dpi);
    ~ImagePage();
    PageWriter& Writer() { return *m_writer; }
    // The page as drawn so far.
    const QImage& Image();

private:
    QImage m_image;
    QPainter* m_painter;
    PainterCanvas* m_canvas;
    PageWriter* m_writer;
};

// Keeps every mark for tests: texts with page, box, font and alignment.
class RecordingCanvas : public PageCanvas {
public:
    struct Mark {
        int page;
        QRectF box;
        QString text;
        PageFont font;
        PageAlign align;
        bool frame = false;
        bool image = false;
        bool fill = false;
    };
    void DrawText(const QRectF& box, const QString& text, const PageFont& font, PageAlign align) override;
    void DrawFrame(const QRectF& box) override;
    void FillRect(const QRectF& box) override;
    void DrawImage(const QRectF& box, const QImage& image) override;
    void NewPage() override { ++m_page; }
    double LineHeight(const PageFont& font) const override { return font.points * 1.15 / 72.0; }
    QSizeF PaperSize() const override {
        if (m_paper.isValid()) return m_paper;
        return m_landscape ? QSizeF(11.69, 8.27) : QSizeF(8.27, 11.69);
    }
    void SetLandscape(bool landscape) { m_landscape = landscape; }
    void SetPaper(const QSizeF& inches) { m_paper = inches; }

    int Pages() const { return m_page; }
    std::vector<Mark> marks;
    // Texts of one page (0: every page), in the order printed.
    QStringList Texts(int page = 0) const;
    // The first text mark containing this text; nullptr when none.
    const Mark* Find(const QString& text) const;

private:
    int m_page = 1;
    bool m_landscape = false;
    QSizeF m_paper;
};

// The paper of a print: A4 portrait or landscape, or a size of its own in
// inches (a row of labels).
struct Paper {
    bool landscape = false;
    QSizeF size; // invalid: A4
};

// Writes the pages drawn by render into a PDF file; throws
// std::runtime_error when the file cannot be written.
void WritePdf(const QString& path, const std::function<void(PageWriter&)>& render, const Paper& paper = {});

} // namespace zelko

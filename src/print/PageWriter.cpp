/*
 * Keeps the writer's cursor, font and tab stops in inches and hands every mark to a canvas.
 * PainterCanvas turns inches into device pixels for a printer, a PDF writer or a preview image.
 * ImagePage owns an image together with the painter, canvas and writer drawing on it.
 * RecordingCanvas keeps the marks in a list. WritePdf runs a render callback on a painter canvas
 * over a PDF writer and moves the finished file into place. Line heights come from the canvas, so
 * the same drawing code steps down by different amounts on different targets.
 */
#include "print/PageWriter.h"

#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <functional>
#include <cstdio>
#include <stdexcept>

namespace zelko {

namespace {
// The anchor x is the box's left edge for left text, its centre for centred text and its right
// edge for right text, so any text up to 20 inches wide fits its box.
constexpr double kWide = 20.0; // inches: room enough for any text placed by its left edge
} // namespace

void PageWriter::SetMargins(double left, double top) {
    m_left = left;
    m_top = top;
    m_x = left;
    // The cursor only moves down to a new top margin, never up, so a line already below the margin
    // stays where it is.
    if (m_y < top) m_y = top;
}

void PageWriter::SetFont(const QString& family, double points, bool bold, bool italic) {
    m_font = PageFont{family, points, bold, italic};
}

void PageWriter::GotoXY(double x, double y) {
    m_x = x;
    m_y = y;
}

void PageWriter::NewLine() {
    m_y += m_canvas.LineHeight(m_font);
    m_x = m_left;
    // Each new line fills its tab cells from the first stop again.
    m_nextTab = 0;
}

void PageWriter::NewPage() {
    m_canvas.NewPage();
    // The writer's page number advances together with the canvas's page.
    ++m_page;
    m_x = m_left;
    m_y = m_top;
    m_nextTab = 0;
}

void PageWriter::Print(const QString& text) {
    PrintLeft(text, m_left);
}

void PageWriter::PrintLeft(const QString& text, double x) {
    m_canvas.DrawText(QRectF(x, m_y, kWide, m_canvas.LineHeight(m_font)), text, m_font, PageAlign::Left);
}

void PageWriter::PrintCenter(const QString& text, double x) {
    m_canvas.DrawText(QRectF(x - kWide / 2, m_y, kWide, m_canvas.LineHeight(m_font)), text, m_font,
                      PageAlign::Center);
}

void PageWriter::PrintRight(const QString& text, double x) {
    m_canvas.DrawText(QRectF(x - kWide, m_y, kWide, m_canvas.LineHeight(m_font)), text, m_font,
                      PageAlign::Right);
}

void PageWriter::ClearTabs() {
    m_tabs.clear();
    m_nextTab = 0;
}

void PageWriter::SetTab(double x, double width, PageAlign align, bool framed) {
    // With stops at 4.75 (width 1.0), x = -1 gives 5.75. When there are no stops yet, x = -1 gives
    // the left margin.
    if (x < 0) x = m_tabs.empty() ? m_left : m_tabs.back().x + m_tabs.back().width;
    m_tabs.push_back({x, width, align, framed});
}

void PageWriter::PrintTab(const QString& text) {
    if (m_nextTab >= m_tabs.size()) return; // more cells than stops: nothing to print into
    const Tab& t = m_tabs[m_nextTab++];
    const QRectF box(t.x, m_y, t.width, m_canvas.LineHeight(m_font));
    if (t.framed) m_canvas.DrawFrame(box);
    // A little air between a frame and its text.
    const double pad = t.framed ? 0.03 : 0;
    // Only a framed cell narrows its text box, by 0.03 inch on each side; an unframed cell uses
    // its full width.
    m_canvas.DrawText(box.adjusted(pad, 0, -pad, 0), text, m_font, t.align);
}

void PageWriter::PrintTab(const QString& text, bool bold) {
    const bool was = m_font.bold;
    m_font.bold = bold;
    PrintTab(text);
    // The previous bold state comes back after the cell, so the writer's own font is unchanged for
    // later cells and lines.
    m_font.bold = was;
}

void PageWriter::PrintBitmapRect(double x1, double y1, double x2, double y2, const QImage& image) {
    // The rectangle is normalized, so the two corners may be given in either order.
    m_canvas.DrawImage(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(), image);
}

// ------------------------------------------------------------ painter

PainterCanvas::PainterCanvas(QPainter& painter, QPagedPaintDevice& device)
    : m_painter(painter), m_target(device), m_device(&device),
      m_paper(device.pageLayout().fullRectPoints().size() / 72.0), m_dpiX(device.logicalDpiX()),
      m_dpiY(device.logicalDpiY()) {}

PainterCanvas::PainterCanvas(QPainter& painter, QPaintDevice& image, const QSizeF& paper, double dpi)
    : m_painter(painter), m_target(image), m_device(nullptr), m_paper(paper), m_dpiX(dpi), m_dpiY(dpi) {}

QRectF PainterCanvas::device(const QRectF& r) const {
    // The painter's origin is the printable area's corner; positions are from the paper's.
    const QRectF paper = m_device ? m_device->pageLayout().paintRectPixels(int(m_dpiX)) : QRectF();
    return QRectF(r.x() * m_dpiX - paper.x(), r.y() * m_dpiY - paper.y(), r.width() * m_dpiX,
                  r.height() * m_dpiY);
}

static QFont qtFont(const PageFont& f) {
    QFont font(f.family);
    font.setPointSizeF(f.points);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

double TextWidth(const QString& text, const PageFont& font) {
    // The 1200-dpi measuring image is built once. The advance in its pixels divided by 1200 gives
    // inches, so 600 pixels is half an inch on any canvas.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(int(1200 / 0.0254));
        image.setDotsPerMeterY(int(1200 / 0.0254));
        return image;
    }();
    return QFontMetricsF(qtFont(font), &device).horizontalAdvance(text) / 1200.0;
}

void PainterCanvas::DrawText(const QRectF& box, const QString& text, const PageFont& font, PageAlign align) {
    m_painter.setFont(qtFont(font));
    const Qt::Alignment a = Qt::AlignVCenter | (align == PageAlign::Left     ? Qt::AlignLeft
                                                : align == PageAlign::Center ? Qt::AlignHCenter
                                                                             : Qt::AlignRight);
    // The text stays on a single line and is centred vertically in its line-high box.
    m_painter.drawText(device(box), int(a) | Qt::TextSingleLine, text);
}

void PainterCanvas::DrawFrame(const QRectF& box) {
    m_painter.save();
    // A zero-width pen draws a cosmetic hairline whatever the resolution; save and restore keep
    // the painter's pen and brush for later text.
    m_painter.setPen(QPen(Qt::black, 0));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(device(box));
    m_painter.restore();
}

void PainterCanvas::FillRect(const QRectF& box) {
    m_painter.fillRect(device(box), Qt::black);
}

void PainterCanvas::DrawImage(const QRectF& box, const QImage& image) {
    m_painter.drawImage(device(box), image);
}

void PainterCanvas::NewPage() {
    if (m_device) m_device->newPage();
}

QSizeF PainterCanvas::PaperSize() const {
    return m_paper;
}

double PainterCanvas::LineHeight(const PageFont& font) const {
    // The font's height is measured on the target device and divided by its vertical dpi to give
    // inches.
    return QFontMetricsF(qtFont(font), &m_target).height() / m_dpiY;
}

// ------------------------------------------------------------ image

ImagePage::ImagePage(const QSizeF& paper, double dpi)
    : m_image(std::max(1, int(paper.width() * dpi)), std::max(1, int(paper.height() * dpi)), QImage::Format_RGB32) {
    // Dots per meter follow from dpi, so fonts measured on the image scale with it: 110 dpi gives
    // int(110 / 0.0254) = 4330.
    m_image.setDotsPerMeterX(int(dpi / 0.0254));
    m_image.setDotsPerMeterY(int(dpi / 0.0254));
    m_image.fill(Qt::white);
    m_painter = new QPainter(&m_image);
    m_canvas = new PainterCanvas(*m_painter, m_image, paper, dpi);
    // The writer uses the canvas and the canvas uses the painter, so the destructor deletes them
    // in the reverse order.
    m_writer = new PageWriter(*m_canvas);
}

ImagePage::~ImagePage() {
    delete m_writer;
    delete m_canvas;
    delete m_painter;
}

const QImage& ImagePage::Image() {
    // The painter is ended before the image is handed out, so the image holds everything drawn;
    // nothing here begins it again.
    m_painter->end();
    return m_image;
}

// ------------------------------------------------------------ recording

void RecordingCanvas::DrawText(const QRectF& box, const QString& text, const PageFont& font, PageAlign align) {
    marks.push_back({m_page, box, text, font, align});
}

void RecordingCanvas::DrawFrame(const QRectF& box) {
    // Non-text marks carry an empty text and a default font; only their flags tell them apart.
    Mark m{m_page, box, {}, {}, PageAlign::Left};
    m.frame = true;
    marks.push_back(m);
}

void RecordingCanvas::FillRect(const QRectF& box) {
    Mark m{m_page, box, {}, {}, PageAlign::Left};
    m.fill = true;
    marks.push_back(m);
}

void RecordingCanvas::DrawImage(const QRectF& box, const QImage&) {
    Mark m{m_page, box, {}, {}, PageAlign::Left};
    m.image = true;
    marks.push_back(m);
}

QStringList RecordingCanvas::Texts(int page) const {
    QStringList texts;
    for (const Mark& m : marks)
        if (!m.frame && !m.image && !m.fill && (page == 0 || m.page == page)) texts.append(m.text);
    return texts;
}

const RecordingCanvas::Mark* RecordingCanvas::Find(const QString& text) const {
    for (const Mark& m : marks)
        if (!m.frame && !m.image && !m.fill && m.text.contains(text)) return &m;
    return nullptr;
}

// ------------------------------------------------------------ pdf

void WritePdf(const QString& path, const std::function<void(PageWriter&)>& render, const Paper& paper) {
    // Written beside the target and put in its place only when complete: a
    // print that fails halfway leaves no half file and keeps an older one.
    const QString part = path + QStringLiteral(".part");
    {
        QPdfWriter pdf(part);
        if (paper.size.isValid()) {
            // ExactMatch keeps the custom size in inches instead of snapping it to a standard
            // size; portrait keeps its width and height as given.
            pdf.setPageSize(QPageSize(paper.size, QPageSize::Inch, QString(), QPageSize::ExactMatch));
            pdf.setPageOrientation(QPageLayout::Portrait);
        } else {
            pdf.setPageSize(QPageSize(QPageSize::A4));
            pdf.setPageOrientation(paper.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        }
        // Zero margins put the printable area at the paper's corner, so positions measured from
        // the paper need no offset.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setResolution(300);
        QPainter painter;
        // If the painter cannot begin, the exception is thrown before anything is rendered.
        if (!painter.begin(&pdf)) throw std::runtime_error("Cannot write " + path.toStdString());
        try {
            PainterCanvas canvas(painter, pdf);
            PageWriter writer(canvas);
            render(writer);
        } catch (...) {
            // The painter is ended and the part file removed before the exception goes on, so a
            // file already at path is left untouched.
            painter.end();
            QFile::remove(part);
            throw;
        }
        if (!painter.end()) {
            QFile::remove(part);
            throw std::runtime_error("Cannot write " + path.toStdString());
        }
    }
    // Renaming happens only after the painter has finished the file; a failed rename removes the
    // part file and reports the path.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        throw std::runtime_error("Cannot write " + path.toStdString());
    }
}

} // namespace zelko

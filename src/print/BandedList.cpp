/*
 * Prints a table with a caption row and page numbers onto a PageWriter. The constructor sets
 * margins and one tab stop per column, then prints the optional title and the captions. Line and
 * Summary check for room first and, when a page is full, print the footer, start a new page and
 * repeat the captions. LinesReport uses LinesPerPage to split its rows into pages up front. That
 * lets RenderPage draw any single page with a fresh BandedList numbered page + 1.
 */
#include "print/BandedList.h"

namespace zelko {

BandedList::BandedList(PageWriter& writer, const QString& title, std::vector<ListColumn> columns, double points,
                       int firstPage)
    : m_writer(writer), m_title(title), m_columns(std::move(columns)), m_points(points), m_firstPage(firstPage),
      m_writerPage(writer.Page()) {
    m_writer.SetMargins(kMargin, kMargin);
    m_writer.GotoXY(kMargin, kMargin);
    m_writer.ClearTabs();
    // The columns are laid left to right from the margin, each starting where the previous one's
    // width ends.
    double x = kMargin;
    for (const ListColumn& c : m_columns) {
        m_writer.SetTab(x, c.width, c.align, false);
        x += c.width;
    }
    if (!m_title.isEmpty()) {
        m_writer.SetFont(QStringLiteral("Arial"), m_points + 4, true);
        m_writer.Print(m_title);
        m_writer.NewLine();
        m_writer.NewLine();
    }
    pageHead();
}

int BandedList::LinesPerPage(const PageWriter& writer, bool withTitle, double points) {
    const PageFont line{QStringLiteral("Arial"), points};
    const PageFont title{QStringLiteral("Arial"), points + 4, true};
    const double height = writer.LineHeight(line);
    // As the list lays itself out: the title's two lines, the captions,
    // then lines while one more fits above the foot's line.
    double y = kMargin + (withTitle ? 2 * writer.LineHeight(title) : 0) + writer.LineHeight(PageFont{line.family, points, true});
    // One line is kept free above the bottom margin for the footer, as ensureRoom does.
    const double bottom = writer.PaperSize().height() - kMargin - height;
    int lines = 0;
    while (y + height <= bottom) {
        y += height;
        ++lines;
    }
    return lines;
}

void BandedList::pageHead() {
    // A caption wider than its column prints smaller until it fits.
    for (const ListColumn& c : m_columns) {
        PageFont font{QStringLiteral("Arial"), m_points, true};
        // Shrinks the caption in half-point steps, leaving 0.04 of slack in the column. It stops
        // at 5 points even if the text still does not fit; from 10 points that takes at most ten
        // steps.
        while (font.points > 5 && TextWidth(c.caption, font) > c.width - 0.04)
            font.points -= 0.5;
        m_writer.SetFont(font.family, font.points, true);
        m_writer.PrintTab(c.caption);
    }
    m_writer.SetFont(QStringLiteral("Arial"), m_points, true);
    m_writer.NewLine();
    m_writer.SetFont(QStringLiteral("Arial"), m_points);
}

void BandedList::foot() {
    // The font and vertical position are saved and restored, so the caller continues exactly where
    // it was after the footer is drawn.
    const PageFont font = m_writer.Font();
    const double y = m_writer.YPos();
    m_writer.SetFont(QStringLiteral("Arial"), m_points - 1);
    m_writer.GotoXY(kMargin, m_writer.PaperSize().height() - kMargin - m_writer.LineHeight());
    m_writer.PrintRight(QStringLiteral("Page ") + QString::number(m_firstPage + m_writer.Page() - m_writerPage),
                        m_writer.PaperSize().width() - kMargin);
    m_writer.SetFont(font.family, font.points, font.bold, font.italic);
    m_writer.GotoXY(kMargin, y);
}

void BandedList::ensureRoom(int lines) {
    // The foot keeps one line of its own at the bottom margin.
    const double bottom = m_writer.PaperSize().height() - kMargin - m_writer.LineHeight();
    // The check uses the current font's line height, so it assumes rows are printed in that font.
    if (m_writer.YPos() + lines * m_writer.LineHeight() <= bottom) return;
    foot();
    m_writer.NewPage();
    pageHead();
}

void BandedList::row(const QStringList& cells, bool bold) {
    m_writer.SetBold(bold);
    for (int i = 0; i < int(m_columns.size()); ++i) m_writer.PrintTab(cells.value(i));
    m_writer.NewLine();
    m_writer.SetBold(false);
}

void BandedList::Line(const QStringList& cells) {
    ensureRoom(1);
    row(cells, false);
}

void BandedList::Summary(const QStringList& cells) {
    // Two lines are needed, one blank and one bold; the footer then closes the final page.
    ensureRoom(2);
    m_writer.NewLine();
    row(cells, true);
    foot();
}

LinesReport::LinesReport(QString title, std::vector<ListColumn> columns,
                         std::vector<QStringList> lines, QStringList summary, double points,
                         bool landscape)
    : m_title(std::move(title)), m_columns(std::move(columns)), m_lines(std::move(lines)),
      m_summary(std::move(summary)), m_points(points), m_landscape(landscape) {}

std::size_t LinesReport::firstLine(int page, int first, int next) const {
    // Page 0 starts at row 0 and page p starts at row first + (p-1)*next. With first 40 and next
    // 45, page 2 starts at row 85.
    return page == 0 ? 0 : std::size_t(first) + std::size_t(page - 1) * std::size_t(next);
}

int LinesReport::PageCount(const PageWriter& writer) {
    const int first = BandedList::LinesPerPage(writer, true, m_points);
    const int next = BandedList::LinesPerPage(writer, false, m_points);
    // With 100 rows, first 40 and next 45, page starts 40 and 85 are below 100, but 130 is not, so
    // there are 3 pages. With no rows, one page remains.
    int pages = 1;
    while (firstLine(pages, first, next) < m_lines.size())
        ++pages;
    // The summary takes a blank line and its own: on the last page, or next.
    const std::size_t onLast = m_lines.size() - firstLine(pages - 1, first, next);
    // In the example, 15 rows on the last page plus 2 fits within 45, so no page is added. If it
    // did not fit, the summary would get a page of its own.
    if (onLast + 2 > std::size_t(pages == 1 ? first : next)) ++pages;
    return pages;
}

void LinesReport::RenderPage(int page, PageWriter& writer) {
    const int first = BandedList::LinesPerPage(writer, true, m_points);
    const int next = BandedList::LinesPerPage(writer, false, m_points);
    const int pages = PageCount(writer);
    BandedList list(writer, page == 0 ? m_title : QString(), m_columns, m_points, page + 1);
    // from is clamped, so a page holding only the summary prints no rows.
    const std::size_t from = std::min(m_lines.size(), firstLine(page, first, next));
    const std::size_t to = std::min(m_lines.size(), from + std::size_t(page == 0 ? first : next));
    for (std::size_t i = from; i < to; ++i)
        list.Line(m_lines[i]);
    if (page == pages - 1)
        list.Summary(m_summary);
    else
        list.EndPage();
}

} // namespace zelko

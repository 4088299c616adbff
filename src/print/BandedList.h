#pragma once
// A banded list on the page writer, the shape of every printed list: a
// title on the first page, the column captions (bold) at the top of every
// page, one detail line per record, a summary band after the last, and the
// page number at the foot. A line that would not fit starts a new page.
//
//     BandedList list(writer, u"Monthly Invoices from: …"_s,
//                     {{u"Inv No"_s, 0.8}, {u"Total"_s, 1.0, PageAlign::Right}});
//     for (const Sale& s : sales) list.Line({s.number, FormatMoney(s.total)});
//     list.Summary({u"Total:"_s, FormatMoney(sum)});

#include "print/PageWriter.h"
#include "print/PagedReport.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zelko {

struct ListColumn {
    QString caption;
    double width; // inches
    PageAlign align = PageAlign::Left;
};

class BandedList {
public:
    // Starts the first page with the title (none when empty) and the
    // captions. The columns are laid out from the left margin in their
    // order. firstPage numbers the first page at its foot.
    BandedList(PageWriter& writer, const QString& title, std::vector<ListColumn> columns, double points = 8,
               int firstPage = 1);
    // Detail lines that fit on one page, with or without the title: a
    // paged report gives each page exactly that many.
    static int LinesPerPage(const PageWriter& writer, bool withTitle, double points = 8);
    // Ends a page of a paged report: its number at the foot.
    void EndPage() { foot(); }
    // A detail line: one text per column.
    void Line(const QStringList& cells);
    // The summary band: a rule, then the texts in bold.
    void Summary(const QStringList& cells);
    int Pages() const { return m_writer.Page(); }

    static constexpr double kMargin = 0.5; // inches, every side

private:
    void pageHead();
    void row(const QStringList& cells, bool bold);
    void ensureRoom(int lines);
    void foot();

    PageWriter& m_writer;
    QString m_title;
    std::vector<ListColumn> m_columns;
    double m_points;
    int m_firstPage, m_writerPage;
};

// A banded list whose lines are all known, laid out a page at a time: the
// preview shows its first page at once however long it is. The summary
// closes the last page, or a page of its own when that one is full.
class LinesReport : public PagedReport {
public:
    LinesReport(QString title, std::vector<ListColumn> columns, std::vector<QStringList> lines,
                QStringList summary, double points = 8, bool landscape = false);
    int PageCount(const PageWriter& writer) override;
    void RenderPage(int page, PageWriter& writer) override;
    bool Landscape() const override { return m_landscape; }
    const QString& Title() const { return m_title; }

private:
    // The first line of a page, from 0.
    std::size_t firstLine(int page, int first, int next) const;
    QString m_title;
    std::vector<ListColumn> m_columns;
    std::vector<QStringList> m_lines;
    QStringList m_summary;
    double m_points;
    bool m_landscape;
};

} // namespace zelko

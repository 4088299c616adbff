#pragma once
// A report laid out one page at a time, on demand: the preview shows the
// first page without waiting for the last, and printing walks them all.

#include <QSizeF>
#include <functional>

namespace zelko {

class PageWriter;

class PagedReport {
public:
    virtual ~PagedReport() = default;
    // The pages on this writer's paper and fonts.
    virtual int PageCount(const PageWriter& writer) = 0;
    // Draws page `page` (from 0) on the writer's current page.
    virtual void RenderPage(int page, PageWriter& writer) = 0;
    virtual bool Landscape() const { return false; }
    // The paper of a page, in inches: A4 unless the report has its own (labels).
    virtual QSizeF PaperSize() const {
        return Landscape() ? QSizeF(11.69, 8.27) : QSizeF(8.27, 11.69);
    }
};

// Every page in order on one writer (a printer, a PDF file, a test).
void RenderAllPages(PagedReport& report, PageWriter& writer);

// What the print dialog asked for: pages first to last (from 1; 0 and 0 for
// all of them), each `copies` times, collated (1 2 3, 1 2 3) or not
// (1 1, 2 2, 3 3).
struct PageRange {
    int first = 0, last = 0;
    int copies = 1;
    bool collate = true;
};
// Draws the pages of the range; `step(done, total)` is asked after each
// page and stops the printing when it answers false. True when every page
// was drawn.
bool RenderPageRange(PagedReport& report, PageWriter& writer, const PageRange& range,
                     const std::function<bool(int done, int total)>& step = {});

} // namespace zelko

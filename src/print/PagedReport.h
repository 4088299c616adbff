#pragma once
// A report laid out one page at a time, on demand: the preview shows the
// first page without waiting for the last, and printing walks them all.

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
};

// Every page in order on one writer (a printer, a PDF file, a test).
void RenderAllPages(PagedReport& report, PageWriter& writer);

} // namespace zelko

/*
 * Drives a paged report onto one writer, either every page in order or a print dialog's range with
 * its copies. A new writer page is started before every page except the first, so the report draws
 * each page on a fresh sheet.
 */
#include "print/PagedReport.h"

#include "print/PageWriter.h"

#include <algorithm>
#include <vector>

namespace zelko {

void RenderAllPages(PagedReport& report, PageWriter& writer) {
    const int pages = report.PageCount(writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) writer.NewPage();
        report.RenderPage(page, writer);
    }
}

bool RenderPageRange(PagedReport& report, PageWriter& writer, const PageRange& range,
                     const std::function<bool(int done, int total)>& step) {
    const int pages = report.PageCount(writer);
    // Example: with 5 pages and a range of 7 to 9, first becomes 5 and last becomes clamp(9, 5, 5)
    // = 5. A first of 0 means 1, and a last of 0 means the last page.
    const int first = range.first > 0 ? std::min(range.first, pages) : 1;
    const int last = range.last > 0 ? std::clamp(range.last, first, pages) : pages;
    const int copies = std::max(1, range.copies);
    std::vector<int> order; // pages from 0, in the order they come out
    // Example: for pages 1 to 2 with 2 copies, collated gives 0 1 0 1 and uncollated gives 0 0 1
    // 1.
    for (int c = 0; c < (range.collate ? copies : 1); ++c)
        for (int page = first - 1; page < last; ++page)
            for (int k = 0; k < (range.collate ? 1 : copies); ++k) order.push_back(page);
    const int total = int(order.size());
    for (int i = 0; i < total; ++i) {
        if (i > 0) writer.NewPage();
        report.RenderPage(order[std::size_t(i)], writer);
        if (step && !step(i + 1, total)) return false;
    }
    return true;
}

} // namespace zelko

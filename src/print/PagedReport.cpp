#include "print/PagedReport.h"

#include "print/PageWriter.h"

namespace zelko {

void RenderAllPages(PagedReport& report, PageWriter& writer) {
    const int pages = report.PageCount(writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0) writer.NewPage();
        report.RenderPage(page, writer);
    }
}

} // namespace zelko

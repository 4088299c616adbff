// Printing a paged report: the pages, copies and order the print dialog
// asked for, stopping when cancelled; document titles as file names.
#include "print/PageWriter.h"
#include "print/PagedReport.h"
#include "print/ui/PrintOutput.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// A report of many pages that notes which it was asked to draw.
struct CountingReport : PagedReport {
    explicit CountingReport(int pages) : pages(pages) {}
    int PageCount(const PageWriter&) override { return pages; }
    void RenderPage(int page, PageWriter& writer) override {
        drawn.push_back(page + 1);
        writer.PrintLeft(u"page "_s + QString::number(page + 1), 1);
    }
    int pages;
    std::vector<int> drawn;
};

TEST(PrintTest, ThePagesCopiesAndOrderAskedForAndNothingAfterACancel) {
    struct Case {
        const char* what;
        PageRange range;
        std::vector<int> drawn;
    };
    const Case cases[] = {
        {"page 2 of 2,000", {2, 2, 1, true}, {2}},
        {"pages 3 to 4, two collated copies", {3, 4, 2, true}, {3, 4, 3, 4}},
        {"pages 3 to 4, two copies not collated", {3, 4, 2, false}, {3, 3, 4, 4}},
        {"to beyond the last page", {1999, 5000, 1, true}, {1999, 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingReport report(2000);
        RecordingCanvas canvas;
        PageWriter writer(canvas);
        EXPECT_TRUE(RenderPageRange(report, writer, c.range));
        EXPECT_EQ(report.drawn, c.drawn);
        EXPECT_EQ(canvas.Pages(), int(c.drawn.size()));
    }
    // Every page when no range was chosen; a cancel stops at once.
    CountingReport report(2000);
    RecordingCanvas canvas;
    PageWriter writer(canvas);
    EXPECT_FALSE(RenderPageRange(report, writer, {}, [](int done, int total) {
        EXPECT_EQ(total, 2000);
        return done < 5;
    }));
    EXPECT_EQ(report.drawn, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(PrintTest, ADocumentsTitleMakesAFileNameTheDialogTakes) {
    EXPECT_EQ(FileNameFor(u"Stock List for 2026/12/12"_s), u"Stock List for 2026-12-12"_s);
    EXPECT_EQ(FileNameFor(u"A:B*C?\"D\"<E>|F\\G"_s), u"A-B-C--D--E--F-G"_s);
    EXPECT_EQ(FileNameFor(u"  "_s), u"document"_s);
}

} // namespace

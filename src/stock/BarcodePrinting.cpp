/*
 * Collects the stock items a label print covers and hands the finished pages to the label windows.
 * Print checks the view's choices, then builds a row report (Rows) or a sheet report (Sheets).
 * Both go through texts, which walks the items forEachItem reads, turns each into label texts and
 * notes the items whose codes would not scan. forEachItem reads changed-since stock, all stock, or
 * the current sale's or transfer's lines, depending on the mode and view. The view must be filled
 * in through view() before Print or Render; PrintItem is a separate static path for one item.
 */
#include "stock/BarcodePrinting.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "stock/Labels.h"

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// A page shorter than this ends a paged read, so a full last page costs one more, empty query.
constexpr int kPage = 500; // stock rows read at a time
const QString kColumns =
    u"SELECT Nr, LMStockNo, Barcode, Description, SalesPrice, Qty, DateChanged FROM stock_db "_s;

// Shows every unusable layout value in a single message; the returned layout already has the
// defaults in their place.
LabelLayout layoutFor(TDataForm2& data, Prompts& prompts, bool sheet = false) {
    QStringList problems;
    const LabelLayout layout =
        sheet ? LabelLayout::LoadSheet(data.ProgramDir, &problems)
              : LabelLayout::Load(data.ProgramDir, TwoAcross(*data.Settings), &problems);
    if (!problems.isEmpty())
        prompts.Message(u"The label layout has values that cannot be used; their defaults print instead:\n"_s +
                        problems.join(u'\n'));
    return layout;
}
} // namespace

BarcodePrintingLogic::BarcodePrintingLogic(TDataForm2& data, Prompts& prompts, LabelWindows& windows,
                                           const QString& mode)
    : m_data(data), m_prompts(prompts), m_windows(windows), m_mode(mode) {}

void BarcodePrintingLogic::Print() {
    // Outside "StockA" the changed-since choice is ignored, so an unset date only matters there.
    const bool changedSince = m_view.changedSince && m_mode == u"StockA";
    if (changedSince && !m_view.since.isValid()) {
        m_prompts.Message(u"Choose the date the prices changed on."_s);
        return;
    }
    // Loaded here for its problem message and PerSheet; Rows and Sheets load it again with no
    // problem list.
    const LabelLayout layout = layoutFor(m_data, m_prompts, m_view.sheet); // its problems said once
    // Checked before any stock is read, so a bad start place costs no queries.
    if (m_view.sheet && (m_view.startAt < 1 || m_view.startAt > layout.PerSheet())) {
        m_prompts.Message(u"A sheet holds labels 1 to "_s + QString::number(layout.PerSheet()) +
                          u": start at one of them."_s);
        return;
    }
    // Every label's bars carry its item's code, or nothing is printed and
    // the items that would not are named.
    QStringList faults;
    // Counts the faulty items past the first 20 that texts lists by name.
    int more = 0;
    // Runs after the whole report is built, so all faults are known; faults block printing before
    // the empty check is made.
    auto print = [&](PagedReport& labels, int count) {
        if (!faults.isEmpty()) {
            m_prompts.Message(
                u"These items' labels would not scan as their codes, so nothing was printed:\n"_s +
                faults.join(u'\n') +
                (more ? u"\n\u2026 and "_s + QString::number(more) + u" more."_s : QString()));
            return;
        }
        // Only an empty changed-since read gets a message; other modes with no labels still reach
        // PrintLabels.
        if (count == 0 && changedSince) {
            m_prompts.Message(u"No stocked item with a barcode has changed since "_s +
                              m_view.since.toString(ShortDateFormat()) + u"."_s);
            return;
        }
        // One copy: each label is already its own row or place in the report.
        m_windows.PrintLabels(u"Output Options"_s, labels, 1);
    };
    if (m_view.sheet) {
        LabelSheetReport labels = Sheets(&faults, &more);
        print(labels, labels.Labels());
    } else {
        LabelRowsReport labels = Rows(&faults, &more);
        print(labels, labels.Rows());
    }
}

// Stops all reading as soon as use returns false, which is how texts enforces the limit without
// reading further pages.
void BarcodePrintingLogic::forEachItem(
    const std::function<bool(const Row& item, double qty)>& use) {
    const SettingsFile& settings = *m_data.Settings;
    // The range, its ends bound: text comparison, both ends included.
    const QString rangeColumn =
        settings.ReadBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, false) ? u"LMStockNo"_s : u"Barcode"_s;
    const QString range =
        m_view.range ? u" and "_s + rangeColumn + u" Between ? AND ?"_s : QString();
    // The range placeholders come before every paging placeholder, which is why bindRange is
    // called first on each statement.
    const QString stocked = u"Where NonStockItem = 'False' and Qty > 0 and Barcode <> ''"_s + range;
    auto bindRange = [this](Statement& select) {
        if (m_view.range) select.Bind(m_view.from).Bind(m_view.to);
    };
    if (m_mode == u"StockA" && m_view.changedSince) {
        // The items changed on or after the date, a page at a time in the
        // order of (DateChanged, Nr): the rest of the last page's day, then
        // the days after it, each an index range.
        // The index is named: with a day long ago most rows match, and a
        // scan of them all and a sort is what the server would pick.
        const QString changed = kColumns + u"FORCE INDEX (stock_datechanged) "_s + stocked;
        // DateChanged and Nr of the previous page's last row; empty before the first page.
        std::optional<std::pair<int, qlonglong>> last;
        for (;;) {
            std::vector<Row> items;
            if (!last) {
                Statement select(m_data.Connection,
                                 changed +
                                     u" and DateChanged >= ? Order by DateChanged, Nr limit ?"_s);
                bindRange(select);
                items = select.Bind(DateToInt(m_view.since)).Bind(kPage).Rows();
            } else {
                // Keyset paging over (DateChanged, Nr): the first half finishes the last day after
                // its Nr, the second takes later days, each capped at kPage, and the outer limit
                // trims the merge to one page. Bind order: range, day, Nr, page, range, day, page,
                // page.
                Statement select(
                    m_data.Connection,
                    u"("_s + changed +
                        u" and DateChanged = ? and Nr > ? Order by Nr limit ?) UNION ALL ("_s +
                        changed +
                        u" and DateChanged > ? Order by DateChanged, Nr limit ?)"
                        " Order by DateChanged, Nr limit ?"_s);
                bindRange(select);
                select.Bind(last->first).Bind(last->second).Bind(kPage);
                bindRange(select);
                items = select.Bind(last->first).Bind(kPage).Bind(kPage).Rows();
            }
            // Column 5 is Qty, so stock rows get as many labels as are in stock.
            for (const Row& item : items)
                if (!use(item, item.Number(5))) return;
            if (int(items.size()) < kPage) return;
            // Column 6 is DateChanged, held as the integer DateToInt produces; column 0 is Nr.
            last = std::pair(int(items.back().Long(6)), items.back().Long(0));
        }
    }
    // Reached in "StockA" only without changed-since, because the loop above is left only by
    // return.
    if (m_mode == u"StockA") {
        // Every stocked item with a barcode, read a page at a time by Nr.
        qlonglong after = 0;
        for (;;) {
            Statement select(m_data.Connection,
                             kColumns + stocked + u" and Nr > ? Order by Nr limit ?"_s);
            bindRange(select);
            const std::vector<Row> items = select.Bind(after).Bind(kPage).Rows();
            for (const Row& item : items)
                if (!use(item, item.Number(5))) return;
            if (int(items.size()) < kPage) return;
            // The next page starts after the highest Nr read, so no row is read twice even if rows
            // change meanwhile.
            after = items.back().Long(0);
        }
    }
    // The lines of the current sale or transfer, each its item's labels.
    const Dataset& lines =
        m_mode == u"StockT" ? m_data.StocktrnsferItemTable : m_data.InvoiceItemTable;
    // Any mode but "StockA" and "StockT" reads the invoice lines. Each line's StockNo is looked up
    // by Nr with no stocked filter; the quantity comes from the line, and a line whose item is
    // missing or out of range is skipped.
    for (int row = 0; row < lines.RecordCount(); ++row) {
        Statement select(m_data.Connection, kColumns + u"Where Nr = ?"_s + range);
        select.Bind(lines.ValueAt(row, u"StockNo"_s));
        // Bound after the Nr because the range placeholders follow "Nr = ?" in this query.
        if (m_view.range) select.Bind(m_view.from).Bind(m_view.to);
        if (const std::optional<Row> item = select.First())
            if (!use(*item, lines.ValueAt(row, u"Qty"_s).toDouble())) return;
    }
}

std::vector<LabelText> BarcodePrintingLogic::texts(bool twoAcross, const LabelLayout& layout,
                                                   QStringList* faults, int* more) {
    const SettingsFile& settings = *m_data.Settings;
    std::vector<LabelText> rows;
    forEachItem([&](const Row& item, double qty) {
        const LabelText text =
            LabelTextOf(settings, item.Text(1), item.Text(2), item.Text(3), item.Number(4));
        // Rows two across round half of the quantity: qty 5 gives 3 rows; on sheets (twoAcross
        // false) qty 5 gives 5 labels.
        const int wanted = LabelRows(qty, twoAcross);
        if (wanted <= 0) return true; // no label: its code is not asked about
        // The limit counts rows or labels, not items; once reached, the next item's code is not
        // checked.
        if (m_view.limit != 0 && int(rows.size()) >= m_view.limit) return false;
        // Checked once an item, before its rows are added; a faulty item still adds rows, but
        // Print prints nothing when any fault is listed.
        if (faults)
            if (const QString problem = LabelCodeProblem(text.code, layout);
                !problem.isEmpty()) {
                // Only the first 20 are named; the rest are counted in *more when it is given.
                if (faults->size() < 20)
                    faults->append(text.name + u" ("_s + text.code + u"): "_s + problem);
                else if (more)
                    ++*more;
            }
        for (int n = wanted; n > 0; --n) {
            // The limit can cut an item short: limit 4 with items wanting 3 rows each gives 3 rows
            // of the first and 1 of the second.
            if (m_view.limit != 0 && int(rows.size()) + 1 > m_view.limit) return false;
            rows.push_back(text); // the item's texts, shared by its rows
        }
        return true;
    });
    return rows;
}

// The layout is loaded without a problem list, since Print has already shown its problems.
LabelRowsReport BarcodePrintingLogic::Rows(QStringList* faults, int* more) {
    const bool two = TwoAcross(*m_data.Settings);
    LabelLayout layout = LabelLayout::Load(m_data.ProgramDir, two, nullptr);
    std::vector<LabelText> rows = texts(two, layout, faults, more);
    return LabelRowsReport(std::move(layout), std::move(rows));
}

// Passes false so each unit of quantity is one label; startAt goes to the report as is.
LabelSheetReport BarcodePrintingLogic::Sheets(QStringList* faults, int* more) {
    LabelLayout layout = LabelLayout::LoadSheet(m_data.ProgramDir, nullptr);
    std::vector<LabelText> labels = texts(false, layout, faults, more);
    return LabelSheetReport(std::move(layout), std::move(labels), m_view.startAt);
}

// Always row labels, whatever the view's sheet choice, and with no code check.
int BarcodePrintingLogic::Render(PageWriter& writer) {
    LabelRowsReport labels = Rows();
    RenderAllPages(labels, writer);
    return labels.Rows();
}

// Works on the stock table's current record; nothing happens when the table is closed or empty.
void BarcodePrintingLogic::PrintItem(TDataForm2& data, Prompts& prompts, LabelWindows& windows, bool itemQty) {
    const Dataset& stock = data.StockTable;
    if (!stock.Active() || stock.IsEmpty()) return;
    const LabelLayout layout = layoutFor(data, prompts);
    const double qty = stock.Number(u"Qty"_s);
    // Copies go to the printer rather than into the report: qty 1 two across gives round(0.5) = 1
    // copy, qty 0.4 gives 0 and a message.
    const int copies = itemQty ? LabelRows(qty, TwoAcross(*data.Settings)) : 1;
    if (copies < 1) {
        prompts.Message(u"A quantity of "_s + QString::number(qty, 'g', 15) + u" gives no labels."_s);
        return;
    }
    const LabelText text = LabelTextOf(*data.Settings, stock.Text(u"LMStockNo"_s), stock.Text(u"Barcode"_s),
                                       stock.Text(u"Description"_s), stock.Number(u"SalesPrice"_s));
    // Checked against the loaded layout, so a barcode box too narrow at its dpi also stops
    // printing.
    if (const QString problem = LabelCodeProblem(text.code, layout); !problem.isEmpty()) {
        prompts.Message(u"The label of "_s + text.name + u" would not scan as its code "_s +
                        text.code + u": "_s + problem + u". Nothing was printed."_s);
        return;
    }
    LabelRowsReport label(layout, {text});
    windows.PrintLabels(u"Output Options"_s, label, copies);
}

} // namespace zelko

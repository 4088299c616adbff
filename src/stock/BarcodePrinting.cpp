#include "stock/BarcodePrinting.h"

#include "core/DataForm2.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "stock/Labels.h"

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
constexpr int kPage = 500; // stock rows read at a time
const QString kColumns = u"SELECT Nr, LMStockNo, Barcode, Description, SalesPrice, Qty FROM stock_db "_s;

LabelLayout layoutFor(TDataForm2& data, Prompts& prompts) {
    QStringList problems;
    const LabelLayout layout = LabelLayout::Load(data.ProgramDir, TwoAcross(*data.Settings), &problems);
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
    layoutFor(m_data, m_prompts); // its problems said once
    // Every label's bars carry its item's code, or nothing is printed and
    // the items that would not are named.
    QStringList faults;
    int more = 0;
    LabelRowsReport labels = Rows(&faults, &more);
    if (!faults.isEmpty()) {
        m_prompts.Message(
            u"These items' labels would not scan as their codes, so nothing was printed:\n"_s +
            faults.join(u'\n') +
            (more ? u"\n\u2026 and "_s + QString::number(more) + u" more."_s : QString()));
        return;
    }
    m_windows.PrintLabels(u"Output Options"_s, labels, 1);
}

void BarcodePrintingLogic::forEachItem(
    const std::function<bool(const Row& item, double qty)>& use) {
    const SettingsFile& settings = *m_data.Settings;
    // The range, its ends bound: text comparison, both ends included.
    const QString rangeColumn =
        settings.ReadBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, false) ? u"LMStockNo"_s : u"Barcode"_s;
    const QString range =
        m_view.range ? u" and "_s + rangeColumn + u" Between ? AND ?"_s : QString();
    if (m_mode == u"StockA") {
        // Every stocked item with a barcode, read a page at a time by Nr.
        qlonglong after = 0;
        for (;;) {
            Statement select(m_data.Connection, kColumns + u"Where NonStockItem = 'False' and Qty > 0 and Barcode <> ''"_s +
                                                    range + u" and Nr > ? Order by Nr limit ?"_s);
            if (m_view.range) select.Bind(m_view.from).Bind(m_view.to);
            const std::vector<Row> items = select.Bind(after).Bind(kPage).Rows();
            for (const Row& item : items)
                if (!use(item, item.Number(5))) return;
            if (int(items.size()) < kPage) return;
            after = items.back().Long(0);
        }
    }
    // The lines of the current sale or transfer, each its item's labels.
    const Dataset& lines =
        m_mode == u"StockT" ? m_data.StocktrnsferItemTable : m_data.InvoiceItemTable;
    for (int row = 0; row < lines.RecordCount(); ++row) {
        Statement select(m_data.Connection, kColumns + u"Where Nr = ?"_s + range);
        select.Bind(lines.ValueAt(row, u"StockNo"_s));
        if (m_view.range) select.Bind(m_view.from).Bind(m_view.to);
        if (const std::optional<Row> item = select.First())
            if (!use(*item, lines.ValueAt(row, u"Qty"_s).toDouble())) return;
    }
}

LabelRowsReport BarcodePrintingLogic::Rows(QStringList* faults, int* more) {
    QStringList ignored;
    const bool two = TwoAcross(*m_data.Settings);
    LabelLayout layout = LabelLayout::Load(m_data.ProgramDir, two, &ignored);
    const SettingsFile& settings = *m_data.Settings;
    std::vector<LabelText> rows;
    forEachItem([&](const Row& item, double qty) {
        const LabelText text =
            LabelTextOf(settings, item.Text(1), item.Text(2), item.Text(3), item.Number(4));
        const int wanted = LabelRows(qty, two);
        if (wanted <= 0) return true; // no label: its code is not asked about
        if (m_view.limit != 0 && int(rows.size()) >= m_view.limit) return false;
        if (faults)
            if (const QString problem = LabelCodeProblem(text.code, layout.symbology);
                !problem.isEmpty()) {
                if (faults->size() < 20)
                    faults->append(text.name + u" ("_s + text.code + u"): "_s + problem);
                else if (more)
                    ++*more;
            }
        for (int n = wanted; n > 0; --n) {
            if (m_view.limit != 0 && int(rows.size()) + 1 > m_view.limit) return false;
            rows.push_back(text); // the item's texts, shared by its rows
        }
        return true;
    });
    return LabelRowsReport(std::move(layout), std::move(rows));
}

int BarcodePrintingLogic::Render(PageWriter& writer) {
    LabelRowsReport labels = Rows();
    RenderAllPages(labels, writer);
    return labels.Rows();
}

void BarcodePrintingLogic::PrintItem(TDataForm2& data, Prompts& prompts, LabelWindows& windows, bool itemQty) {
    const Dataset& stock = data.StockTable;
    if (!stock.Active() || stock.IsEmpty()) return;
    const LabelLayout layout = layoutFor(data, prompts);
    const double qty = stock.Number(u"Qty"_s);
    const int copies = itemQty ? LabelRows(qty, TwoAcross(*data.Settings)) : 1;
    if (copies < 1) {
        prompts.Message(u"A quantity of "_s + QString::number(qty, 'g', 15) + u" gives no labels."_s);
        return;
    }
    const LabelText text = LabelTextOf(*data.Settings, stock.Text(u"LMStockNo"_s), stock.Text(u"Barcode"_s),
                                       stock.Text(u"Description"_s), stock.Number(u"SalesPrice"_s));
    if (const QString problem = LabelCodeProblem(text.code, layout.symbology); !problem.isEmpty()) {
        prompts.Message(u"The label of "_s + text.name + u" would not scan as its code "_s +
                        text.code + u": "_s + problem + u". Nothing was printed."_s);
        return;
    }
    LabelRowsReport label(layout, {text});
    windows.PrintLabels(u"Output Options"_s, label, copies);
}

} // namespace zelko

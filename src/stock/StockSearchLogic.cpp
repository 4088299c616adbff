#include "stock/StockSearchLogic.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "stock/LayBuyQty.h"
#include "stock/StockView.h"

using namespace Qt::StringLiterals;

namespace zelko {

const QString StockSearchLogic::kGridColumns[4] = {u"Description"_s, u"Barcode"_s, u"LMStockNo"_s,
                                                   u"ExtraDescr"_s};

QString& StockSearchLogic::SearchField() {
    static QString field;
    return field;
}

int& StockSearchLogic::HighlightedColumn() {
    static int column = -1;
    return column;
}

namespace {
bool sameColumn(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
} // namespace

StockSearchLogic::StockSearchLogic(TDataForm2& data, StockSearchOpener* opener)
    : m_data(data), m_opener(opener) {}

QString StockSearchLogic::Column(Kind kind) const {
    switch (kind) {
    case Kind::Description: return u"Description"_s;
    case Kind::Extra: return u"ExtraDescr"_s;
    case Kind::Barcode:
        return m_data.Settings->ReadBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, false) ? u"LMStockNo"_s
                                                                                   : u"Barcode"_s;
    }
    return {};
}

StockSearchLogic::ShowResult StockSearchLogic::Show() {
    ShowResult r{};
    QString& field = SearchField();
    if (sameColumn(field, u"Barcode"_s) || sameColumn(field, u"LMStockNo"_s)) {
        r.focus = Focus::Barcode;
        r.highlight = 1;
    } else if (sameColumn(field, u"ExtraDescr"_s)) {
        r.focus = Focus::Extra;
        r.highlight = 3;
    } else {
        field = u"Description"_s;
        m_order = u"Description"_s;
        r.focus = Focus::Description;
        r.highlight = 0;
    }
    HighlightedColumn() = r.highlight;
    // The shared own-stock view in the search's order: the window that
    // opened the search may have left it closed, in another order (the
    // till's is by number) or over another select.
    const Dataset& stock = m_data.StockTable;
    const QString wanted = m_order.isEmpty() ? field : m_order;
    if (!stock.Active() || !stock.HasField(u"Description"_s) || !stock.HasField(u"LMStockNo"_s) ||
        !sameColumn(stock.WindowOrderColumn(), wanted.section(u' ', 0, 0)))
        OpenOwnStock(m_data.StockTable, wanted); // its colours are read below

    const bool lmBarcode = m_data.Settings->ReadBool(u"LMSetup"_s, u"LMStockNoBarcode"_s, false);
    if (lmBarcode && m_mode == u"Invoice" && m_opener) {
        const QString text = m_opener->BarcodeText();
        if (!text.isEmpty() && m_data.StockTable.Active())
            m_data.StockTable.Locate(u"LMStockNo"_s, text, {true, true});
    }
    // Settings are read once per showing, not per cell drawn.
    m_negQty = m_data.Settings->ReadBool(u"Settings"_s, u"NegQty"_s, false);
    m_layBuys = m_data.Settings->ReadBool(u"LayBuySetup"_s, u"Enable"_s, false);
    loadColours();
    r.layBuyLabel = m_layBuys;
    return r;
}

void StockSearchLogic::ReloadOrdered() {
    OpenOwnStock(m_data.StockTable, m_order);
    loadColours();
}

// The lay-buy quantities behind the colours, read in the action that shows
// the rows, so painting never meets the database.
void StockSearchLogic::loadColours() {
    m_layBuyQty.clear();
    if (m_layBuys) m_layBuyQty = LayBuyQtyByStockCode(m_data);
}

bool StockSearchLogic::ForwardSearch(Kind kind, const QString& text) {
    Dataset& stock = m_data.StockTable;
    if (!stock.Active() || stock.IsEmpty()) return false;
    if (stock.Eof()) return false; // "Next" past the last record: nothing further
    // The rows held, then the server from there on: the cursor moves once,
    // so nothing repaints until the search stops.
    if (stock.FindForward(Column(kind), text)) return true;
    stock.Last();
    return false;
}

void StockSearchLogic::useField(const QString& column) {
    if (sameColumn(SearchField(), column)) return;
    SearchField() = column;
    m_order = column;
    ReloadOrdered();
}

bool StockSearchLogic::First(Kind kind, const QString& text) {
    useField(Column(kind));
    m_data.StockTable.First();
    return ForwardSearch(kind, text);
}

bool StockSearchLogic::Next(Kind kind, const QString& text) {
    m_data.StockTable.Next();
    return ForwardSearch(kind, text);
}

void StockSearchLogic::TypingJump(Kind kind, const QString& textBeforeKey) {
    const QString column = Column(kind);
    useField(column);
    m_data.StockTable.Locate(column, textBeforeKey, {true, true});
}

void StockSearchLogic::GridCharJump(QChar ch) {
    const QString field = SearchField().isEmpty() ? u"Description"_s : SearchField();
    if (m_data.StockTable.Active()) m_data.StockTable.Locate(field, QString(ch), {true, true});
}

void StockSearchLogic::TitleClick(int column) {
    if (column < 0 || column > 3) return;
    const QString& name = kGridColumns[column];
    SearchField() = name;
    m_order = m_order == name ? name + u" DESC"_s : name;
    ReloadOrdered();
    HighlightedColumn() = column;
}

bool StockSearchLogic::HandOver(bool viaEnter) {
    Dataset& stock = m_data.StockTable;
    if (!stock.Active() || stock.IsEmpty()) return false;
    if (m_mode == u"Invoice") {
        m_mode.clear();
        if (m_opener) {
            m_opener->InsertProduct();
            if (viaEnter) m_opener->FocusBarcode();
        }
        return true;
    }
    if (m_mode == u"Purchases") {
        m_mode.clear();
        Dataset& line = m_data.PurchaseItemTable;
        // A line that cannot be filled is taken back whole; the failure goes
        // to the action's boundary, and the window stays open.
        try {
            line.Append();
            line.SetValue(u"Description"_s, stock.Value(u"Description"_s));
            line.SetValue(u"Price"_s, stock.Value(u"SalesPrice"_s));
            line.SetValue(u"Qty"_s, 1);
            line.SetValue(u"StockNo"_s, stock.Value(u"Nr"_s));
            // Purchase lines hold cost excluding the fixed 14 % VAT.
            line.SetValue(u"CostPrice"_s, RoundBiased(-2, stock.Number(u"CostPrice"_s) * 100.0 / 114.0));
            line.SetValue(u"Price2"_s, stock.Value(u"SalesPrice2"_s));
            for (const QString& f : {u"Barcode"_s, u"LMStockNo"_s, u"ExtraDescr"_s, u"ModelNo"_s})
                line.SetValue(f, stock.Value(f));
        } catch (const DatabaseError&) {
            if (line.Editing()) line.Cancel();
            throw;
        }
        if (m_opener) m_opener->PurchaseLineAdded();
        return true;
    }
    return false; // "Stock" or empty: the window stays open
}

StockSearchLogic::Colour StockSearchLogic::ColourOf(int row) {
    Dataset& stock = m_data.StockTable;
    if (!m_negQty && !m_layBuys) return Colour::Normal;
    const double qty = stock.ValueAt(row, u"Qty"_s).toDouble();
    if (m_layBuys) {
        // Only items that stand on open lay-buys can be fully promised.
        const double promised =
            m_layBuyQty.value(stock.ValueAt(row, u"LMStockNo"_s).toString().toLower(), 0.0);
        if (promised > 0 && qty <= promised) return Colour::Fuchsia;
    }
    if (m_negQty && qty < 0.01) return Colour::Lime;
    return Colour::Normal;
}

} // namespace zelko

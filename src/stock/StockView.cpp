#include "stock/StockView.h"

#include "core/DataForm2.h"
#include "core/Statement.h"

using namespace Qt::StringLiterals;

namespace zelko {

void OpenOwnStock(Dataset& stock, const QString& order) {
    QVariant nr;
    if (stock.Active() && !stock.IsEmpty()) nr = stock.Value(u"Nr"_s);
    stock.Close();
    stock.SqlClear();
    stock.SqlAdd(u"select * from stock_db"_s);
    stock.SqlAdd(u"where BranchNo is null"_s);
    // "Description" or "Description DESC": a column of the grid, never typed text.
    const QStringList words = order.split(u' ', Qt::SkipEmptyParts);
    stock.SetWindowOrder(words.value(0, u"Nr"_s),
                         words.size() > 1 && words[1].compare(u"desc"_s, Qt::CaseInsensitive) == 0);
    stock.Open();
    if (!nr.isNull()) stock.Locate(u"Nr"_s, nr);
}

std::optional<StockItem> FindOwnStockItem(TDataForm2& data, const QString& column,
                                          const QString& code) {
    // The column is one of two fixed names, never typed text.
    const QString key = column.compare(u"LMStockNo"_s, Qt::CaseInsensitive) == 0 ? u"LMStockNo"_s
                                                                                  : u"Barcode"_s;
    const std::optional<Row> row =
        Statement(data.Connection, u"select Nr, Description, SalesPrice, SalesPrice2, CostPrice, "
                                   "LMStockNo, ModelNo from stock_db\nwhere "_s +
                                       key + u" = ? and char_length("_s + key +
                                       u") = char_length(?) and BranchNo is null\n"
                                       "order by Nr limit 1"_s)
            .Bind(code)
            .Bind(code) // "=" ignores trailing blanks; a code is matched as typed
            .First();
    if (!row) return std::nullopt;
    return StockItem{row->Value(0), row->Value(1), row->Value(2), row->Value(3),
                     row->Value(4), row->Value(5), row->Value(6)};
}

StockItem CurrentStockItem(const Dataset& stock) {
    return StockItem{stock.Value(u"Nr"_s),          stock.Value(u"Description"_s),
                     stock.Value(u"SalesPrice"_s),  stock.Value(u"SalesPrice2"_s),
                     stock.Value(u"CostPrice"_s),   stock.Value(u"LMStockNo"_s),
                     stock.Value(u"ModelNo"_s)};
}

} // namespace zelko

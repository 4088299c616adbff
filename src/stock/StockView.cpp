#include "stock/StockView.h"

#include "core/Connection.h"
#include "core/DataForm2.h"
#include "core/Statement.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The index that orders the own stock by a column ("stock_by_qty"), when
// the database has it. The server is told to use it (or the primary key,
// for a record found by its Nr): left to itself, it may walk the rows from
// one end of the stock to the key instead of seeking.
QString orderIndex(const Dataset& stock, const QString& column) {
    static QHash<QString, bool> known; // per connection and index; indexes are not dropped
    const QString index = u"stock_by_"_s + column.toLower();
    const QString id = stock.ConnectionName() + u'/' + index;
    auto it = known.find(id);
    if (it == known.end()) {
        const bool present =
            Statement(DbConnection::Of(stock.ConnectionName()),
                      u"select count(*) from information_schema.STATISTICS where TABLE_SCHEMA = "
                      "database() and TABLE_NAME = 'stock_db' and INDEX_NAME = ?"_s)
                .Bind(index)
                .Value<int>(0) > 0;
        it = known.insert(id, present);
    }
    return *it ? index : QString();
}
} // namespace

void OpenOwnStock(Dataset& stock, const QString& order) {
    QVariant nr;
    if (stock.Active() && !stock.IsEmpty()) nr = stock.Value(u"Nr"_s);
    stock.Close();
    // "Description" or "Description DESC": a column of the grid, never typed text.
    const QStringList words = order.split(u' ', Qt::SkipEmptyParts);
    const QString column = words.value(0, u"Nr"_s);
    // The own stock's numbers (and its branch, which is empty for all of
    // them) are ordered by the (BranchNo, Nr) index.
    const bool byNumber = column.compare(u"Nr"_s, Qt::CaseInsensitive) == 0 ||
                          column.compare(u"BranchNo"_s, Qt::CaseInsensitive) == 0;
    const QString index = orderIndex(stock, byNumber ? u"Nr"_s : column);
    stock.SqlClear();
    // (BranchNo, Nr) also finds a record by its number; another column's
    // index needs the primary key beside it for that.
    stock.SqlAdd(index.isEmpty() ? u"select * from stock_db"_s
                 : byNumber      ? u"select * from stock_db force index ("_s + index + u")"_s
                                 : u"select * from stock_db force index ("_s + index + u", PRIMARY)"_s);
    stock.SqlAdd(u"where BranchNo is null"_s);
    stock.SetWindowOrder(column,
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

#include "stock/StockView.h"

#include "core/Dataset.h"

using namespace Qt::StringLiterals;

namespace zelko {

void OpenOwnStock(Dataset& stock, const QString& order) {
    QVariant nr;
    if (stock.Active() && !stock.IsEmpty()) nr = stock.Value(u"Nr"_s);
    stock.Close();
    stock.SqlClear();
    stock.SqlAdd(u"select * from stock_db"_s);
    stock.SqlAdd(u"where BranchNo is null"_s);
    if (!order.isEmpty()) stock.SqlAdd(u"order by "_s + order);
    stock.Open();
    if (!nr.isNull()) stock.Locate(u"Nr"_s, nr);
}

} // namespace zelko

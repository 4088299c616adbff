#include "stock/LayBuyQty.h"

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
    if (!order.isEmpty()) stock.SqlAdd(u"order by "_s + order);
    stock.Open();
    if (!nr.isNull()) stock.Locate(u"Nr"_s, nr);
}

double LayBuyQtyForStockCode(TDataForm2& data, const QString& stockCode) {
    return Statement(data.Connection,
                     u"SELECT SUM(invoiceitem_db.Qty) as Total\n"
                     "from invoice_db, invoiceitem_db\n"
                     "where invoice_db.Nr = invoiceitem_db.LinkID\n"
                     "and InvClose = 'LaybO'\n"
                     "and LMStockNo = ?"_s)
        .Bind(stockCode)
        .Value<double>(0.0);
}

QHash<QString, double> LayBuyQtyByStockCode(TDataForm2& data) {
    QHash<QString, double> totals;
    for (const Row& row : Statement(data.Connection,
                                    u"SELECT invoiceitem_db.LMStockNo, SUM(invoiceitem_db.Qty) as Total\n"
                                    "from invoice_db, invoiceitem_db\n"
                                    "where invoice_db.Nr = invoiceitem_db.LinkID\n"
                                    "and InvClose = 'LaybO'\n"
                                    "and LMStockNo <> ''\n"
                                    "group by invoiceitem_db.LMStockNo"_s)
                              .Rows())
        totals[row.Text(0).toLower()] += row.Number(1);
    return totals;
}

} // namespace zelko

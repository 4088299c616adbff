/*
 * Sums the Qty of invoice lines whose invoice has InvClose 'LaybO', joined on invoice Nr = line
 * LinkID, either for one bound stock number or for every non-empty stock number at once.
 */
#include "stock/LayBuyQty.h"

#include "core/DataForm2.h"

#include "core/Statement.h"

using namespace Qt::StringLiterals;

namespace zelko {

double LayBuyQtyForStockCode(TDataForm2& data, const QString& stockCode) {
    // With no matching line SUM yields NULL, so the result comes from the 0.0 handed to Value.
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

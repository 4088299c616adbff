#include "stock/LayBuyQty.h"

#include "core/DataForm2.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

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

double LayBuyQtyForStockCode(const TDataForm2& data, const QString& stockCode) {
    QSqlQuery q(QSqlDatabase::database(data.Connection.Name(), false));
    q.setForwardOnly(true);
    q.prepare(u"SELECT invoiceitem_db.LMStockNo, SUM(invoiceitem_db.Qty) as Total, invoice_db.Invclose\n"
              "from invoice_db, invoiceitem_db\n"
              "where invoice_db.Nr = invoiceitem_db.LinkID\n"
              "and InvClose = 'LaybO'\n"
              "and LMStockNo = ?\n"
              "group by invoiceitem_db.LMStockNo"_s);
    q.addBindValue(stockCode);
    if (!q.exec()) throw DatabaseError(q.lastError().databaseText());
    return q.next() ? q.value(1).toDouble() : 0.0;
}

QHash<QString, double> LayBuyQtyByStockCode(const TDataForm2& data) {
    QHash<QString, double> totals;
    QSqlQuery q(QSqlDatabase::database(data.Connection.Name(), false));
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT invoiceitem_db.LMStockNo, SUM(invoiceitem_db.Qty) as Total\n"
                "from invoice_db, invoiceitem_db\n"
                "where invoice_db.Nr = invoiceitem_db.LinkID\n"
                "and InvClose = 'LaybO'\n"
                "and LMStockNo <> ''\n"
                "group by invoiceitem_db.LMStockNo"_s))
        throw DatabaseError(q.lastError().databaseText());
    while (q.next()) totals[q.value(0).toString().toLower()] += q.value(1).toDouble();
    return totals;
}

} // namespace zelko

/*
 * Puts stock rows straight into stock_db and reopens the fixture's StockTable dataset on them, for
 * tests that then open a stock window. addItem writes one row through the Query4 dataset and
 * returns the id the database gave it. openOwnStock replaces StockTable's query, so call it after
 * the rows are added if the dataset is to show them.
 */
#pragma once
#include "core/Sql.h"
#include "support/TestDb.h"

namespace zelko::test {

// Stock rows straight into the database.
class StockFixture : public DbTest {
protected:
    // Both sales prices follow from the cost, at 1.5 and 1.4 times it, so a cost of 10 stores 15
    // and 14; a null branchNo stores a null BranchNo, which is what openOwnStock selects.
    int addItem(const QString& description, const QString& barcode = {}, double qty = 1,
                const QString& lmStockNo = {}, const QString& extra = {}, double cost = 0,
                const QVariant& branchNo = {}) {
        Dataset& q = data->Query4;
        // Close and clear first, so no earlier statement left in Query4 runs with the new one.
        q.Close();
        q.SqlClear();
        q.SqlAdd(QStringLiteral("insert into stock_db (Description, Barcode, Qty, LMStockNo, ExtraDescr, "
                                "CostPrice, SalesPrice, SalesPrice2, BranchNo) values (") +
                 SqlQuote(description) + u',' + SqlQuote(barcode) + u',' + SqlNumber(qty) + u',' +
                 SqlQuote(lmStockNo) + u',' + SqlQuote(extra) + u',' + SqlNumber(cost) + u',' +
                 SqlNumber(cost * 1.5) + u',' + SqlNumber(cost * 1.4) + u',' +
                 (branchNo.isNull() ? QStringLiteral("null") : branchNo.toString()) + u')');
        q.ExecSql();
        return q.LastInsertId().toInt();
    }
    void openOwnStock(const QString& order = QStringLiteral("Nr")) {
        Dataset& s = data->StockTable;
        s.Close();
        // The window order is cleared first so the query set next decides the rows and their
        // order.
        s.SetWindowOrder(QString()); // a plain view of all rows
        s.SetSql(QStringLiteral("select * from stock_db\nwhere BranchNo is null\norder by ") + order);
        s.Open();
    }
};

} // namespace zelko::test

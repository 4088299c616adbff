// The till's statements over a shop of two hundred thousand items and a
// hundred thousand sales: every statement a scan, a new sale and a close
// send is answered from an index (const, ref or range access), never by
// reading a whole table of items, sales or lines, and never sorts rows
// it read. The statements are the ones the till sent, as it sent them.
#include "PosFixture.h"

#include "core/Connection.h"
#include "core/Statement.h"

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class TillPlanTest : public test::PosFixture {};

TEST_F(TillPlanTest, EveryStatementOfAScanAndACloseIsIndexServed) {
    test::ExecOnTestDb(
        u"insert into stock_db (Description, Barcode, SalesPrice, CostPrice, Qty, NonStockItem, LMStockNo, ModelNo, "
        "BranchNo) select concat('Item ', seq), concat('6001', lpad(seq, 9, '0')), seq % 90 + 1, seq % 40 + 1, "
        "seq % 30, 'False', concat('IT', seq), concat('M', seq % 700), if(seq % 5 = 0, seq % 7, null) "
        "from seq_1_to_200000"_s);
    test::ExecOnTestDb(u"insert into invoice_db (ClientName, InvDate, InvBy, InvClose, InvNo, BranchNo, InvTotal, "
                       "ShiftSet) select 'Cash', 20260101 + seq % 28, if(seq % 3 = 0, 'anna', 'ben'), "
                       "elt(1 + seq % 5, 'Close', 'Close', 'Open', 'LaybO', 'Close'), seq, seq % 3, 25, '' "
                       "from seq_1_to_100000"_s);
    test::ExecOnTestDb(u"insert into invoiceitem_db (LinkId, Description, Price, Qty, Discount, CostPrice, StockNo, "
                       "LMStockNo) select seq % 100000 + 1, 'Item', 12.5, 2, 0, 5, seq % 200000 + 1, "
                       "concat('IT', seq % 200000 + 1) from seq_1_to_200000"_s);
    test::ExecOnTestDb(u"analyze table stock_db, invoice_db, invoiceitem_db"_s);
    openWithNewInvoice();

    QStringList sent;
    data->Connection.SetStatementObserver([&sent](const QString& text) { sent.append(text); });
    for (const int item : {17, 150001, 199999, 17}) scan(u"6001"_s + QString::number(item).rightJustified(9, u'0'));
    logic->CloseInvoice();
    pay(Tender::Cash, u"1000"_s);
    logic->NewInvoice();
    logic->BarcodeFocused();
    data->Connection.SetStatementObserver({});
    ASSERT_EQ(status(), u"Open"_s);
    ASSERT_EQ(scalar(u"select count(*) from invoice_db where InvClose = 'Close' and InvBy = 'anna' and "
                     "InvTotal > 0 and Nr > 100000"_s)
                  .toInt(),
              1);

    const QSet<QString> large{u"stock_db"_s, u"invoice_db"_s, u"invoiceitem_db"_s};
    int explained = 0;
    for (const QString& text : sent) {
        const QString verb = text.trimmed().section(u' ', 0, 0).toLower();
        if (verb != u"select" && verb != u"update" && verb != u"delete") continue;
        SCOPED_TRACE(text.toStdString());
        ++explained;
        for (const Row& step : Statement(data->Connection, u"explain "_s + text).Rows()) {
            // Columns: id, select_type, table, type, possible_keys, key, key_len, ref, rows, Extra.
            const QString table = step.Text(2), type = step.Text(3), extra = step.Text(9);
            if (!large.contains(table)) continue;
            EXPECT_TRUE(type == u"const" || type == u"eq_ref" || type == u"ref" || type == u"range" ||
                        type == u"ref_or_null")
                << table.toStdString() << ": " << type.toStdString() << " " << extra.toStdString();
            EXPECT_FALSE(extra.contains(u"filesort"_s)) << table.toStdString() << ": " << extra.toStdString();
            EXPECT_LT(step.Long(8), 1000) << table.toStdString() << " rows";
        }
    }
    EXPECT_GT(explained, 20);
}

} // namespace

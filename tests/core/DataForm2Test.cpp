/*
 * Tests the datasets held by the data form against a test database: invoice lines that follow
 * their invoice and fill their link and computed fields, purchase-line defaults with a cost
 * factor, cash-up differences, a transfer's default, the global row, column titles, and the
 * connection text and a refused login. Each test gets `data` and a database from the DbTest
 * fixture. A master is opened and posted before its detail appends, so the detail has a key to
 * copy.
 */
#include "core/DataForm2.h"

#include "support/TestDb.h"

using namespace Qt::StringLiterals;
using namespace zelko;
using zelko::test::DbTest;

namespace {

class DataForm2Test : public DbTest {};

TEST_F(DataForm2Test, InvoiceLinesFollowTheInvoiceWithCalculatedFields) {
    Dataset& inv = data->InvoiceTable;
    Dataset& lines = data->InvoiceItemTable;
    inv.Open();
    lines.Open();
    inv.Append();
    inv.SetValue(u"ClientName"_s, u"Cash"_s);
    inv.SetValue(u"InvClose"_s, u"Open"_s);
    inv.SetValue(u"ShiftSet"_s, QString());
    inv.Post();
    // Nr is read only after Post, once the stored row has its key; each new line's LinkId is
    // compared with it.
    const int first = inv.Integer(u"Nr"_s);

    lines.Append(); // the link is filled from the invoice
    EXPECT_EQ(data->InvoiceItemState, u"Insert"_s);
    EXPECT_EQ(lines.Integer(u"LinkId"_s), first);
    lines.SetValue(u"Description"_s, u"Pen"_s);
    lines.SetValue(u"Price"_s, 0.33);
    lines.SetValue(u"Qty"_s, 1.5);
    EXPECT_EQ(lines.Integer(u"DBGLineNo"_s), 1);
    lines.Post();
    lines.Append();
    lines.SetValue(u"Price"_s, 10);
    // a line being inserted (not stored yet) shows line number 1
    EXPECT_EQ(lines.Integer(u"DBGLineNo"_s), 1);
    lines.Post();
    // After Post the second stored line counts 2, so DBGLineNo numbers the stored lines in order.
    EXPECT_EQ(lines.Integer(u"DBGLineNo"_s), 2);
    lines.First();
    // SellingPrice is Price times Qty: 0.33 × 1.5 = 0.495, kept to two places.
    EXPECT_DOUBLE_EQ(lines.Number(u"SellingPrice"_s), 0.50);    // 0.495 rounded up
    EXPECT_DOUBLE_EQ(lines.ValueAt(1, u"Qty"_s).toDouble(), 1); // column default

    inv.Append();
    inv.SetValue(u"InvClose"_s, u"Open"_s);
    EXPECT_EQ(lines.RecordCount(), 0); // a new invoice has no lines yet
    inv.Post();
    EXPECT_EQ(lines.RecordCount(), 0);
    // Moving the master back to the first invoice reads its two lines into the detail again.
    inv.Locate(u"Nr"_s, first);
    EXPECT_EQ(lines.RecordCount(), 2);

    // a new sale stores ShiftSet as the empty text, which the end of shift asks for
    Dataset& q = data->Query1;
    q.SqlClear();
    q.SqlAdd(u"select count(*) as n from invoice_db where ShiftSet = \"\""_s);
    q.Open();
    // Only the first invoice set ShiftSet to an empty QString, and the second never set it, so
    // exactly one row matches.
    EXPECT_EQ(q.Integer(u"n"_s), 1);
}

TEST_F(DataForm2Test, PurchaseLineDefaultsAndFixedVatFactor) {
    data->InvoiceTable.Open();
    data->InvoiceTable.Append();
    data->InvoiceTable.SetValue(u"InvClose"_s, u"PurcO"_s);
    data->InvoiceTable.Post();
    Dataset& p = data->PurchaseItemTable;
    p.Open();
    p.Append();
    EXPECT_EQ(data->PurchaseItemState, u"Insert"_s);
    // A new purchase line starts with Qty 1, no discount and StockNo 0 before anything is typed.
    EXPECT_DOUBLE_EQ(p.Number(u"Qty"_s), 1);
    EXPECT_DOUBLE_EQ(p.Number(u"Discount"_s), 0);
    EXPECT_EQ(p.Integer(u"StockNo"_s), 0);
    p.SetValue(u"CostPrice"_s, 100);
    p.SetValue(u"Qty"_s, 3);
    p.Post();
    data->Settings->WriteFloat(u"Settings"_s, u"Vat"_s, 15); // does not move the factor
    // CostIncl is CostPrice times a fixed 1.14 (100 → 114), whatever Vat was just written;
    // TotalCost is CostIncl times Qty: 114 × 3 = 342.
    EXPECT_NEAR(p.Number(u"CostIncl"_s), 114, 1e-9);
    EXPECT_NEAR(p.Number(u"TotalCost"_s), 342, 1e-9);
}

TEST_F(DataForm2Test, CashUpDifferencesAndTransferDefault) {
    test::ExecOnTestDb(
        u"insert into cashup_db (RealCashTotal, CountCashTotal, RealOtherTotal, CountOtherTotal) "
        "values (100, 90.5, 0, 10)"_s);
    data->CashUpTable.Open();
    // Each difference is the real total less the counted one: 100 − 90.5 = 9.5 and 0 − 10 = -10;
    // the cheque columns, not inserted, give 0.
    EXPECT_DOUBLE_EQ(data->CashUpTable.Number(u"CashDiff"_s), 9.5);
    EXPECT_DOUBLE_EQ(data->CashUpTable.Number(u"OtherDiff"_s), -10);
    EXPECT_DOUBLE_EQ(data->CashUpTable.Number(u"ChequesDiff"_s), 0);

    data->StockTrnsferTable.Open();
    data->StockTrnsferTable.Append();
    EXPECT_EQ(data->StockTrnsferTable.Text(u"Closed"_s), u"False"_s);
    // Cancel drops the appended row and returns the state text to Browse.
    data->StockTrnsferTable.Cancel();
    EXPECT_EQ(data->StockTrnsferState, u"Browse"_s);
}

TEST_F(DataForm2Test, GlobalRowAndGrnTitles) {
    data->GlobalTable.Open();
    // ASSERT stops the test here if there is not exactly one global row, since the read below
    // needs it.
    ASSERT_EQ(data->GlobalTable.RecordCount(), 1);
    EXPECT_EQ(data->GlobalTable.Integer(u"InvNo"_s), 0);
    data->GRNTable.Open();
    // GRN columns carry display titles that differ from their names.
    EXPECT_EQ(data->GRNTable.Field(u"Price2"_s).title, u"Qty Received"_s);
    EXPECT_EQ(data->GRNTable.Field(u"LMStockNo"_s).title, u"Stock No"_s);
}

TEST_F(DataForm2Test, ConnectionTextAndFailure) {
    // ConnectionText only builds the string from host, database, user and password, with the port
    // fixed; nothing is opened.
    EXPECT_EQ(DbConnection::ConnectionText(u"10.0.0.2"_s, u"zelko"_s, u"till"_s, u"pw"_s),
              u"Driver={mySQL ODBC 3.51 Driver};Server=10.0.0.2;\"\"Port=3306;Option=4;"
              "Database=zelko;Uid=till;Pwd=pw;\""_s);
    // A separate form, so the failing Open runs on a connection other than the one in data.
    auto other = std::make_unique<TDataForm2>(u"other"_s);
    EXPECT_FALSE(other->Connection.Open(test::TestServer().host, test::TestDatabaseName(),
                                        test::TestServer().user, u"wrong password"_s));
    // A refused Open returns false, keeps the server's message in LastError and leaves Connected
    // false.
    EXPECT_FALSE(other->Connection.LastError().isEmpty());
    EXPECT_FALSE(other->Connection.Connected());
}

} // namespace

// Purchase documents into books made by zelko-books: the amounts at the
// fixed 14 %, the items' stock records created or brought up to date (and
// kept when the document fails), and a creditor account for a supplier
// without one.
#include "accounting/Books.h"
#include "accounting/PurchaseDocument.h"
#include "core/ExtractBuffer.h"
#include "core/Statement.h"
#include "support/TestDb.h"

#include <QProcess>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each test gets new books for user "anna" holding an old PEN1 stock record and supplier S001,
// plus two items in the local stock_db.
class PurchaseDocumentTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        dir = tmp.filePath(u"books"_s);
        QProcess init;
        init.start(QStringLiteral(ZELKO_BOOKS_TOOL), {u"init"_s, dir, u"anna"_s});
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0);
        Books books(dir);
        books.Attach({u"Stock.DB"_s, u"Account.DB"_s});
        // PEN1 starts in the books with the description "Old pen" and a selling price of 1.
        // Posting replaces both from the local item.
        books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription, FSellingPrice1) values "
                   "(1, 'PEN1', 'Old pen', 1)"_s);
        books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) values "
                   "('S001', 'Paper Co', 50, 2)"_s);
        // Input tax id 8 is what each posted line's WTaxID and a new stock record's WInputTaxID
        // get.
        data->Settings->WriteString(u"LMSetup"_s, u"LMInputTaxId"_s, u"8"_s);
        // Local prices include the 14 %. 11.40 / 1.14 = 10.00 and 22.80 / 1.14 = 20.00 are the
        // selling prices the books' stock records end up with.
        test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, ExtraDescr, SalesPrice, SalesPrice2) values "
                           "('PEN1', 'Blue pen', '', 11.40, 0), ('NEW1', 'Ruler', '30 cm', 22.80, 0)"_s);
    }
    // Inserts an open purchase, number 7, for the given supplier code and name, with one
    // invoiceitem_db row per (code, quantity, cost) tuple. It then moves InvoiceTable onto it and
    // returns its Nr.
    qlonglong purchase(const QString& supplier, const QString& name,
                       const QList<std::tuple<QString, double, double>>& lines) {
        Statement insert(data->Connection, u"insert into invoice_db (InvNo, InvBy, InvClose, GLDebNo, InvoiceType, "
                                           "ClientName, ClientTelW, ClientVatNo, InvDate, ShiftSet) values (7, 'anna', "
                                           "'PurcC', ?, 'Account', ?, '011 555', 'VAT9', 20261212, '')"_s);
        // An empty supplier code leaves GLDebNo empty, which is the case of a supplier without an
        // account.
        insert.Bind(supplier).Bind(name).Execute();
        const qlonglong nr = insert.LastInsertId().toLongLong();
        // Every line has the description "Ruler", model R30 and price 22.80. Only the code,
        // quantity and cost differ.
        for (const auto& [code, qty, cost] : lines)
            Statement(data->Connection, u"insert into invoiceitem_db (Description, LMStockNo, ModelNo, Qty, Price, "
                                        "CostPrice, Discount, LinkId) values ('Ruler', ?, 'R30', ?, 22.80, ?, 0, ?)"_s)
                .Bind(code).Bind(qty).Bind(cost).Bind(nr)
                .Execute();
        Dataset& inv = data->InvoiceTable;
        // The table is closed and opened again on "select *" so the row just inserted is in it.
        // Locate then makes it the current row, which the posting reads and marks.
        inv.Close();
        inv.SetSql(u"select * from invoice_db"_s);
        inv.Open();
        EXPECT_TRUE(inv.Locate(u"Nr"_s, nr));
        return nr;
    }
    std::unique_ptr<Books> bind() {
        // Attaches every table the posting and the creditor account touch.
        auto books = std::make_unique<Books>(dir);
        books->Attach({u"DocHead.DB"_s, u"DocLine.DB"_s, u"User.db"_s, u"Account.DB"_s, u"message.DB"_s,
                       u"Groups.db"_s, u"Stock.DB"_s, u"creditor.DB"_s, u"Totals.DB"_s});
        return books;
    }
    // Rows are joined with " | " and fields with a space. Doubles show two decimals, and an empty
    // field leaves two spaces side by side.
    QString text(Books& books, const QString& sql) {
        QStringList out;
        for (const Row& r : books.Rows(sql)) {
            QStringList f;
            for (int i = 0; i < r.size(); ++i)
                f.append(r.Value(i).typeId() == QMetaType::Double ? QString::number(r.Number(i), 'f', 2) : r.Text(i));
            out.append(f.join(u' '));
        }
        return out.join(u" | "_s);
    }
    QString dir;
    ExtractBuffer log;
};

TEST_F(PurchaseDocumentTest, TheLinesAtCostAndTheItemsStockRecords) {
    purchase(u"S001"_s, u"Paper Co"_s, {{u"PEN1"_s, 1, 5}, {u"NEW1"_s, 2, 10}});
    auto books = bind();
    ASSERT_TRUE(PostPurchaseDocument(*books, *data, log, u"P7"_s, QDate(2026, 12, 12)));
    // The header is type 12 on account 50. Its total is 5.70 + 22.80 = 28.50 and its tax is 0.70 +
    // 2.80 = 3.50.
    EXPECT_EQ(text(*books, u"select h.SDocNo, h.WTypeID, h.WAccountID, h.FDocAmount, h.FTaxAmount from DocHead.DB h"_s),
              u"P7 12 50 28.50 3.50"_s);
    // 2 at 10.00: 10.00 / 22.80 / 20.00 / 2.80, input tax, lines from 1.
    EXPECT_EQ(text(*books, u"select WDocLineID, WLineTypeID, FSellingPrice, FInclusiveAmt, FExclusiveAmt, FTaxAmount, "
                           "WTaxID from DocLine.DB order by WDocLineID"_s),
              u"1 90 5.00 5.70 5.00 0.70 8 | 2 90 10.00 22.80 20.00 2.80 8"_s);
    // PEN1 brought up to date from the local item; NEW1 made from the line.
    EXPECT_EQ(text(*books, u"select SStockCode, SDescription, FSellingPrice1, WInputTaxID from Stock.DB order by "
                           "WStockID"_s),
              u"PEN1 Blue pen 10.00  | NEW1 Ruler (R30) 20.00 8"_s);
    // The document number goes into the sale's ShiftSet, which marks it as posted.
    EXPECT_EQ(data->InvoiceTable.Text(u"ShiftSet"_s), u"P7"_s);
    // A successful posting writes nothing to the log.
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(PurchaseDocumentTest, AFailedPurchaseKeepsTheStockRecordsMadeOnTheWay) {
    // GONE is not in the local stock_db, so the second line cannot be posted.
    purchase(u"S001"_s, u"Paper Co"_s, {{u"NEW1"_s, 1, 10}, {u"GONE"_s, 1, 5}});
    auto books = bind();
    EXPECT_FALSE(PostPurchaseDocument(*books, *data, log, u"P7"_s, QDate(2026, 12, 12)));
    // One failure line is logged, quoted and comma-separated, ending with the user.
    EXPECT_EQ(log.Lines(), QStringList{u"\"0/7\",\"Can't find stock item!, Invoice skipped: Stock Descr Ruler\",\"anna\""_s});
    // Neither the header nor either line is left in the books.
    EXPECT_EQ(text(*books, u"select (select count(*) from DocHead.DB) + (select count(*) from DocLine.DB)"_s), u"0"_s);
    // The NEW1 record made for the first line survives the failed document.
    EXPECT_EQ(text(*books, u"select SStockCode from Stock.DB where SStockCode = 'NEW1'"_s), u"NEW1"_s);
    // ShiftSet stays empty, so the purchase is still unposted.
    EXPECT_EQ(data->InvoiceTable.Text(u"ShiftSet"_s), QString());
}

TEST_F(PurchaseDocumentTest, ASupplierWithoutAnAccountGetsOne) {
    const qlonglong nr = purchase(QString(), u"Acme Ltd"_s, {});
    auto books = bind();
    PurchaseToPost p;
    // ReadPurchaseToPost loads the sale's details by its Nr into p.
    ASSERT_TRUE(ReadPurchaseToPost(data->Connection, nr, &p));
    const qlonglong id = CreateCreditorAccount(*books, data->Connection, p);
    // The code is "CAC" plus the new account number, cut to six characters. For example, number 9
    // gives CAC9 and number 1235 gives CAC123.
    const QString code = QString(u"CAC"_s + QString::number(id)).left(6);
    EXPECT_EQ(p.glDebNo, code);
    // The code is written both into p and into the sale row in invoice_db.
    EXPECT_EQ(Statement(data->Connection, u"select GLDebNo from invoice_db where Nr = ?"_s).Bind(nr).Value<QString>(),
              code);
    // The account is created with type 2. The supplier's telephone and VAT number go into
    // creditor.DB as STelephone1 and SReference.
    EXPECT_EQ(text(*books, u"select a.SAccountCode, a.SDescription, a.WAccountTypeID, c.STelephone1, c.SReference "
                           "from Account.DB a join creditor.DB c on c.WAccountID = a.WAccountID where a.WAccountID = "_s +
                               QString::number(id)),
              code + u" Acme Ltd 2 011 555 VAT9"_s);
    // The new account also gets its rows in Totals.DB: 41 of them, with BActual summing to 27.
    EXPECT_EQ(text(*books, u"select count(*), sum(BActual) from Totals.DB where WAccountID = "_s + QString::number(id)),
              u"41 27"_s);

    // Account numbers of four digits and more: the six characters of two
    // "Acme" suppliers would meet; the second takes the number's digits.
    books->Exec(u"update Account.DB set SAccountCode = 'CAC123' where WAccountID = ?"_s, {id});
    // The books are let go here, then bound again after Global.DB is changed through a separate
    // Books.
    books.reset();
    {
        Books global(dir);
        global.Attach({u"Global.DB"_s});
        // With the counter at 1235, "CAC1235" cut to six characters is "CAC123". The first account
        // already holds that code.
        global.Exec(u"update Global.DB set WNewAccountID = 1235"_s);
    }
    books = bind();
    PurchaseToPost again;
    ASSERT_TRUE(ReadPurchaseToPost(data->Connection, purchase(QString(), u"Acme Two"_s, {}), &again));
    CreateCreditorAccount(*books, data->Connection, again);
    // Because the six-character code is taken, the second supplier's code is "C" followed by the
    // account number.
    EXPECT_EQ(again.glDebNo, u"C1235"_s);
}

TEST_F(PurchaseDocumentTest, ALongStockCodeIsFoundByWhatTheBooksKept) {
    // The local code is 18 characters long.
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, SalesPrice) values ('LONGCODE1234567890', "
                       "'Long', 11.40)"_s);
    for (int round = 0; round < 2; ++round) {
        // Each round posts a new purchase with the same item under its own number: P7-0, then
        // P7-1.
        purchase(u"S001"_s, u"Paper Co"_s, {{u"LONGCODE1234567890"_s, 1, 10}});
        auto books = bind();
        ASSERT_TRUE(PostPurchaseDocument(*books, *data, log, u"P7-"_s + QString::number(round), QDate(2026, 12, 12)));
    }
    auto books = bind();
    // The books keep the code cut to 15 characters. The second round finds that record instead of
    // making a second one.
    EXPECT_EQ(text(*books, u"select count(*), min(SStockCode) from Stock.DB where SStockCode like 'LONG%'"_s),
              u"1 LONGCODE1234567"_s);
}

} // namespace

namespace {

TEST_F(PurchaseDocumentTest, ALinesDiscountComesOffItsAmounts) {
    const qlonglong nr = purchase(u"S001"_s, u"Paper Co"_s, {{u"PEN1"_s, 2, 10}});
    // Discount is a percentage: 10 takes a tenth off the line.
    test::ExecOnTestDb(u"update invoiceitem_db set Discount = 10 where LinkId = "_s +
                       QString::number(nr));
    auto books = bind();
    ASSERT_TRUE(PostPurchaseDocument(*books, *data, log, u"P7"_s, QDate(2026, 12, 12)));
    // 2 at 10.00 less 10 %: 18.00 without the 14 %, 20.52 with it.
    EXPECT_EQ(text(*books, u"select FDocAmount, FTaxAmount from DocHead.DB"_s), u"20.52 2.52"_s);
    // FItemDiscount holds the 10 % rate, not the 2.00 taken off.
    EXPECT_EQ(text(*books, u"select FInclusiveAmt, FExclusiveAmt, FItemDiscount from DocLine.DB"_s),
              u"20.52 18.00 10.00"_s);
}

} // namespace

// Purchasing documents on a real database: numbering (also from two
// connections at once), stock after a close, totals, GRN quantities,
// orders, conversions, transfers, and a close that fails halfway.
#include "purchasing/PurchaseDocuments.h"

#include "core/DatabaseError.h"
#include "core/Statement.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <algorithm>
#include <thread>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Fixture on the shared test database. The helpers write documents and lines straight into the
// tables with SQL, then read stock and document rows back as flat strings, so each check compares
// one expected string.
class PurchaseDocumentsTest : public test::DbTest {
protected:
    // Inserts one invoice_db row in the given state and returns its new Nr. An invNo of 0 leaves
    // it unnumbered, which the numbering test relies on. The client name holds double quotes, and
    // the conversion test expects them to come through unchanged.
    qlonglong document(const QString& state, int invNo = 0) {
        Statement insert(data->Connection, u"insert into invoice_db (InvNo, InvClose, ClientName, InvDate, BranchNo, "
                                           "GLDebNo, ShiftSet) values (?, ?, 'Paper \"Co\"', 20261212, 0, 'S001', '')"_s);
        insert.Bind(invNo).Bind(state).Execute();
        return insert.LastInsertId().toLongLong();
    }
    // Adds a line to document doc. On a GRN the price2 argument carries the received quantity, as
    // the GRN tests show. StockNo is always 0, so a line names its item only by code unless a test
    // sets StockNo afterwards. discount is a QVariant so that a test can store NULL as well as a
    // number.
    void line(qlonglong doc, const QString& lm, double cost, double qty, const QVariant& discount = 0,
              double price = 0, double price2 = 0, const QString& description = u"Ruler"_s) {
        Statement(data->Connection, u"insert into invoiceitem_db (LinkId, LMStockNo, CostPrice, Qty, Discount, Price, "
                                    "Price2, Description, StockNo) values (?, ?, ?, ?, ?, ?, ?, ?, 0)"_s)
            .Bind(doc).Bind(lm).Bind(cost).Bind(qty).Bind(discount).Bind(price).Bind(price2).Bind(description)
            .Execute();
    }
    // Lists the stock rows matching a SQL condition in Nr order, joining rows with " | " and
    // fields with spaces; a condition of "1" lists every row. concat writes numbers with two
    // decimals. A NULL SalesPrice2 or BranchNo shows as "-", while a NULL cost or sales price
    // shows as an empty field, as the expected strings show.
    QString stock(const QString& where) {
        QStringList rows;
        for (const Row& r : Statement(data->Connection, u"select LMStockNo, concat(Qty), concat(CostPrice), "
                                                        "concat(SalesPrice), ifnull(concat(SalesPrice2), '-'), "
                                                        "Description, ifnull(BranchNo, '-') from stock_db where "_s +
                                                            where + u" order by Nr"_s)
                                .Rows()) {
            QStringList f;
            for (int i = 0; i < r.size(); ++i) f << r.Text(i);
            rows << f.join(u' ');
        }
        return rows.join(u" | "_s);
    }
    // Returns number, state and total of one document. An unset total leaves a trailing space, as
    // in "0 PurcO ".
    QString doc(qlonglong nr) {
        const Row r = *Statement(data->Connection, u"select InvNo, InvClose, concat(InvTotal) from invoice_db where Nr = ?"_s)
                           .Bind(nr)
                           .First();
        return r.Text(0) + u' ' + r.Text(1) + u' ' + r.Text(2);
    }
};

TEST_F(PurchaseDocumentsTest, NumbersFollowTheHighestStoredAndTheCounter) {
    const qlonglong first = document(u"PurcO"_s);
    // The counter starts at 0 and no document holds a number yet, so the first close takes 1 and
    // writes 1 into the counter.
    EXPECT_EQ(ClosePurchaseDocument(*data, first, false).number, 1);
    EXPECT_EQ(Statement(data->Connection, u"select PurchaseInvNo from global_db"_s).Value<int>(0), 1);
    test::ExecOnTestDb(u"update global_db set PurchaseInvNo = 5"_s);
    document(u"PurcC"_s, 9);
    const qlonglong next = document(u"PurcO"_s);
    // The counter says 5 but a closed document already holds 9, so the close takes one past the
    // larger of the two, 10, and the counter follows to 10.
    EXPECT_EQ(ClosePurchaseDocument(*data, next, false).number, 10);
    EXPECT_EQ(Statement(data->Connection, u"select PurchaseInvNo from global_db"_s).Value<int>(0), 10);
    // A branch requisition draws from the same counter; closing it again
    // keeps its number and state.
    const qlonglong req = document(u"RecqO"_s);
    line(req, u"ZZ1"_s, 5, 1);
    // true marks a branch requisition. It takes 11 from the same sequence and closes as RecqC
    // without touching stock; its total is cost 5 times quantity 1.
    const PurchaseCloseResult r = ClosePurchaseDocument(*data, req, true);
    EXPECT_EQ(r.number, 11);
    EXPECT_EQ(r.state, u"RecqC"_s);
    EXPECT_FALSE(r.stockChanged);
    EXPECT_EQ(ClosePurchaseDocument(*data, req, true).number, 11);
    EXPECT_EQ(doc(req), u"11 RecqC 5.00"_s);
    // One head office has accepted stays accepted.
    test::ExecOnTestDb(u"update invoice_db set InvClose = 'RecqR' where Nr = "_s + QString::number(req));
    EXPECT_EQ(ClosePurchaseDocument(*data, req, true).state, u"RecqR"_s);
}

TEST_F(PurchaseDocumentsTest, ClosingAPurchaseInvoiceBringsStockUpToDateOnce) {
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Qty, CostPrice, SalesPrice, SalesPrice2, Description, "
                       "BranchNo) values ('AB12', 2, 1, 1, 1, 'Old', NULL), ('AB12', 50, 1, 1, 1, 'Branch', 4), "
                       "('QQ1', 7, 1, 1, 1, 'Quiet', NULL)"_s);
    const qlonglong inv = document(u"PurcO"_s);
    line(inv, u"AB12"_s, 100, 3, 10, 150, 140, u"Ruler 30cm"_s); // matched: +3, cost 114
    line(inv, QString(), 10, 3, QVariant(), 20, 18, u"Blue pen"_s); // new item, generated number
    line(inv, u"QQ1"_s, 10, 0, 0, 12, 11, QString());                // prices only, not the quantity
    // AB12 matches only its row without a branch, so the branch-4 row keeps 50. Its cost becomes
    // 114, the line cost 100 times 1.14, while the 10 % discount counts only in the document
    // total. QQ1's line has quantity 0 and no description, so only the prices and cost change and
    // "Quiet" stays. matched counts AB12 and QQ1, created counts the pen.
    const PurchaseCloseResult r = ClosePurchaseDocument(*data, inv, false);
    EXPECT_EQ(r.state, u"PurcC"_s);
    EXPECT_EQ(r.matched, 2);
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(stock(u"LMStockNo = 'AB12'"_s), u"AB12 5.00 114.00 150.00 140.00 Ruler 30cm - | AB12 50.00 1.00 1.00 "
                                               "1.00 Branch 4"_s);
    EXPECT_EQ(stock(u"LMStockNo = 'QQ1'"_s), u"QQ1 7.00 11.40 12.00 11.00 Quiet -"_s);
    // The new item's code is "BL" followed by its own Nr, and the line is pointed at it by both
    // StockNo and code.
    const int pen = Statement(data->Connection, u"select Nr from stock_db where Description = 'Blue pen'"_s).Value<int>(0);
    EXPECT_EQ(stock(u"Description = 'Blue pen'"_s),
              u"BL%1 3.00 11.40 20.00 18.00 Blue pen -"_s.arg(pen));
    EXPECT_EQ(Statement(data->Connection, u"select concat(StockNo, ' ', LMStockNo) from invoiceitem_db where "
                                          "Description = 'Blue pen'"_s)
                  .Value<QString>(),
              u"%1 BL%1"_s.arg(pen));
    // 270.00 (a discount of 10 on 300) + 30.00 + 0.
    EXPECT_EQ(doc(inv), u"1 PurcC 300.00"_s);
    // Again: no new number, no stock change.
    const QString before = stock(u"1"_s);
    EXPECT_FALSE(ClosePurchaseDocument(*data, inv, false).stockChanged);
    EXPECT_EQ(stock(u"1"_s), before);

    // The totals: cost 10, 3, discount 10 counts 27; empty or 0 counts 30;
    // no lines count 0.
    const qlonglong t = document(u"PurcO"_s);
    line(t, u"X"_s, 10, 3, 10);
    EXPECT_DOUBLE_EQ(PurchaseTotal(data->Connection, t), 27);
    const qlonglong u = document(u"PurcO"_s);
    line(u, u"X"_s, 10, 3, QVariant());
    EXPECT_DOUBLE_EQ(PurchaseTotal(data->Connection, u), 30);
    EXPECT_DOUBLE_EQ(PurchaseTotal(data->Connection, document(u"PurcO"_s)), 0);
}

TEST_F(PurchaseDocumentsTest, ACloseThatFailsHalfwayLeavesEverythingAsItWas) {
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Qty, Description) values ('A1', 1, 'A')"_s);
    const qlonglong inv = document(u"PurcO"_s);
    line(inv, u"A1"_s, 10, 5);
    line(inv, u"NEW"_s, 10, 5, 0, 0, 0, u"Refused"_s);
    test::ExecOnTestDb(u"create trigger refuse_new before insert on stock_db for each row if new.Description = "
                       "'Refused' then signal sqlstate '45000' set message_text = 'refused by test'; end if"_s);
    try {
        ClosePurchaseDocument(*data, inv, false);
        ADD_FAILURE() << "the invoice closed";
    } catch (const DatabaseError& e) {
        // The line and its values, then the server's reason.
        EXPECT_EQ(e.message(), u"Line 2 (\"Refused\", NEW, quantity 5.00, cost 10.00) cannot be taken into stock: "
                               "refused by test"_s);
    }
    // Nothing of the close remains: the invoice is open, unnumbered and without total, A1 still
    // has 1, and the counter is still 0.
    EXPECT_EQ(doc(inv), u"0 PurcO "_s);
    EXPECT_EQ(stock(u"1"_s), u"A1 1.00   - A -"_s);
    EXPECT_EQ(Statement(data->Connection, u"select PurchaseInvNo from global_db"_s).Value<int>(0), 0);
}

TEST_F(PurchaseDocumentsTest, AGrnAConversionAndATransferRefusedHalfwayLeaveNothing) {
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Qty, Description) values ('G1', 1, 'G')"_s);
    // The server refuses a stock change of the GRN's second line.
    const qlonglong grn = document(u"GRNO"_s);
    // G1 was ordered 10 and received 8; the second line's item would be new, and the trigger
    // refuses it.
    line(grn, u"G1"_s, 10, 10, 0, 0, 8);
    line(grn, u"NEW"_s, 10, 10, 0, 0, 5, u"Refused"_s);
    test::ExecOnTestDb(u"create trigger refuse_new before insert on stock_db for each row if new.Description = "
                       "'Refused' then signal sqlstate '45000' set message_text = 'refused by test'; end if"_s);
    try {
        CloseGRN(*data, prompts, grn);
        ADD_FAILURE() << "the GRN closed";
    } catch (const DatabaseError& e) {
        // Only the start of the message is fixed; whatever follows it is not checked here.
        EXPECT_TRUE(e.message().startsWith(u"GRN did not close, contact support!"_s)) << e.message().toStdString();
    }
    // section(1, 1) takes the state word out of doc's "number state total".
    EXPECT_EQ(doc(grn).section(u' ', 1, 1), u"GRNO"_s);
    EXPECT_EQ(stock(u"1"_s), u"G1 1.00   - G -"_s);

    // A conversion whose lines the server refuses: no new document, the
    // requisition as it was.
    const qlonglong req = document(u"RecqC"_s, 7);
    line(req, u"G1"_s, 2, 1);
    // Inserts into invoiceitem_db are refused until the Allow call below, so the conversion fails
    // while it copies the lines.
    test::RefuseOnTestDb(u"invoiceitem_db"_s, u"insert"_s);
    EXPECT_THROW(ConvertRequisition(*data, req, u"PurcO"_s), DatabaseError);
    EXPECT_EQ(doc(req).section(u' ', 1, 1), u"RecqC"_s);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db where InvClose = 'PurcO'"_s).Value<int>(-1),
              0);
    // Needed before the next line() call, which inserts into the same table.
    test::AllowOnTestDb(u"invoiceitem_db"_s, u"insert"_s);

    // A transfer whose lines the server refuses: no transfer.
    const qlonglong inv = document(u"PurcC"_s, 3);
    line(inv, u"G1"_s, 2, 1);
    // A count of 0 in stocktrnsfer_db shows that the transfer's header did not stay either.
    test::RefuseOnTestDb(u"stocktrnsferitem_db"_s, u"insert"_s);
    EXPECT_THROW(CreateBranchTransfer(*data, prompts, inv, 2), DatabaseError);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from stocktrnsfer_db"_s).Value<int>(-1), 0);
}

TEST_F(PurchaseDocumentsTest, GRNsOrdersConversionsAndTransfers) {
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Qty, SalesPrice2, Description) values ('G1', 1, 5, 'G'), "
                       "('G2', 1, 5, 'H')"_s);
    const qlonglong grn = document(u"GRNO"_s);
    line(grn, u"G1"_s, 10, 10, 0, 0, 8); // ordered 10, received 8
    line(grn, u"G2"_s, 10, 10, 0, 0, 0); // received none
    // G1 goes from 1 to 9 by its received 8, and G2 stays at 1 with none received. Both take cost
    // 11.40 (10 × 1.14) and the line's description, while SalesPrice2 keeps 5 because price2 is
    // the received quantity here.
    ASSERT_TRUE(CloseGRN(*data, prompts, grn));
    // Received quantities only; the second price is left alone on a GRN.
    EXPECT_EQ(stock(u"LMStockNo like 'G%'"_s), u"G1 9.00 11.40  5.00 Ruler - | G2 1.00 11.40  5.00 Ruler -"_s);
    // ExpectMessage names the prompt the next call must show; the second close shows it and
    // returns false.
    prompts.ExpectMessage(u"GRN already closed!"_s);
    EXPECT_FALSE(CloseGRN(*data, prompts, grn));

    const qlonglong order = document(u"OrdrO"_s);
    line(order, u"G1"_s, 10, 4);
    // Closing an order changes no stock: G1 is still 9 afterwards.
    ASSERT_TRUE(CloseOrder(*data, prompts, order));
    prompts.ExpectMessage(u"Order already closed!"_s);
    EXPECT_FALSE(CloseOrder(*data, prompts, order));
    EXPECT_EQ(stock(u"LMStockNo = 'G1'"_s), u"G1 9.00 11.40  5.00 Ruler -"_s);

    // A requisition to a purchase invoice: once.
    const qlonglong req = document(u"RecqC"_s, 7);
    line(req, u"G1"_s, 2.5, 4, 0, 3, 0, u"Pen, \"blue\""_s);
    line(req, u"G2"_s, 1, 1);
    // The new invoice copies the requisition's number 7, its client name and both lines, and the
    // requisition moves to RecqR.
    const qlonglong inv = ConvertRequisition(*data, req, u"PurcO"_s);
    ASSERT_GT(inv, 0);
    EXPECT_EQ(doc(req).section(u' ', 1, 1), u"RecqR"_s);
    EXPECT_EQ(Statement(data->Connection, u"select concat(InvNo, ' ', InvClose, ' ', ClientName, ' ', "
                                          "(select count(*) from invoiceitem_db where LinkId = ?)) from invoice_db "
                                          "where Nr = ?"_s)
                  .Bind(inv)
                  .Bind(inv)
                  .Value<QString>(),
              u"7 PurcO Paper \"Co\" 2"_s);
    // A second conversion to a purchase invoice gives 0, but one to an order still goes through,
    // and only one PurcO document exists.
    EXPECT_EQ(ConvertRequisition(*data, req, u"PurcO"_s), 0);
    EXPECT_GT(ConvertRequisition(*data, req, u"OrdrO"_s), 0); // another order, when asked for
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db where InvClose = 'PurcO'"_s).Value<int>(0), 1);

    // The transfer: only of a closed purchase invoice.
    prompts.ExpectMessage(u"Close Purchase Inv first!"_s);
    EXPECT_EQ(CreateBranchTransfer(*data, prompts, inv, 3), 0);
    ClosePurchaseDocument(*data, inv, false);
    // After the close, the transfer to branch 3 lists each line's quantity as both Qty and
    // BeforeQty, and the transfer itself is not closed.
    const qlonglong transfer = CreateBranchTransfer(*data, prompts, inv, 3);
    ASSERT_GT(transfer, 0);
    EXPECT_EQ(Statement(data->Connection, u"select group_concat(concat(LMStockNo, ':', Qty, ':', BeforeQty) order by "
                                          "Nr) from stocktrnsferitem_db where LinkID = ?"_s)
                  .Bind(transfer)
                  .Value<QString>(),
              u"G1:4.00:4.00,G2:1.00:1.00"_s);
    EXPECT_EQ(Statement(data->Connection, u"select concat(Branch_no, Closed) from stocktrnsfer_db"_s).Value<QString>(),
              u"3False"_s);
}

TEST_F(PurchaseDocumentsTest, TwoConnectionsClosingAtOnceNeverShareANumber) {
    std::vector<qlonglong> docs;
    for (int i = 0; i < 40; ++i) docs.push_back(document(u"PurcO"_s));
    // One vector per thread, so the threads never write to a shared container.
    std::vector<int> numbers[2];
    auto closer = [&](int which) {
        // Each thread works through its own form, named apart from the other. Thread 0 closes the
        // even-indexed documents, thread 1 the odd ones.
        auto form = NewDataForm(u"closer"_s + QString::number(which));
        for (std::size_t i = std::size_t(which); i < docs.size(); i += 2)
            numbers[which].push_back(ClosePurchaseDocument(*form, docs[i], false).number);
    };
    std::thread a(closer, 0), b(closer, 1);
    a.join();
    b.join();
    std::vector<int> all = numbers[0];
    all.insert(all.end(), numbers[1].begin(), numbers[1].end());
    // After sorting, adjacent_find finds any repeated number. Together with the count of 40 and
    // the largest value 40, this rules out repeats and, for positive numbers, gaps.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.size(), 40u);
    EXPECT_EQ(all.back(), 40);
}

TEST_F(PurchaseDocumentsTest, ALineGivenANewCodePointsAtItsNewItemAndAnEmptyPriceKeepsTheItems) {
    test::ExecOnTestDb(
        u"insert into stock_db (Nr, LMStockNo, Qty, CostPrice, SalesPrice, SalesPrice2, "
        u"Description) "
        "values (70, 'OLD1', 1, 1, 50, 45, 'Old'), (71, 'KEEP', 1, 1, 30, 25, 'Kept')"_s);
    const qlonglong inv = document(u"PurcO"_s);
    // Taken from item 70, then given a new code on the line.
    line(inv, u"NEW1"_s, 10, 2, 0, 20, 18, u"Renamed"_s);
    // The line now refers to item 70 by StockNo, while its code NEW1 differs from item 70's OLD1.
    test::ExecOnTestDb(u"update invoiceitem_db set StockNo = 70 where LMStockNo = 'NEW1'"_s);
    // Prices left at 0 on a line of item 71.
    line(inv, u"KEEP"_s, 10, 2, 0, 0, 0, u"Kept"_s);
    // The close creates a new item NEW1 and points the line at it, leaving item 70 unchanged. The
    // KEEP line, with prices 0, adds 2 to the quantity and sets cost 11.40 but leaves the prices
    // at 30 and 25.
    ClosePurchaseDocument(*data, inv, false);
    const int made =
        Statement(data->Connection, u"select Nr from stock_db where LMStockNo = 'NEW1'"_s)
            .Value<int>(0);
    ASSERT_NE(made, 0);
    EXPECT_EQ(Statement(data->Connection,
                        u"select StockNo from invoiceitem_db where LMStockNo = 'NEW1'"_s)
                  .Value<int>(0),
              made);
    EXPECT_EQ(stock(u"Nr in (70, 71)"_s),
              u"OLD1 1.00 1.00 50.00 45.00 Old - | KEEP 3.00 11.40 30.00 25.00 Kept -"_s);
}

TEST_F(PurchaseDocumentsTest, TwoWorkstationsClosingTheSameOrCrossedDocumentsAddStockOnce) {
    test::ExecOnTestDb(
        u"insert into stock_db (LMStockNo, Qty, Description) values ('X', 0, 'X'), ('Y', 0, 'Y')"_s);
    constexpr int kDocs = 30;
    // Even documents list X then Y, odd ones Y then X.
    std::vector<qlonglong> docs;
    for (int i = 0; i < kDocs; ++i) {
        docs.push_back(document(u"PurcO"_s));
        // The alternating order makes neighbouring documents touch X and Y in opposite orders.
        line(docs.back(), i % 2 ? u"Y"_s : u"X"_s, 1, 1);
        line(docs.back(), i % 2 ? u"X"_s : u"Y"_s, 1, 1);
    }
    // The same documents at the same moment, then crossed: one workstation
    // closes the even documents first, the other the odd ones.
    struct Case {
        const char* what;
        bool crossed;
    };
    for (const Case& c : {Case{"the same", false}, Case{"crossed", true}}) {
        SCOPED_TRACE(c.what);
        // Each case starts with all documents open and both quantities at 0, so the second case
        // does not see the first one's closes.
        test::ExecOnTestDb(u"update invoice_db set InvClose = 'PurcO'"_s);
        test::ExecOnTestDb(u"update stock_db set Qty = 0"_s);
        QStringList errors[2];
        auto closer = [&](int which) {
            auto form = NewDataForm(u"closer"_s + QString::number(which));
            std::vector<qlonglong> order = docs;
            // stable_partition regroups the documents by the parity of their Nr's distance from
            // the first document. Thread 1 puts odd distances first and thread 0 even ones; in the
            // "same" case both keep the plain order.
            if (c.crossed && which == 1)
                std::stable_partition(order.begin(), order.end(),
                                      [&](qlonglong d) { return (d - docs[0]) % 2; });
            else if (c.crossed)
                std::stable_partition(order.begin(), order.end(),
                                      [&](qlonglong d) { return (d - docs[0]) % 2 == 0; });
            // Errors are collected rather than rethrown, because an exception leaving a
            // std::thread function calls std::terminate, and one failed close must not stop the
            // remaining closes.
            for (qlonglong d : order)
                try {
                    ClosePurchaseDocument(*form, d, false);
                } catch (const DatabaseError& e) {
                    errors[which] << e.message();
                }
        };
        std::thread a(closer, 0), b(closer, 1);
        a.join();
        b.join();
        EXPECT_EQ(errors[0] + errors[1], QStringList());
        // Both threads close all 30 documents, yet each document adds 1 to X and Y only once: 30
        // each, at cost 1 × 1.14.
        EXPECT_EQ(stock(u"1"_s), u"X 30.00 1.14  - Ruler - | Y 30.00 1.14  - Ruler -"_s);
    }
}

TEST_F(PurchaseDocumentsTest, AClosedInvoiceTakesNoLineChangesFromAWindowThatShowsItOpen) {
    const qlonglong inv = document(u"PurcO"_s);
    line(inv, u"R1"_s, 10, 3);
    // A second form stands for another workstation. It shows the invoice open with its one line
    // before data closes it.
    auto form = NewDataForm(u"second"_s);
    form->InvoiceTable.SetSql(u"select * from invoice_db where Nr = "_s + QString::number(inv));
    form->InvoiceTable.Open();
    form->PurchaseItemTable.Open();
    ASSERT_EQ(form->PurchaseItemTable.RecordCount(), 1);
    ClosePurchaseDocument(*data, inv, false);
    Dataset& lines = form->PurchaseItemTable;
    // The edit starts from the values loaded while the invoice was still open.
    lines.Edit();
    lines.SetValue(u"Qty"_s, 30);
    try {
        lines.Post();
        ADD_FAILURE() << "a line of a closed purchase invoice was stored";
    } catch (const StoreRefused& e) {
        EXPECT_EQ(e.message(), u"This invoice was closed at another workstation (it is stored as "
                               "\"PurcC\"); the change was not stored."_s);
    }
    // After the refusal the edit is dropped: the line shows 3 again and the header shows the
    // stored PurcC. The stored total (10 × 3) and stock (3 at 11.40) come from the close alone.
    EXPECT_FALSE(lines.Editing());
    EXPECT_DOUBLE_EQ(lines.Number(u"Qty"_s), 3);
    EXPECT_EQ(form->InvoiceTable.Text(u"InvClose"_s), u"PurcC"_s);
    EXPECT_EQ(doc(inv), u"1 PurcC 30.00"_s);
    EXPECT_EQ(stock(u"1"_s), u"R1 3.00 11.40 0.00 0.00 Ruler -"_s);
}

TEST_F(PurchaseDocumentsTest, ALineOrDocumentTotalNoDocumentCanHoldIsRefusedAtTheLine) {
    const qlonglong inv = document(u"PurcO"_s);
    data->InvoiceTable.SetSql(u"select * from invoice_db where Nr = "_s + QString::number(inv));
    data->InvoiceTable.Open();
    Dataset& lines = data->PurchaseItemTable;
    lines.Open();
    auto add = [&](double qty) {
        lines.Append();
        lines.SetValue(u"Description"_s, u"Safe"_s);
        // A unit cost of 1,000,000 makes the quantity decide whether the limit is crossed.
        lines.SetValue(u"CostPrice"_s, 1000000);
        lines.SetValue(u"Qty"_s, qty);
    };
    // Returns the refusal's message, or an empty string when the post is stored.
    auto refusal = [&] {
        try {
            lines.Post();
        } catch (const DatabaseError& e) {
            return e.message();
        }
        return QString();
    };
    add(100); // 114,000,000.00 with the 14 %
    EXPECT_EQ(refusal(), u"The line's total R 114000000.00 is more than a document can hold (R 99999999.99); "
                         "lower the quantity or the cost."_s);
    EXPECT_TRUE(lines.Editing()); // open to be corrected
    // A quantity of 50 gives 57,000,000.00, within the limit, so the line is stored.
    lines.SetValue(u"Qty"_s, 50);
    EXPECT_EQ(refusal(), QString());
    add(50);
    // The 57,000,000 already stored plus 57,000,000 on the new line makes 114,000,000 for the
    // document.
    EXPECT_EQ(refusal(), u"With this line the document's total R 114000000.00 is more than a document can "
                         "hold (R 99999999.99); lower the quantity or the cost."_s);
    // Cancel drops the refused line, so only the first line is stored.
    lines.Cancel();
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoiceitem_db where LinkId = ?"_s)
                  .Bind(inv)
                  .Value<int>(),
              1);
}

TEST(PurchaseStatusTest, TheCaptionOfEachState) {
    struct Case {
        bool branch;
        QString state, sync, caption;
    };
    // With branch set, the captions describe the requisition: a sync of "0" means not yet sent, a
    // non-zero one means sent. Without branch, RecqC and RecqR captions tell whether a purchase
    // invoice was created.
    const Case cases[] = {
        {true, u"RecqO"_s, {}, u"Stock Requisition Status (Open Requisition order)"_s},
        {true, u"RecqC"_s, u"0"_s, u"Stock Requisition Status (Closed Requisition order not send to hq.)"_s},
        {true, u"RecqC"_s, u"20261212"_s, u"Stock Requisition Status (Closed Requisition order was send to hq.)"_s},
        {true, u"RecqR"_s, {}, u"Stock Requisition Status (HQ Accepted Requisition)"_s},
        {false, u"PurcO"_s, {}, u"Purchase Inv Status (Purchase inv Open)"_s},
        {false, u"PurcC"_s, {}, u"Purchase Inv Status (Purchase inv Closed)"_s},
        {false, u"RecqC"_s, {}, u"Stock Requisition Status (Purchase Inv not Created)"_s},
        {false, u"RecqR"_s, {}, u"Stock Requisition Status (Purchase Inv Created)"_s},
    };
    for (const Case& c : cases) EXPECT_EQ(PurchaseStatus(c.branch, c.state, c.sync), c.caption) << c.state.toStdString();
}

} // namespace

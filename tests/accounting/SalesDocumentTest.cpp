// Sales documents into books made by zelko-books: the amounts of the lines,
// the header's codes and texts, the checks that skip a sale with its log
// line, and nothing of a failed document left in the books.
#include "accounting/Books.h"
#include "accounting/SalesDocument.h"
#include "core/ExtractBuffer.h"
#include "core/Statement.h"
#include "support/TestDb.h"

#include <QProcess>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each test gets a new books directory made by the external tool's init for the user anna. It also
// gets two stock records, PEN1 with id 1 and INK1 with id 2, which are what the sale lines' LM
// stock numbers must be found among.
class SalesDocumentTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        dir = tmp.filePath(u"books"_s);
        QProcess init;
        // The tool's path comes from the ZELKO_BOOKS_TOOL macro. The tool runs as its own process,
        // and anna is the same InvBy that sale() writes, so that user is found when a sale is
        // posted.
        init.start(QStringLiteral(ZELKO_BOOKS_TOOL), {u"init"_s, dir, u"anna"_s});
        // The init is given 30 s, and both this and the exit code are asserted, so a failed init
        // stops the test before any books are opened.
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0);
        Books books(dir);
        books.Attach({u"Stock.DB"_s});
        books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription) values (1, 'PEN1', 'Pen'), "
                   "(2, 'INK1', 'Ink')"_s);
    }
    // A closed sale of anna's with its lines (description, price, qty, discount, LM stock no).
    void sale(int invNo, double total, const QList<std::tuple<QString, double, double, double, QString>>& lines,
              const QString& status = u"Close"_s, const QString& client = u"O\"Brien"_s) {
        // Fixed values for every sale are branch 0, user anna, debtor C001, type Cash and the same
        // day. The expected log lines start with "0/" and the invoice number because the branch is
        // 0.
        Statement insert(data->Connection, u"insert into invoice_db (InvNo, BranchNo, InvBy, InvClose, GLDebNo, "
                                           "InvoiceType, InvTotal, ClientName, InvDate) values (?, 0, 'anna', ?, "
                                           "'C001', 'Cash', ?, ?, 20261212)"_s);
        insert.Bind(invNo).Bind(status).Bind(total).Bind(client).Execute();
        // The header's generated id becomes each item's LinkId, and that is how the lines are tied
        // to their sale.
        const qlonglong nr = insert.LastInsertId().toLongLong();
        for (const auto& [description, price, qty, discount, code] : lines)
            Statement(data->Connection, u"insert into invoiceitem_db (Description, Price, Qty, Discount, LMStockNo, "
                                        "LinkId) values (?, ?, ?, ?, ?, ?)"_s)
                .Bind(description).Bind(price).Bind(qty).Bind(discount).Bind(code).Bind(nr)
                .Execute();
    }
    // Reopens the sales with a fresh select, so rows inserted since the last open are seen, and
    // places the table on the sale to post. It then attaches the seven books files and posts under
    // the given number on the fixed date.
    bool post(int invNo, const QString& number) {
        Dataset& inv = data->InvoiceTable;
        inv.Close();
        inv.SetSql(u"select * from invoice_db"_s);
        inv.Open();
        data->InvoiceItemTable.Open();
        // EXPECT rather than ASSERT, so a sale that is not found still reaches the posting and its
        // result is returned.
        EXPECT_TRUE(inv.Locate(u"InvNo"_s, invNo));
        Books books(dir);
        books.Attach({u"DocHead.DB"_s, u"DocLine.DB"_s, u"User.db"_s, u"Account.DB"_s, u"message.DB"_s,
                      u"Groups.db"_s, u"Stock.DB"_s});
        return PostSalesDocument(books, *data, log, number, QDate(2026, 12, 12));
    }
    // Opens new Books on every call, so each query reads what the posting committed rather than
    // the state of a connection that is still open.
    std::vector<Row> books(const QString& sql) {
        Books b(dir);
        b.Attach({u"DocHead.DB"_s, u"DocLine.DB"_s, u"message.DB"_s});
        return b.Rows(sql);
    }
    QString dir;
    // Collects the lines that skipped or marked sales write; the tests compare them whole as a
    // QStringList.
    ExtractBuffer log;
};

TEST_F(SalesDocumentTest, TheLinesAmountsFollowTheVatSettingAndThePriceIsWithoutTheFixedFourteen) {
    struct Case {
        double vat, price;
        QString exclusive, tax;
    };
    // Each case is a new sale under its own number (N01, N02, N03), so a later case is never taken
    // as one already in the books.
    int invNo = 0;
    // 1.02 at 14 %: 0.8947 is 0.90 by the biased rounding, not 0.89.
    for (const Case& c :
         {Case{14, 114, u"100.00"_s, u"14.00"_s}, Case{15, 114, u"99.13"_s, u"14.87"_s},
          Case{14, 1.02, u"0.90"_s, u"0.12"_s}}) {
        SCOPED_TRACE(c.vat);
        // Written before the sale is posted, so the posting uses this case's VAT.
        data->Settings->WriteFloat(u"Settings"_s, u"Vat"_s, c.vat);
        ++invNo;
        sale(invNo, c.price, {{u"Pen"_s, c.price, 1, 0, u"PEN1"_s}});
        ASSERT_TRUE(post(invNo, u"N0"_s + QString::number(invNo)));
        const Row line = books(u"select l.FSellingPrice, l.FInclusiveAmt, l.FExclusiveAmt, l.FTaxAmount, l.WDocLineID, "
                               "l.WLineTypeID from DocLine.DB l join DocHead.DB h on h.WDocID = l.WDocID where "
                               "h.SDocNo = 'N0"_s + QString::number(invNo) + u"'"_s)
                             .front();
        // The selling price always divides by the fixed 114, whatever the VAT: 114 gives 100 in
        // both of the first cases.
        EXPECT_DOUBLE_EQ(line.Number(0), c.price * 100.0 / 114.0);
        EXPECT_EQ(QString::number(line.Number(1), 'f', 2), QString::number(c.price, 'f', 2));
        // The exclusive amount follows the VAT setting: 114 at 15 % is 114 / 1.15 = 99.13, and its
        // tax is 114 - 99.13 = 14.87.
        EXPECT_EQ(QString::number(line.Number(2), 'f', 2), c.exclusive);
        EXPECT_EQ(QString::number(line.Number(3), 'f', 2), c.tax);
        // The first line of every document is numbered 1.
        EXPECT_EQ(line.Int(4), 1);
        EXPECT_EQ(line.Int(5), 94);
        // After a successful post, the document number is written back into the sale's ShiftSet,
        // and that marks the sale as posted.
        EXPECT_EQ(data->InvoiceTable.Text(u"ShiftSet"_s), u"N0"_s + QString::number(invNo));
    }
    // The header: codes, the name's message, none for the empty address.
    const Row head = books(u"select h.WTypeID, h.WPaymentTypeID, h.WAccountID, h.WPostal1ID, m.SDescription, "
                           "h.FDocAmount, h.DDate from DocHead.DB h join message.DB m on m.WMessageID = h.WMessage1ID "
                           "where h.SDocNo = 'N01'"_s)
                         .front();
    EXPECT_EQ(head.Int(0), 10);
    EXPECT_EQ(head.Int(1), 16);
    EXPECT_EQ(head.Int(2), 5); // the cash debtor C001
    EXPECT_EQ(head.Int(3), 0);
    // The client's name, which contains a double quote, is stored in the message unchanged.
    EXPECT_EQ(head.Text(4), u"O\"Brien"_s);
    EXPECT_DOUBLE_EQ(head.Number(5), 114);
    EXPECT_EQ(head.Text(6), u"2026-12-12"_s);
    // Three successful posts write no log line.
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(SalesDocumentTest, ASaleThatCannotBePostedIsLoggedAndLeavesNothing) {
    // One good line and one whose code NONE is in no stock record, so the whole sale must fail.
    sale(1, 30, {{u"Pen"_s, 10, 1, 0, u"PEN1"_s}, {u"Mystery"_s, 20, 1, 0, u"NONE"_s}});
    // Counted first because the header's message would be written before the bad line is reached;
    // an equal count afterwards shows it was undone.
    const int messagesBefore = books(u"select count(*) from message.DB"_s).front().Int(0);
    EXPECT_FALSE(post(1, u"N01"_s));
    // The log line holds branch/invoice, the reason with the missing code, the user, the total to
    // two decimals and the date as an integer.
    EXPECT_EQ(log.Lines(),
              QStringList{u"\"0/1\",\"Can't find stock item!, Invoice skipped: LM Stock No NONE\",\"anna\",30.00,20261212"_s});
    EXPECT_EQ(books(u"select count(*) from DocHead.DB"_s).front().Int(0), 0);
    EXPECT_EQ(books(u"select count(*) from DocLine.DB"_s).front().Int(0), 0);
    EXPECT_EQ(books(u"select count(*) from message.DB"_s).front().Int(0), messagesBefore);
    // ShiftSet stays empty, so the sale still counts as not posted.
    EXPECT_EQ(data->InvoiceTable.Text(u"ShiftSet"_s), QString());

    // Two good documents after it: each numbers its lines from 1; a number
    // that exists is skipped.
    sale(2, 30, {{u"Pen"_s, 10, 1, 0, u"PEN1"_s}, {u"Ink"_s, 20, 1, 0, u"INK1"_s}});
    sale(3, 30, {{u"Pen"_s, 10, 1, 0, u"PEN1"_s}, {u"Ink"_s, 20, 1, 0, u"INK1"_s}});
    ASSERT_TRUE(post(2, u"N02"_s));
    ASSERT_TRUE(post(3, u"N03"_s));
    // The line numbers restart at 1 in each document instead of running on across documents.
    EXPECT_EQ(books(u"select group_concat(WDocLineID) from DocLine.DB"_s).front().Text(0), u"1,2,1,2"_s);
    // Its own document again (a run stopped before the mark): marked, not
    // posted twice. Another sale under that number is skipped.
    log.Clear();
    // Posting the same sale under the same number again returns true and sets the mark, but adds
    // no document.
    EXPECT_TRUE(post(3, u"N03"_s));
    EXPECT_EQ(data->InvoiceTable.Text(u"ShiftSet"_s), u"N03"_s);
    sale(4, 10, {{u"Pen"_s, 10, 1, 0, u"PEN1"_s}});
    // Sale 4 has another amount under an existing number, so it is skipped and not marked.
    EXPECT_FALSE(post(4, u"N03"_s));
    EXPECT_EQ(log.Lines(),
              (QStringList{u"\"0/3\",\"Inv already in Ledgermate with the same account, date and amount, marked as "
                           "sent\",\"anna\""_s,
                           u"\"0/4\",\"Inv already exist in Ledgermate, Invoice skipped\",\"anna\""_s}));
    // Only N02 and N03 are in the books.
    EXPECT_EQ(books(u"select count(*) from DocHead.DB"_s).front().Int(0), 2);
}

TEST_F(SalesDocumentTest, TheChecksBeforeWritingAndAPaidUpLayBuysAccount) {
    // The lay-buy debtor account is set to 6 here.
    data->Settings->WriteString(u"LMSetup"_s, u"LMLayBuyDebAccNo"_s, u"6"_s);
    sale(1, 50, {{u"Pen"_s, 10, 1, 0, u"PEN1"_s}}); // items 10, total 50
    EXPECT_FALSE(post(1, u"N01"_s));
    // A sale with status LaybC goes to account 6 instead of the cash debtor's 5.
    sale(2, 10, {{u"Pen"_s, 10, 1, 0, u"PEN1"_s}}, u"LaybC"_s);
    EXPECT_TRUE(post(2, u"N02"_s));
    EXPECT_EQ(books(u"select WAccountID from DocHead.DB where SDocNo = 'N02'"_s).front().Int(0), 6);
    // No user of that name is in the books, so the user check skips the next post.
    Statement(data->Connection, u"update invoice_db set InvBy = 'nobody' where InvNo = 2"_s).Execute();
    // A new number, so the log shows the user check rather than the earlier posting of N02.
    EXPECT_FALSE(post(2, u"N02b"_s));
    // Lines that add up to a cent more than the total, at 12,345: the items
    // balance (9.995 twice), the document's rounded lines do not.
    sale(3, 12345.27, {{u"Pen"_s, 12325.28, 1, 0, u"PEN1"_s}, {u"Ink"_s, 10, 1, 0.05, u"INK1"_s},
                       {u"Ink"_s, 10, 1, 0.05, u"INK1"_s}});
    // The items add to 12325.28 + 9.995 + 9.995 = 12345.27, which matches the total, but each
    // rounded line adds to 12325.28 + 10.00 + 10.00 = 12345.28. The log line ends with both sums.
    EXPECT_FALSE(post(3, u"N03"_s));
    EXPECT_EQ(log.Lines(), (QStringList{u"\"0/1\",\"Inv Items don't balance, Invoice skipped\",\"anna\""_s,
                                        u"\"0/2\",\"LM User Not Found, Invoice skipped\",\"nobody\""_s,
                                        u"\"0/3\",\"Inv Items don't balance, Invoice skipped12345.28,12345.27\","
                                        "\"anna\""_s}));
    QProcess check;
    // The tool's check runs over the books after the three refused posts; on failure, its output
    // is printed.
    check.start(QStringLiteral(ZELKO_BOOKS_TOOL), {u"check"_s, dir});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
}

} // namespace

// The end of shift into books made by zelko-books, on a real database: the
// documents, receipt batches per period, lay-buy payment batches and their
// markers; the refusals before a run; fixed dates and ranges; a failure
// after the books committed; and a run killed by SIGKILL and started again.
#include "cashup/EndOfShift.h"

#include "accounting/Books.h"
#include "accounting/PurchaseDocument.h"
#include "accounting/SalesDocument.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "support/ProcessRun.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Only captions and maxima are recorded, so tests can see which phases ran and how many records
// each planned.
struct CountingProgress : Progress {
    void SetCaption(const QString& c) override { captions.append(c); }
    void SetMaximum(int m) override { maxima.append(m); }
    void SetPosition(int) override {}
    void SetText(const QString&) override {}
    void Show() override {}
    void Hide() override {}
    QStringList captions;
    QList<int> maxima;
};

// This runs the zelko-books tool, waiting up to 60 s, and returns its standard output, plus its
// exit code if asked for.
QString tool(const QStringList& args, int* exitCode = nullptr) {
    QProcess p;
    p.start(QStringLiteral(ZELKO_BOOKS_TOOL), args);
    p.waitForFinished(60000);
    if (exitCode) *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

class EndOfShiftTest : public test::DbTest {
protected:
    // Each test gets a fresh set of sample books under tmp, with LMSetup pointing at them: cash
    // debtor C001, bank 4, tax 7 and lay-buy accounts 6. Lay-buys are enabled and VAT is 14.
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 5);
        dir = tmp.filePath(u"books"_s);
        makeBooks(dir);
        SettingsFile& s = *data->Settings;
        s.WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
        s.WriteString(u"LMSetup"_s, u"LMCashDebNo"_s, u"C001"_s);
        s.WriteString(u"LMSetup"_s, u"LMBankNo"_s, u"4"_s);
        s.WriteString(u"LMSetup"_s, u"LMBatchTypeID"_s, u"1"_s);
        s.WriteString(u"LMSetup"_s, u"LMTaxId"_s, u"7"_s);
        s.WriteString(u"LMSetup"_s, u"LMLayBuyDebAccNo"_s, u"6"_s);
        s.WriteString(u"LMSetup"_s, u"LMLayBuyCredAccNo"_s, u"6"_s);
        s.WriteBool(u"LayBuySetup"_s, u"Enable"_s, true);
        s.WriteFloat(u"Settings"_s, u"Vat"_s, 14);
        // It is built after the settings are written and shares the fixture's data, prompts and
        // progress; shift() reaches it.
        shiftRun = std::make_unique<EndOfShift>(*data, prompts, progress);
    }
    // The sample books of zelko-books (bank 4, cash debtor C001 = 5, lay-buy
    // debtor L001 = 6, output tax 7) with an account customer D100 = 9,
    // two items, users anna and bob, and the periods of 2007: March is 1,
    // February 2008 is 12, March 2008 is 15.
    static void makeBooks(const QString& where) {
        int code = 0;
        // A non-zero exit from init stops makeBooks through ASSERT_EQ.
        tool({u"init"_s, where, u"anna"_s, u"bob"_s}, &code);
        ASSERT_EQ(code, 0);
        Books books(where);
        books.Attach({u"Stock.DB"_s, u"Periods.DB"_s, u"Account.DB"_s, u"Totals.DB"_s});
        books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription) values (1, 'PEN1', 'Pen'), "
                   "(2, 'INK1', 'Ink')"_s);
        books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) values "
                   "('D100', 'Builder''s \"Yard\"', 9, 1)"_s);
        // Account D100 gets totals rows for periods 0 to 26.
        for (int p = 0; p <= 26; ++p) books.Exec(u"insert into Totals.DB values (9, ?, 1, 0, '')"_s, {p});
        // The periods are replaced by twelve months from March 2007, each ending a month after its
        // start less one day, so period 1 runs 2007-03-01 to 2007-03-31. Period 15, March 2008, is
        // added alone.
        books.Exec(u"delete from Periods.DB"_s);
        QDate start(2007, 3, 1);
        for (int p = 1; p <= 12; ++p, start = start.addMonths(1))
            books.Exec(u"insert into Periods.DB values (?, ?, ?)"_s,
                       {p, start.toString(Qt::ISODate), start.addMonths(1).addDays(-1).toString(Qt::ISODate)});
        books.Exec(u"insert into Periods.DB values (15, '2008-03-01', '2008-03-31')"_s);
    }
    // A closed, cashed-up sale of one 'PEN1' line at `total` (or with a
    // stock code the books lack); returns its Nr.
    qlonglong sale(int invNo, const QString& by, const QDate& date, double total, const QString& debtor = u"C001"_s,
                   double tendered = 0, double premium = 0, const QString& status = u"Close"_s,
                   const QString& code = u"PEN1"_s) {
        // CUSet 1 makes the sale cashed up, and ShiftSet '' leaves it waiting for the end of
        // shift. The client name holds quotes and a semicolon that the books must keep as typed.
        Statement insert(data->Connection,
                         u"insert into invoice_db (InvNo, BranchNo, InvBy, InvClose, GLDebNo, InvoiceType, InvTotal, "
                         "AmmTendered, Premium, ClientName, InvDate, ShiftSet, CUSet) values (?, 0, ?, ?, ?, 'Cash', ?, "
                         "?, ?, 'O''Neil; drop table x', ?, '', 1)"_s);
        insert.Bind(invNo).Bind(by).Bind(status).Bind(debtor).Bind(total).Bind(tendered).Bind(premium)
            .Bind(DateToInt(date))
            .Execute();
        // The invoice's Nr links its one line.
        const qlonglong nr = insert.LastInsertId().toLongLong();
        Statement(data->Connection, u"insert into invoiceitem_db (Description, Price, Qty, Discount, LMStockNo, LinkId) "
                                    "values ('Pen', ?, 1, 0, ?, ?)"_s)
            .Bind(total).Bind(code).Bind(nr)
            .Execute();
        return nr;
    }
    // This inserts a cash payment for the lay-buy LinkID, with ShiftSet left null until a run
    // carries it, and returns its Nr.
    qlonglong payment(const QString& by, const QDate& date, double amount, int layBuy) {
        Statement insert(data->Connection, u"insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, "
                                           "PaymentBy) values ('Payment', ?, ?, ?, 'Cash', ?)"_s);
        insert.Bind(amount).Bind(DateToInt(date)).Bind(layBuy).Bind(by).Execute();
        return insert.LastInsertId().toLongLong();
    }
    // The text "null" is the default when no value is read, which tells it apart from an empty
    // mark.
    QString shiftSet(qlonglong nr, const QString& table = u"invoice_db"_s) {
        return Statement(data->Connection, u"select ShiftSet from "_s + table + u" where Nr = ?"_s)
            .Bind(nr)
            .Value<QString>(u"null"_s);
    }
    // The books at dir are opened on each call, so they show what the last run wrote.
    std::vector<Row> books(const QString& sql) {
        Books b(dir);
        b.Attach({u"DocHead.DB"_s, u"DocLine.DB"_s, u"TransAct.DB"_s, u"BatCon.DB"_s, u"Totals.DB"_s, u"Account.DB"_s});
        return b.Rows(sql);
    }
    // Fields are joined by spaces, with doubles shown to two decimals, and rows are joined by " |
    // ".
    QString column(const QString& sql) {
        QStringList out;
        for (const Row& r : books(sql)) {
            QStringList fields;
            for (int i = 0; i < r.size(); ++i)
                fields.append(r.Value(i).typeId() == QMetaType::Double ? QString::number(r.Number(i), 'f', 2)
                                                                        : r.Text(i));
            out.append(fields.join(u' '));
        }
        return out.join(u" | "_s);
    }
    // This returns RunAction's result, which is true unless PerUser failed with an error.
    bool perUser(const QString& user, bool unaccepted = false) {
        return RunAction(prompts, [&] { shift().PerUser(user, unaccepted); });
    }
    // A finished run ends with two prompts: the csv save dialog, answered with the given path, and
    // the closing message.
    void expectFinished(const QString& csv) {
        prompts.ExpectSaveFile(u"Csv Extraction"_s, csv);
        prompts.ExpectMessage(u"Finished with End of Shift!"_s);
    }
    // Lines are split on CRLF, and empty ones are dropped.
    QStringList csvLines(const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).split(u"\r\n"_s, Qt::SkipEmptyParts);
    }
    // The tool's check of the books must exit 0, and its output is shown when it does not.
    void expectBooksInOrder() {
        int code = 0;
        const QString out = tool({u"check"_s, dir}, &code);
        EXPECT_EQ(code, 0) << out.toStdString();
    }

    // The run as a program of its own (its extra arguments), killed with
    // SIGKILL once it said "step <killAtStep>"; what it said.
    QString runShift(int killAtStep, const QStringList& extra) {
        // The process gets the test database, the fixture's settings file and the user number, and
        // is killed with SIGKILL once it says "step killAtStep". Only a run that is not killed (0)
        // must exit 0.
        int exitCode = 0;
        const QString said = test::RunUntilStep(QStringLiteral(ZELKO_END_OF_SHIFT_PROCESS),
                                                QStringList{test::TestDatabaseName(),
                                                            tmp.filePath(u"zelkopos.ini"_s),
                                                            QString::number(data->LoggedInUserNr)} +
                                                    extra,
                                                killAtStep, &exitCode);
        if (killAtStep == 0) EXPECT_EQ(exitCode, 0) << said.toStdString();
        return said;
    }

    // The path is reassigned when a test builds a second, clean set of books.
    QString dir;
    CountingProgress progress;
    std::unique_ptr<EndOfShift> shiftRun;
    EndOfShift& shift() { return *shiftRun; }
};

// A cash debtor who tenders 100 for 80 has a receipt of 80, not 100. An account customer gets 80
// both when tendering 100 and with 50 plus a premium of 30, and none when nothing was paid. A
// paid-up lay-buy has none.
TEST(ReceiptOfTest, TheReceiptOfEachKindOfSale) {
    struct Case {
        const char* what;
        QString debtor, status;
        double total, tendered, premium;
        std::optional<double> receipt;
    };
    const Case cases[] = {
        {"cash customer paying 100 for 80", u"C001"_s, u"Close"_s, 80, 100, 0, 80.0},
        {"account customer tendering 100 for 80", u"D100"_s, u"Close"_s, 80, 100, 0, 80.0},
        {"account customer 50 and a premium of 30", u"D100"_s, u"Close"_s, 80, 50, 30, 80.0},
        {"account customer paying nothing", u"D100"_s, u"Close"_s, 80, 0, 0, std::nullopt},
        {"paid-up lay-buy", u"C001"_s, u"LaybC"_s, 80, 80, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaleToPost sale;
        sale.glDebNo = c.debtor;
        sale.invClose = c.status;
        sale.invTotal = c.total;
        sale.ammTendered = c.tendered;
        sale.premium = c.premium;
        EXPECT_EQ(ReceiptOf(sale, u"C001"_s), c.receipt);
    }
}

TEST_F(EndOfShiftTest, AUsersSalesAndPaymentsGoIntoTheBooksOncePerPeriodBatch) {
    // anna has two March sales (one to D100 tendering 50 with a premium of 30), one with a stock
    // code the books lack, a paid-up lay-buy and an April sale. bob's sale and payment are not
    // hers.
    const qlonglong march5 = sale(1, u"anna"_s, {2007, 3, 5}, 114);
    const qlonglong march20 = sale(2, u"anna"_s, {2007, 3, 20}, 80, u"D100"_s, 50, 30);
    const qlonglong broken = sale(3, u"anna"_s, {2007, 3, 25}, 20, u"C001"_s, 0, 0, u"Close"_s, u"NONE"_s);
    const qlonglong layBuy = sale(4, u"anna"_s, {2007, 4, 2}, 300, u"C001"_s, 0, 0, u"LaybC"_s);
    const qlonglong april9 = sale(5, u"anna"_s, {2007, 4, 9}, 57);
    const qlonglong bobs = sale(6, u"bob"_s, {2007, 3, 6}, 10);
    const qlonglong paid = payment(u"anna"_s, {2007, 3, 10}, 100, 4);
    const qlonglong paid2 = payment(u"anna"_s, {2007, 4, 1}, 200, 4);
    // This payment is dated after the 10th, so March's payment batch closes on the 12th.
    const qlonglong paid3 = payment(u"anna"_s, {2007, 3, 12}, 50, 4); // March's batch again
    const qlonglong otherUser = payment(u"bob"_s, {2007, 3, 10}, 5, 9);

    prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for user anna"_s, true);
    const QString csv = tmp.filePath(u"errors.csv"_s);
    expectFinished(csv);
    ASSERT_TRUE(perUser(u"anna"_s));

    // Documents for the good sales, the lay-buy against the lay-buy debtor;
    // every document's lines numbered from 1; the client's name stored as typed.
    EXPECT_EQ(column(u"select SDocNo, DDate, WAccountID, FDocAmount, FTaxAmount from DocHead.DB order by SDocNo"_s),
              u"N01 2007-03-05 5 114.00 14.00 | N02 2007-03-20 9 80.00 9.82 | N04 2007-04-02 6 300.00 36.84 | "
              "N05 2007-04-09 5 57.00 7.00"_s);
    // Tax is included in the totals at 14: 114 × 14 / 114 = 14.00, 80 gives 9.82, 300 gives 36.84
    // and 57 gives 7.00. The accounts are 5 for C001, 9 for D100 and 6 for the lay-buy.
    EXPECT_EQ(column(u"select distinct WDocLineID from DocLine.DB"_s), u"1"_s);
    // Posted sales are marked with their document number, while the skipped sale and bob's keep
    // the empty mark.
    for (const auto& [nr, mark] : {std::pair{march5, u"N01"_s}, {march20, u"N02"_s}, {broken, QString()},
                                   {layBuy, u"N04"_s}, {april9, u"N05"_s}, {bobs, QString()}})
        EXPECT_EQ(shiftSet(nr), mark) << nr;
    // The skipped sale is logged as branch/invoice "0/3", with its user, its total and its date as
    // an integer.
    EXPECT_EQ(csvLines(csv),
              (QStringList{u"\"Inv No\",\"Description\""_s,
                           u"\"0/3\",\"Can't find stock item!, Invoice skipped: LM Stock No NONE\",\"anna\",20.00,20070325"_s}));

    // Receipts: a batch for March closed on the 25th (the last sale of the
    // period), one for April; the lay-buy has no receipt line. Payments:
    // their own batches per period, lines dated as paid.
    EXPECT_EQ(
        column(u"select t.WBatchID - (select min(WBatchID) from BatCon.DB), t.SReference, "
               u"t.WAccountID, "
               "t.FAmount, t.DDate, t.WPeriodID from TransAct.DB t order by t.WTransactionID"_s),
        u"0  5 -114.00 2007-03-05 1 | 0  9 -80.00 2007-03-20 1 | 0 ******** 4 194.00 2007-03-25 1 "
        u"| "
        "1  5 -57.00 2007-04-09 2 | 1 ******** 4 57.00 2007-04-09 2 | "
        "2 LB"_s +
            QString::number(paid) + u"-4 6 -100.00 2007-03-10 1 | 2 LB"_s + QString::number(paid3) +
            u"-4 6 -50.00 2007-03-12 1 | 2 ******** 4 150.00 2007-03-12 1 | "
            "3 LB"_s +
            QString::number(paid2) +
            u"-4 6 -200.00 2007-04-01 2 | 3 ******** 4 200.00 2007-04-01 2"_s);
    // There are four batches: receipts for March and April, and payments for March and April.
    // March's bank line is 114 + 80 = 194; its payments give 100 + 50 = 150. The bank totals are
    // period 1 = 194 + 150 = 344, period 2 = 57 + 200 = 257 and period 0 = 601.
    EXPECT_EQ(column(u"select count(*) from BatCon.DB"_s), u"4"_s);
    const QString today = QString::number(DateToInt(QDate::currentDate()));
    // Carried payments are marked with today's date as an integer, while bob's stays null.
    EXPECT_EQ(shiftSet(paid, u"trans_db"_s), today);
    EXPECT_EQ(shiftSet(paid2, u"trans_db"_s), today);
    EXPECT_EQ(shiftSet(otherUser, u"trans_db"_s), u"null"_s);
    // Period 0 carries what periods 1 and 2 carry.
    EXPECT_EQ(column(u"select WPeriodID, FAmount from Totals.DB where WAccountID = 4 and BActual = "
                     u"1 and WPeriodID "
                     "in (0, 1, 2)"_s),
              u"0 601.00 | 1 344.00 | 2 257.00"_s);
    // Sales run as one progress phase and payments as another, in that order.
    EXPECT_EQ(progress.captions, (QStringList{u"End of Shift Progress"_s, u"Payments End of Shift Progress"_s}));
    expectBooksInOrder();
    // The trial balance: the bank's receipts, and the day's sales and tax
    // waiting in their documents.
    const QString trial = tool({u"trial-balance"_s, dir});
    for (const QString& line : {u"8400    Bank"_s, u"sales documents not yet posted: 4"_s, u"Sales (without tax)"_s,
                                u"Tax"_s})
        EXPECT_TRUE(trial.contains(line)) << line.toStdString() << "\n" << trial.toStdString();
    for (const QString& amount : {u"601.00"_s, u"-483.34"_s, u"-67.66"_s})
        EXPECT_TRUE(trial.contains(amount)) << amount.toStdString() << "\n" << trial.toStdString();

    // Nothing is carried twice: the next run finds nothing of anna's but the broken sale.
    prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for user anna"_s, true);
    expectFinished(QString());
    ASSERT_TRUE(perUser(u"anna"_s));
    // The second run posts nothing new, so documents and batches stay at 4.
    EXPECT_EQ(column(u"select count(*) from DocHead.DB"_s), u"4"_s);
    EXPECT_EQ(column(u"select count(*) from BatCon.DB"_s), u"4"_s);
    EXPECT_EQ(shift().Log().Lines().size(), 2);
}

TEST_F(EndOfShiftTest, ACancelledLayBuysFeeBecomesIncomeOnce) {
    // The fee account: "Lay-buy fees", id 10.
    {
        // The fee account and its totals rows for periods 0 to 26 exist before any run.
        Books books(dir);
        books.Attach({u"Account.DB"_s, u"Totals.DB"_s});
        books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) values "
                   "('1100', 'Lay-buy fees', 10, 0)"_s);
        for (int p = 0; p <= 26; ++p) books.Exec(u"insert into Totals.DB values (10, ?, 1, 0, '')"_s, {p});
    }
    sale(1, u"anna"_s, {2007, 3, 5}, 114);
    // 300 paid in March, cancelled on 3 April with 250 refunded: 50 kept.
    const qlonglong layBuy = sale(7, u"anna"_s, {2007, 3, 1}, 300, u"C001"_s, 0, 0, u"LaybX"_s);
    test::ExecOnTestDb(u"update invoice_db set CancelDate = 20070403 where Nr = "_s + QString::number(layBuy));
    test::ExecOnTestDb(u"insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, PaymentBy, "
                       "BranchNo) values ('Deposit', 300, 20070302, 7, 'Cash', 'anna', 0), ('Refund', -250, "
                       "20070403, 7, 'Cash', 'bob', 0)"_s);
    // This reference is used both by the fee lines and by the lay-buy's ShiftSet: "LBX" followed
    // by its Nr.
    const QString reference = u"LBX"_s + QString::number(layBuy);
    auto allUsers = [&] {
        prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for all users"_s, true);
        expectFinished(QString());
        return RunAction(prompts, [&] { shift().AllUsers(false); });
    };
    // Without a fee account it waits, and the log says why.
    ASSERT_TRUE(allUsers());
    EXPECT_TRUE(shift().Log().Lines().join(u'\n').contains(u"no Lay Buy Fee Acc ID"_s))
        << shift().Log().Lines().join(u'\n').toStdString();
    EXPECT_EQ(shiftSet(layBuy), QString());

    data->Settings->WriteString(u"LMSetup"_s, u"LMLayBuyFeeAccNo"_s, u"10"_s);
    sale(2, u"anna"_s, {2007, 4, 5}, 57); // the run needs a sale
    // 300 paid less 250 refunded keeps 50, dated on the cancel day, 3 April, which is period 2. Of
    // that, 50 × 14 / 114 = 6.14 goes to tax account 7 and 43.86 to fee account 10.
    ASSERT_TRUE(allUsers());
    // The lay-buy account gives up the fee; the fees and the tax take it.
    EXPECT_EQ(column(u"select WAccountID, FAmount, DDate, WPeriodID from TransAct.DB where SReference = '"_s +
                     reference + u"' order by WTransactionID"_s),
              u"6 50.00 2007-04-03 2 | 10 -43.86 2007-04-03 2 | 7 -6.14 2007-04-03 2"_s);
    // Nothing remains on the lay-buy account 6.
    EXPECT_EQ(column(u"select sum(FAmount) from TransAct.DB where WAccountID = 6"_s), u"0.00"_s);
    EXPECT_EQ(shiftSet(layBuy), reference);
    expectBooksInOrder();
    // Once.
    sale(3, u"anna"_s, {2007, 4, 6}, 57);
    ASSERT_TRUE(allUsers());
    // The third run finds the lay-buy marked and adds no lines under its reference.
    EXPECT_EQ(column(u"select count(*) from TransAct.DB where SReference = '"_s + reference + u"'"_s), u"3"_s);
    prompts.VerifyAllAnswered();
}

TEST_F(EndOfShiftTest, TheChecksBeforeARunWriteNothing) {
    // A cashier with a sale not cashed up; a manager has no such check.
    LoginAs(u"till"_s, 3);
    test::ExecOnTestDb(u"insert into invoice_db (InvNo, InvBy, InvClose, InvDate, ShiftSet) values "
                       "(9, 'anna', 'Close', 20070301, '')"_s);
    prompts.ExpectMessage(u"Cash up first!"_s);
    // Refusals come as messages, not errors, so RunAction still reports true.
    EXPECT_TRUE(perUser(u"anna"_s));
    prompts.ExpectMessage(u"Manager should End Shift!"_s);
    EXPECT_TRUE(RunAction(prompts, [&] { shift().AllUsers(false); }));
    prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
    // Below rights 5 SetRange refuses and returns false.
    EXPECT_FALSE(shift().SetRange(true));

    LoginAs(u"boss2"_s, 5);
    EXPECT_TRUE(shift().SetRange(true));
    // The range is turned off again, so the runs below take every date.
    shift().SetRange(false);
    prompts.ExpectMessage(u"Accept Cash Up First!"_s);
    // With unaccepted set, PerUser refuses even a manager.
    EXPECT_TRUE(perUser(u"anna"_s, true));

    // The path, nothing to carry (payments waiting or not), the tax account.
    payment(u"bob"_s, {2007, 3, 10}, 5, 9);
    struct Case {
        const char* what;
        QString user, path, tax, message;
    };
    // bob has only a payment waiting, with no sale, and his case still ends with nothing to carry.
    // Each case is confirmed first and then stopped by its message.
    const Case cases[] = {
        {"no path", u"anna"_s, QString(), u"7"_s, u"No Ledgermate path!"_s},
        {"a path that is not there", u"anna"_s, tmp.filePath(u"gone"_s), u"7"_s, u"Ledgermate path not valid!"_s},
        {"nothing of bob's", u"bob"_s, dir, u"7"_s, u"Nothing to end of Shift!"_s},
        {"no such tax account", u"anna"_s, dir, u"99"_s, u"LM Tax ID not found run stopped?"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, c.path);
        data->Settings->WriteString(u"LMSetup"_s, u"LMTaxId"_s, c.tax);
        prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for user "_s + c.user, true);
        prompts.ExpectMessage(c.message);
        EXPECT_TRUE(perUser(c.user));
    }
    // Across all the cases nothing reached the documents, the transactions or the batches.
    EXPECT_EQ(column(u"select (select count(*) from DocHead.DB) + (select count(*) from TransAct.DB) + "
                     "(select count(*) from BatCon.DB)"_s),
              u"0"_s);
}

TEST_F(EndOfShiftTest, AFixedDateAndARange) {
    // A fixed date: every document and receipt on it, one batch; payments
    // keep their dates but take the fixed date's period.
    sale(1, u"anna"_s, {2007, 3, 5}, 10);
    sale(2, u"anna"_s, {2007, 4, 9}, 20);
    payment(u"anna"_s, {2007, 4, 1}, 5, 1);
    shift().Options().fixedDate = true;
    shift().Options().date = QDate(2007, 5, 15);
    prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for user anna"_s, true);
    expectFinished(QString());
    ASSERT_TRUE(perUser(u"anna"_s));
    EXPECT_EQ(column(u"select group_concat(DDate) from DocHead.DB"_s), u"2007-05-15,2007-05-15"_s);
    EXPECT_EQ(column(u"select WBatchID - (select min(WBatchID) from BatCon.DB), SReference, DDate, WPeriodID from "
                     "TransAct.DB where FAmount > 0 order by WTransactionID"_s),
              u"0 ******** 2007-05-15 3 | 1 ******** 2007-05-15 3"_s);
    // The payment line keeps its own date, 2007-04-01, but takes the fixed date's period 3.
    EXPECT_EQ(column(u"select count(*) from TransAct.DB where FAmount < 0 and DDate = '2007-04-01' and WPeriodID = 3"_s),
              u"1"_s);

    // A range of March: the sales of the 1st and the 31st, not the payments
    // of those days (only those strictly inside); a sale in period 15 stays.
    shift().Options().fixedDate = false;
    shift().Options().range = true;
    shift().Options().begin = QDate(2007, 3, 1);
    shift().Options().end = QDate(2007, 3, 31);
    // N01 and N02 come from the fixed-date run. The range adds the sales of the 1st and the 31st
    // as N03 and N04, and the April 1 sale stays out.
    sale(3, u"anna"_s, {2007, 3, 1}, 10);
    sale(4, u"anna"_s, {2007, 3, 31}, 10);
    sale(5, u"anna"_s, {2007, 4, 1}, 10);
    const qlonglong first = payment(u"anna"_s, {2007, 3, 1}, 1, 1);
    const qlonglong inside = payment(u"anna"_s, {2007, 3, 2}, 2, 1);
    const qlonglong last = payment(u"anna"_s, {2007, 3, 31}, 3, 1);
    prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for user anna"_s, true);
    expectFinished(QString());
    ASSERT_TRUE(perUser(u"anna"_s));
    EXPECT_EQ(column(u"select group_concat(SDocNo) from DocHead.DB"_s), u"N01,N02,N03,N04"_s);
    // For payments the range excludes both its first and its last day, so only the one of the 2nd
    // is marked.
    EXPECT_EQ(shiftSet(first, u"trans_db"_s), u"null"_s);
    EXPECT_NE(shiftSet(inside, u"trans_db"_s), u"null"_s);
    EXPECT_EQ(shiftSet(last, u"trans_db"_s), u"null"_s);

    // Period 15 moves its own totals, never period 0's.
    shift().Options().range = false;
    // bob's sale of March 2008 falls in period 15.
    sale(6, u"bob"_s, {2008, 3, 3}, 40);
    data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, false);
    prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for user bob"_s, true);
    expectFinished(QString());
    // Period 0's bank total is read before the run and must come out the same.
    const QString before = column(u"select FAmount from Totals.DB where WAccountID = 4 and WPeriodID = 0 and BActual = 1"_s);
    ASSERT_TRUE(perUser(u"bob"_s));
    EXPECT_EQ(column(u"select FAmount from Totals.DB where WAccountID = 4 and WPeriodID = 0 and BActual = 1"_s), before);
    // Period 15's bank total is bob's 40.
    EXPECT_EQ(column(u"select FAmount from Totals.DB where WAccountID = 4 and WPeriodID = 15 and BActual = 1"_s),
              u"40.00"_s);
    expectBooksInOrder();
}

TEST_F(EndOfShiftTest, WhenEverySaleFailsNoBatchIsWritten) {
    // One sale has a stock code the books lack, and the other is by the user nobody; both fail.
    sale(1, u"anna"_s, {2007, 3, 5}, 10, u"C001"_s, 0, 0, u"Close"_s, u"NONE"_s);
    sale(2, u"nobody"_s, {2007, 3, 6}, 10);
    data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, false);
    prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for all users"_s, true);
    const QString csv = tmp.filePath(u"all.csv"_s);
    expectFinished(csv);
    ASSERT_TRUE(RunAction(prompts, [&] { shift().AllUsers(false); }));
    // The csv has the header plus one line for each failed sale.
    EXPECT_EQ(csvLines(csv).size(), 3);
    EXPECT_EQ(column(u"select (select count(*) from DocHead.DB) + (select count(*) from TransAct.DB) + "
                     "(select count(*) from BatCon.DB)"_s),
              u"0"_s);
}

TEST_F(EndOfShiftTest, MarksRefusedAfterTheBooksCommittedAreSettledByTheNextRun) {
    // The message is checked only as a prefix.
    const QString failed =
        u"end of shift didn't finish, with an error, Please Try Again or contact support!\n\nrefused by test"_s;
    auto run = [&](const QString& csv) {
        prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for user anna"_s, true);
        if (csv.isNull())
            prompts.ExpectMessageStartingWith(failed);
        else
            expectFinished(csv);
        return perUser(u"anna"_s);
    };
    // The server refuses the sale's mark once the books have its batch.
    const qlonglong a = sale(1, u"anna"_s, {2007, 3, 5}, 10);
    // With invoice_db updates refused, the batch reaches the books but the sale's mark fails.
    // ShiftSet stays empty, DocHead holds one document, and the books still check out.
    test::RefuseOnTestDb(u"invoice_db"_s, u"update"_s);
    EXPECT_FALSE(run(QString()));
    EXPECT_EQ(shiftSet(a), QString());
    EXPECT_EQ(column(u"select count(*) from DocHead.DB"_s), u"1"_s);
    expectBooksInOrder();

    // Then a payment's: the sale, found in the books as posted, is marked.
    test::AllowOnTestDb(u"invoice_db"_s, u"update"_s);
    test::RefuseOnTestDb(u"trans_db"_s, u"update"_s);
    const qlonglong p = payment(u"anna"_s, {2007, 3, 6}, 5, 1);
    // In this run the sale found already in the books gets its mark, and then the payment's mark
    // is refused.
    EXPECT_FALSE(run(QString()));
    EXPECT_EQ(shiftSet(a), u"N01"_s); // healed, not posted twice
    EXPECT_EQ(shiftSet(p, u"trans_db"_s), u"null"_s);
    const QString lines = column(u"select count(*), sum(abs(FAmount)) from TransAct.DB"_s);
    // The sale gives a receipt of 10 and a bank line of 10, and the payment gives 5 and 5: four
    // lines with 30 in all.
    EXPECT_EQ(lines, u"4 30.00"_s); // the sale's receipt and bank line, the payment's

    // The next run: the payment found in the books marked, a new sale
    // posted; nothing written twice.
    test::AllowOnTestDb(u"trans_db"_s, u"update"_s);
    const qlonglong b = sale(2, u"anna"_s, {2007, 3, 7}, 3);
    const QString csv = tmp.filePath(u"again.csv"_s);
    // The payment is found already in the books, logged as "LB" + Nr + "-" + LinkID, and marked.
    ASSERT_TRUE(run(csv));
    EXPECT_EQ(csvLines(csv),
              (QStringList{u"\"Inv No\",\"Description\""_s,
                           u"\"LB"_s + QString::number(p) +
                               u"-1\",\"Payment already in Ledgermate, marked as sent\",\"anna\""_s}));
    // Only the new sale adds to the books: two lines of 3, which make 6 lines and 30 + 6 = 36.
    EXPECT_EQ(column(u"select count(*), sum(abs(FAmount)) from TransAct.DB"_s), u"6 36.00"_s);
    EXPECT_NE(shiftSet(p, u"trans_db"_s), u"null"_s);
    EXPECT_EQ(shiftSet(b), u"N02"_s);
    expectBooksInOrder();
}

// The books' content that does not depend on which identifiers a run took:
// the documents, the lines but the bank lines, the totals, and the bank
// lines' sum per period.
QString booksContent(const QString& dir) {
    Books b(dir);
    b.Attach({u"DocHead.DB"_s, u"DocLine.DB"_s, u"TransAct.DB"_s, u"Totals.DB"_s});
    QStringList out;
    // The queries give each document with its line count, the non-bank lines in a fixed sort
    // order, the bank lines summed per period, and the non-zero totals. Amounts are rounded to two
    // places.
    for (const QString& sql :
         {u"select h.SDocNo, h.DDate, h.WAccountID, round(h.FDocAmount, 2), round(h.FTaxAmount, 2), count(l.WDocLineID)"
          " from DocHead.DB h join DocLine.DB l on l.WDocID = h.WDocID group by h.WDocID order by h.SDocNo"_s,
          u"select SReference, WAccountID, DDate, WPeriodID, round(FAmount, 2) from TransAct.DB where SReference <> "
          "'********' order by SReference, WAccountID, DDate, FAmount"_s,
          u"select WPeriodID, round(sum(FAmount), 2) from TransAct.DB where SReference = '********' group by WPeriodID"_s,
          u"select WAccountID, WPeriodID, round(FAmount, 2) from Totals.DB where FAmount <> 0 order by 1, 2"_s})
        for (const Row& r : b.Rows(sql)) {
            QStringList f;
            for (int i = 0; i < r.size(); ++i) f.append(r.Text(i));
            out.append(f.join(u' '));
        }
    return out.join(u'\n');
}

TEST_F(EndOfShiftTest, ARunKilledAnywhereAndStartedAgainGivesTheBooksOfOneCleanRun) {
    // 120 sales over two periods by two users, with payments.
    int invNo = 0;
    // i % 2 alternates bob and anna. The dates, March 10 plus i / 4 days, reach April 8 and so
    // span two periods. Amounts run from 10 to 16, every fifth sale goes to D100, and a sale whose
    // i divides by 3 tenders 100.
    for (int i = 0; i < 120; ++i)
        sale(++invNo, i % 2 ? u"anna"_s : u"bob"_s, QDate(2007, 3, 10).addDays(i / 4), 10 + i % 7,
             i % 5 ? u"C001"_s : u"D100"_s, i % 3 ? 0 : 100);
    // These are 30 payments of 7 to 36, one a day from March 20, for lay-buy 1.
    for (int i = 0; i < 30; ++i) payment(u"anna"_s, QDate(2007, 3, 20).addDays(i), 7 + i, 1);

    auto runProcess = [&](int killAtStep) { return runShift(killAtStep, {}); };

    // The shift killed at a random record (a sale's or a payment's), run
    // again, and once more after one new sale: a run with no sales to carry
    // leaves the payments waiting for the next one.
    const int killAt = 1 + int(QRandomGenerator::global()->bounded(150));
    SCOPED_TRACE(killAt);
    const QString killed = runProcess(killAt);
    ASSERT_TRUE(killed.contains(u"step "_s + QString::number(killAt))) << killed.toStdString();
    // The rerun after the kill must exit 0, and then one more sale lets a last run carry whatever
    // a run without sales left waiting.
    runProcess(0);
    sale(++invNo, u"anna"_s, QDate(2007, 4, 20), 12);
    const QString last = runProcess(0);
    expectBooksInOrder();
    const QString rerun = booksContent(dir);
    // Every payment and every sale is marked: a sale whose mark the kill
    // prevented after its batch's commit is found in the books and marked.
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from trans_db where ShiftSet is null"_s).Value<int>(-1), 0);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db where ShiftSet = ''"_s).Value<int>(-1), 0)
        << killed.toStdString() << last.toStdString();

    // The same shift in one clean run into a set of books of its own.
    test::ExecOnTestDb(u"update invoice_db set ShiftSet = ''"_s);
    // With all marks cleared and a fresh set of books in "clean", one run that is not killed must
    // give the same content as the killed run and its reruns.
    test::ExecOnTestDb(u"update trans_db set ShiftSet = null"_s);
    dir = tmp.filePath(u"clean"_s);
    makeBooks(dir);
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
    runProcess(0);
    expectBooksInOrder();
    EXPECT_EQ(rerun, booksContent(dir));
}

TEST_F(EndOfShiftTest, ASaleOutsideEveryPeriodHasABatchOfItsOwn) {
    // January 2006 comes before period 1, March 2007, so this sale goes to period 0 with a batch
    // of its own.
    sale(1, u"anna"_s, {2006, 1, 5}, 10); // before the first period: period 0
    sale(2, u"anna"_s, {2007, 3, 5}, 20);
    prompts.ExpectYesNo(u"Are you sure you want to do a end of Shift for user anna"_s, true);
    expectFinished(QString());
    ASSERT_TRUE(perUser(u"anna"_s));
    // Period 0 holds its own 10 plus period 1's 20, which is 30.
    EXPECT_EQ(column(u"select t.WBatchID - (select min(WBatchID) from BatCon.DB), t.FAmount, "
                     u"t.WPeriodID from "
                     "TransAct.DB t where t.SReference = '********' order by t.WTransactionID"_s),
              u"0 10.00 0 | 1 20.00 1"_s);
    // Period 0: its own 10 once, and period 1's 20.
    EXPECT_EQ(
        column(
            u"select FAmount from Totals.DB where WAccountID = 4 and BActual = 1 and WPeriodID = 0"_s),
        u"30.00"_s);
    expectBooksInOrder();
}

} // namespace

// ---------------------------------------------------------------- purchases

class SendPurchasesTest : public EndOfShiftTest {
protected:
    // The setup adds input tax account 8, supplier S001 as account 60 in the books, and PEN1 in
    // stock_db at 11.40.
    void SetUp() override {
        EndOfShiftTest::SetUp();
        data->Settings->WriteString(u"LMSetup"_s, u"LMInputTaxId"_s, u"8"_s);
        Books b(dir);
        b.Attach({u"Account.DB"_s});
        b.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) "
               u"values "
               "('S001', 'Paper Co', 60, 2)"_s);
        test::ExecOnTestDb(
            u"insert into stock_db (LMStockNo, Description, SalesPrice) values ('PEN1', 'Pen', 11.40)"_s);
    }
    // A closed purchase invoice of two pens at `cost`; its Nr.
    qlonglong purchase(int invNo, const QVariant& branch, const QDate& date,
                       const QString& supplier = u"S001"_s, const QString& by = u"anna"_s,
                       const QString& sent = QString(), double cost = 5) {
        // A purchase is an invoice_db row with InvClose 'PurcC'. Its ShiftSet holds the sent mark,
        // and branch may be null.
        Statement insert(data->Connection,
                         u"insert into invoice_db (InvNo, BranchNo, InvBy, InvClose, GLDebNo, "
                         "ClientName, InvDate, ShiftSet) values (?, ?, ?, 'PurcC', ?, 'Paper Co', "
                         "?, ?)"_s);
        insert.Bind(invNo)
            .Bind(branch)
            .Bind(by)
            .Bind(supplier)
            .Bind(DateToInt(date))
            .Bind(sent)
            .Execute();
        const qlonglong nr = insert.LastInsertId().toLongLong();
        Statement(data->Connection,
                  u"insert into invoiceitem_db (Description, LMStockNo, Qty, Price, CostPrice, "
                  "Discount, LinkId) values ('Pen', 'PEN1', 2, 11.40, ?, 0, ?)"_s)
            .Bind(cost)
            .Bind(nr)
            .Execute();
        return nr;
    }
    // This queues the confirmation and the csv save answer, then runs SendPurchases.
    bool send(const QString& savedAs = QString()) {
        prompts.ExpectYesNo(
            u"Are you sure you want to Close all Purchase invoices! (NOT REVERSABLE)"_s, true);
        prompts.ExpectSaveFile(u"Csv Extraction"_s, savedAs);
        return RunAction(prompts, [&] { shift().SendPurchases(); });
    }
};

TEST_F(SendPurchasesTest, HeadOfficesWaitingPurchaseInvoicesGoIntoTheBooksOnce) {
    // seven is at head office (branch 0); noAccount has a null branch and no supplier code;
    // atBranch is at branch 3; sentBefore is already marked P5; unknownUser was entered by nobody.
    const qlonglong seven = purchase(7, 0, {2007, 3, 5});
    const qlonglong noAccount = purchase(8, QVariant(), {2007, 3, 6}, QString());
    const qlonglong atBranch = purchase(9, 3, {2007, 3, 6});
    const qlonglong sentBefore = purchase(5, 0, {2007, 3, 6}, u"S001"_s, u"anna"_s, u"P5"_s);
    const qlonglong unknownUser = purchase(10, 0, {2007, 3, 7}, u"S001"_s, u"nobody"_s);
    // A creditor code the books keep cut to six characters, another
    // account's there: logged, and the run goes on to the next.
    {
        Books b(dir);
        b.Attach({u"Account.DB"_s});
        b.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) "
               "values ('SUP001', 'Supplies', 61, 2)"_s);
    }
    const qlonglong cutCode = purchase(6, 0, {2007, 3, 5}, u"SUP0012"_s, u"carol"_s);
    ASSERT_TRUE(send(tmp.filePath(u"log.csv"_s)));
    EXPECT_EQ(progress.captions.last(), u"Closing Purchase orders"_s);
    // Four are tried: seven, noAccount, unknownUser and cutCode. atBranch is at a branch, and
    // sentBefore is already marked.
    EXPECT_EQ(progress.maxima.last(), 4);
    EXPECT_EQ(shiftSet(cutCode), QString());
    // A supplier without an account gets one, its code on the invoice.
    const QString code =
        Statement(data->Connection, u"select GLDebNo from invoice_db where Nr = ?"_s)
            .Bind(noAccount)
            .Value<QString>();
    // For a supplier with no code, an account is made whose code starts with CPA, and that code is
    // written into the invoice's GLDebNo.
    EXPECT_TRUE(code.startsWith(u"CPA"_s)) << code.toStdString();
    // Marks are "P" followed by the invoice number.
    EXPECT_EQ(shiftSet(seven), u"P7"_s);
    EXPECT_EQ(shiftSet(noAccount), u"P8"_s);
    EXPECT_EQ(shiftSet(atBranch), QString());
    EXPECT_EQ(shiftSet(sentBefore), u"P5"_s);
    EXPECT_EQ(shiftSet(unknownUser), QString());
    // Two pens at a cost of 5 make 10, and with 14 added this is 11.40.
    EXPECT_EQ(
        column(
            u"select SDocNo, WTypeID, substr(DDate, 1, 10), FDocAmount from DocHead.DB order by SDocNo"_s),
        u"P7 12 2007-03-05 11.40 | P8 12 2007-03-06 11.40"_s);
    const QStringList log = csvLines(tmp.filePath(u"log.csv"_s));
    EXPECT_EQ(log.value(0), u"\"Inv No\",\"Description\""_s);
    // nobody's invoice is logged twice: once as an unknown user and once as skipped.
    EXPECT_TRUE(log.contains(u"\"0/10\",\"LM User Not Found, Invoice skipped\",\"nobody\""_s))
        << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(u"\"0/10\",\"Something went wrong Purchase inv skipped\",\"nobody\""_s))
        << log.join(u'\n').toStdString();
    // SUP0012 cut to six characters is SUP001, which already belongs to another account, so
    // carol's invoice is skipped.
    EXPECT_TRUE(log.contains(u"\"0/6\",\"The creditor account code SUP001 is taken in the books; give "
                             "the supplier its LM Creditor no. Purchase inv skipped\",\"carol\""_s))
        << log.join(u'\n').toStdString();
    expectBooksInOrder();

    // Again: only the ones that failed are tried, and fail again.
    ASSERT_TRUE(send());
    // Only unknownUser and cutCode are tried again (maximum 2), and no document is added.
    EXPECT_EQ(column(u"select count(*) from DocHead.DB"_s), u"2"_s);
    EXPECT_EQ(progress.maxima.last(), 2);
    prompts.VerifyAllAnswered();
}

TEST_F(SendPurchasesTest, ASendStoppedAfterItsCreditorCodeMakesOneAccount) {
    // The code was kept with the invoice, then the send stopped before the
    // books had the account: the next send makes that account, once.
    const qlonglong nr = purchase(8, 0, {2007, 3, 6}, QString());
    QString code;
    {
        Books b(dir);
        b.Attach(PurchaseSendFiles());
        PurchaseToPost p;
        ASSERT_TRUE(ReadPurchaseToPost(data->Connection, nr, &p));
        // ReserveCreditorCode writes the new code into p.glDebNo before the books have an account
        // for it, which is where a stopped send would leave it.
        ReserveCreditorCode(b, data->Connection, p);
        code = p.glDebNo;
    }
    ASSERT_TRUE(send());
    EXPECT_EQ(shiftSet(nr), u"P8"_s);
    // Paper Co ends with exactly two accounts, the reserved code and S001, in sorted order.
    EXPECT_EQ(column(u"select group_concat(SAccountCode) from (select SAccountCode from Account.DB "
                     "where SDescription = 'Paper Co' order by SAccountCode)"_s),
              code + u",S001"_s);
    // The document posts against the reserved code's account.
    EXPECT_EQ(column(u"select a.SAccountCode from DocHead.DB d join Account.DB a on a.WAccountID = "
                     "d.WAccountID"_s),
              code);
    prompts.VerifyAllAnswered();
}

TEST_F(SendPurchasesTest, TheRangeTheRefusalsAndTheBooksHeldByAnotherProgram) {
    const qlonglong first = purchase(1, 0, {2007, 3, 1});
    const qlonglong last = purchase(2, 0, {2007, 3, 31});
    const qlonglong after = purchase(3, 0, {2007, 4, 1});
    // Rights 5, a path, the input tax account: each checked before anything is written.
    LoginAs(u"till"_s, 4);
    // Rights 4 and a missing path are refused before the confirmation, while the input tax account
    // is checked only after Yes.
    prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
    shift().SendPurchases();
    LoginAs(u"boss2"_s, 5);
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, tmp.filePath(u"gone"_s));
    prompts.ExpectMessage(u"Ledgermate path not valid!"_s);
    shift().SendPurchases();
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
    data->Settings->WriteString(u"LMSetup"_s, u"LMInputTaxId"_s, u"99"_s);
    prompts.ExpectYesNo(u"Are you sure you want to Close all Purchase invoices! (NOT REVERSABLE)"_s,
                        true);
    prompts.ExpectMessage(u"LM Tax ID nor found run stopped?"_s);
    shift().SendPurchases();
    data->Settings->WriteString(u"LMSetup"_s, u"LMInputTaxId"_s, u"8"_s);

    // The counters' file held by another program: the run stops with the
    // reason and nothing is marked or half written.
    {
        // The hold tool keeps Global.DB busy with the argument given. The send starts only after
        // the tool has written output.
        QProcess hold;
        hold.start(QStringLiteral(ZELKO_HOLD_TOOL),
                   {QDir(dir).filePath(u"Global.DB"_s), u"4000"_s});
        ASSERT_TRUE(hold.waitForReadyRead(10000));
        prompts.ExpectYesNo(
            u"Are you sure you want to Close all Purchase invoices! (NOT REVERSABLE)"_s, true);
        // Any message text is accepted here, and the send must fail.
        prompts.ExpectMessageStartingWith(QString());
        EXPECT_FALSE(RunAction(prompts, [&] { shift().SendPurchases(); }));
        hold.waitForFinished(10000);
    }
    // Nothing was posted and nothing was marked.
    EXPECT_EQ(column(u"select count(*) from DocHead.DB"_s), u"0"_s);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db where ShiftSet <> ''"_s)
                  .Value<int>(),
              0);

    // The range takes its first and last day.
    ASSERT_TRUE(shift().SetRange(true));
    // For purchases the range includes both its first and its last day, so March 1 and March 31
    // are sent and April 1 is not.
    shift().Options().begin = QDate(2007, 3, 1);
    shift().Options().end = QDate(2007, 3, 31);
    ASSERT_TRUE(send());
    EXPECT_EQ(shiftSet(first), u"P1"_s);
    EXPECT_EQ(shiftSet(last), u"P2"_s);
    EXPECT_EQ(shiftSet(after), QString());
    expectBooksInOrder();
    prompts.VerifyAllAnswered();
}

TEST_F(SendPurchasesTest, ASendKilledAnywhereAndStartedAgainGivesTheBooksOfOneCleanRun) {
    // When i divides by 3 the branch is null, otherwise 0, and both are sent. The dates cycle
    // through March, and costs run from 1 to 9.
    for (int i = 1; i <= 40; ++i)
        purchase(i, i % 3 ? QVariant(0) : QVariant(), QDate(2007, 3, 1).addDays(i % 28), u"S001"_s,
                 u"anna"_s, QString(), 1 + i % 9);
    auto runProcess = [&](int killAtStep) { return runShift(killAtStep, {u"purchases"_s}); };
    // The kill falls between step 1 and 39, before the last of the 40 purchases.
    const int killAt = 1 + int(QRandomGenerator::global()->bounded(39));
    SCOPED_TRACE(killAt);
    ASSERT_TRUE(runProcess(killAt).contains(u"step "_s + QString::number(killAt)));
    runProcess(0);
    expectBooksInOrder();
    const QString rerun = booksContent(dir);
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from invoice_db where ShiftSet = ''"_s)
                  .Value<int>(-1),
              0);

    test::ExecOnTestDb(u"update invoice_db set ShiftSet = ''"_s);
    dir = tmp.filePath(u"clean"_s);
    makeBooks(dir);
    {
        // makeBooks alone lacks S001, which SetUp added only to the first set of books, so the
        // clean set needs it too.
        Books b(dir);
        b.Attach({u"Account.DB"_s});
        b.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) "
               u"values "
               "('S001', 'Paper Co', 60, 2)"_s);
    }
    data->Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, dir);
    runProcess(0);
    EXPECT_EQ(rerun, booksContent(dir));
    // The letter P appears forty times in the content: one document number for each purchase.
    EXPECT_EQ(rerun.count(u"P"_s), 40);
}

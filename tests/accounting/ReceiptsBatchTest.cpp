// Receipts batches: the lines, the account totals of the period (and of
// period 0 below 14) with the control account, the bank line and the
// control record, and a batch that fails halfway leaving nothing.
#include "accounting/Books.h"
#include "accounting/ReceiptsBatch.h"
#include "core/DatabaseError.h"
#include "core/SettingsFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each test gets new books with a debtor, its control account and a bank, every one with zeroed
// totals rows for periods 0 to 26. The settings name the bank, the control account and batch type
// 1.
class ReceiptsBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = tmp.filePath(u"books"_s);
        // Here the books are made by Books::Create, not by the tool.
        Books::Create(dir);
        Books books(dir);
        books.Attach({u"Account.DB"_s, u"Totals.DB"_s, u"BatTypes.DB"_s, u"Global.DB"_s});
        // Debtor 55, its control account 9, the bank 4; totals rows for 0-26.
        for (const auto& [id, type] : {std::pair{55, 1}, std::pair{9, 0}, std::pair{4, 3}}) {
            books.Exec(u"insert into Account.DB (SAccountCode, WAccountID, WAccountTypeID) values (?, ?, ?)"_s,
                       {QString::number(id), id, type});
            // FAmount starts at 0 in every row the totals helper reads. A batch that leaves
            // nothing therefore reads "0 0 0".
            for (int p = 0; p <= 26; ++p) books.Exec(u"insert into Totals.DB values (?, ?, 1, 0, '')"_s, {id, p});
        }
        // The batch type's name comes back as the control record's SAlias.
        books.Exec(u"insert into BatTypes.DB values (1, 'POS Sales')"_s);
        // The next batch takes 41 as both its number and the tail of its batch name.
        books.Exec(u"update Global.DB set WNewBatchID = 41"_s);
        settings.WriteString(u"LMSetup"_s, u"LMBankNo"_s, u"4"_s);
        settings.WriteString(u"LMSetup"_s, u"LMDebCntrlAccID"_s, u"9"_s);
        settings.WriteString(u"LMSetup"_s, u"LMBatchTypeID"_s, u"1"_s);
    }
    // Batches are held before the tables are attached, so the run owns BatCon.DB for its whole
    // life.
    std::unique_ptr<Books> bind() {
        auto books = std::make_unique<Books>(dir);
        books->HoldBatches();
        books->Attach({u"BatTypes.DB"_s, u"Totals.DB"_s, u"Periods.DB"_s, u"TransAct.DB"_s, u"Account.DB"_s,
                       u"message.DB"_s});
        return books;
    }
    // Returns FAmount of the given account for periods 0, 3 and 15, separated by spaces.
    QString totals(Books& books, int account) {
        QStringList t;
        for (int p : {0, 3, 15})
            t.append(QString::number(books.Value(u"select FAmount from Totals.DB where WAccountID = ? and "
                                                 "WPeriodID = ? and BActual = 1"_s,
                                                 {account, p})
                                         .toDouble()));
        return t.join(u' ');
    }
    QTemporaryDir tmp;
    QString dir;
    // tmp is declared before this member, so it already exists when the path is built.
    SettingsFile settings{tmp.filePath(u"zelkopos.ini"_s)};
    QStringList notices;
    // Collects each notice so a test can check that none, or a given one, came.
    std::function<void(const QString&)> notice = [this](const QString& m) { notices.append(m); };
};

TEST_F(ReceiptsBatchTest, ReceiptsMoveTheirTotalsAndTheBankLineClosesTheBatch) {
    auto books = bind();
    // User 7 is written to every line and to the control record.
    ReceiptsBatch batch(*books, settings, 7, notice);
    batch.Start();
    EXPECT_EQ(batch.Number(), 41);
    batch.SetPeriod(3);
    // The receipt of 100 is stored as -100 in period 3 and also in period 0, because 3 is below
    // 14.
    batch.AddReceipt(u"N012"_s, 55, 100, QDate(2007, 3, 1));
    EXPECT_EQ(totals(*books, 55), u"-100 -100 0"_s);
    EXPECT_EQ(totals(*books, 9), u"-100 -100 0"_s); // the debtors control account too
    batch.SetPeriod(15);
    batch.AddReceipt(u"N013"_s, 55, 150, QDate(2007, 3, 1));
    EXPECT_EQ(totals(*books, 55), u"-100 -100 -150"_s); // period 15 leaves period 0 alone
    EXPECT_EQ(totals(*books, 9), u"-100 -100 -150"_s);
    // Close writes one bank line for 100 + 150. Its 250 lands in period 15, the period set last,
    // and period 0 stays 0.
    batch.Close(QDate(2007, 3, 1));
    EXPECT_EQ(totals(*books, 4), u"0 0 250"_s);
    EXPECT_TRUE(notices.isEmpty());

    const auto lines = books->Rows(u"select t.SReference, t.WAccountID, t.FAmount, t.FOutstandingAmount, "
                                   "t.WBalancingAccountID, t.WLineID, t.WBatchID, t.WUserID, m.SDescription "
                                   "from TransAct.DB t join message.DB m on m.WMessageID = t.WDescriptionID "
                                   "order by t.WTransactionID"_s);
    // The lines are the two receipts and the bank line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Text(0), u"N012"_s);
    EXPECT_DOUBLE_EQ(lines[0].Number(2), -100);
    EXPECT_DOUBLE_EQ(lines[0].Number(3), -100);
    // Each receipt balances against the bank account, 4.
    EXPECT_EQ(lines[0].Int(4), 4);
    EXPECT_EQ(lines[0].Int(5), 2);
    EXPECT_EQ(lines[2].Text(0), u"********"_s);
    EXPECT_EQ(lines[2].Int(1), 4);
    EXPECT_DOUBLE_EQ(lines[2].Number(2), 250);
    // By default the description is "Batch ", the date as yyyy/MM/dd, "-" and the batch number.
    EXPECT_EQ(lines[2].Text(8), u"Batch 2007/03/01-41"_s);
    const Row control = books->Rows(u"select SBatchNumber, BPosted, BImported, SAlias, SUniqueID, SFilename, WUserID "
                                    "from BatCon.DB"_s)
                            .front();
    // The batch name is "VPOS" plus the number. The unique id and file name take "Un" and
    // "FileName" with the same number.
    EXPECT_EQ(control.Text(0), u"VPOS41"_s);
    EXPECT_EQ(control.Int(1), 1);
    EXPECT_EQ(control.Int(2), 1);
    EXPECT_EQ(control.Text(3), u"POS Sales"_s);
    EXPECT_EQ(control.Text(4), u"Un41"_s);
    EXPECT_EQ(control.Text(5), u"FileName41"_s);
    EXPECT_EQ(control.Int(6), 7);
}

TEST_F(ReceiptsBatchTest, TheDateFormatLongNumbersAndAMissingTotalsRow) {
    settings.WriteString(u"LMSetup"_s, u"LMDateFormat"_s, u"dd/MM/yyyy"_s);
    {
        Books books(dir);
        books.Attach({u"Global.DB"_s, u"Totals.DB"_s});
        // A six-digit number shows how the batch name is cut.
        books.Exec(u"update Global.DB set WNewBatchID = 123456"_s);
        // With account 55's period 3 row gone, its total cannot be added.
        books.Exec(u"delete from Totals.DB where WAccountID = 55 and WPeriodID = 3"_s);
    }
    auto books = bind();
    ReceiptsBatch batch(*books, settings, 7, notice);
    batch.Start();
    batch.SetPeriod(3);
    batch.AddReceipt(u"A reference longer than fifteen"_s, 55, 100, QDate(2007, 3, 1));
    // The missing row raises a notice, and the receipt still goes on.
    EXPECT_EQ(notices, QStringList{u"Ammount not added to Account Totals"_s});
    EXPECT_EQ(totals(*books, 9), u"-100 -100 0"_s); // the control account has its rows
    batch.Close(QDate(2007, 3, 1));
    // "VPOS" + "123456" is cut to eight characters: "VPOS1234".
    EXPECT_EQ(books->Value(u"select SBatchNumber from BatCon.DB"_s).toString(), u"VPOS1234"_s);
    EXPECT_EQ(books->Value(u"select SReference from TransAct.DB order by WTransactionID limit 1"_s).toString(),
              u"A reference lon"_s);
    EXPECT_EQ(books->Value(u"select m.SDescription from TransAct.DB t join message.DB m on m.WMessageID = "
                           "t.WDescriptionID where t.SReference = '********'"_s)
                  .toString(),
              u"Batch 01/03/2007-123456"_s);
}

TEST_F(ReceiptsBatchTest, ABatchThatFailsHalfwayLeavesNothing) {
    {
        auto books = bind();
        // This notice throws, so the next missing totals row stops the run.
        ReceiptsBatch batch(*books, settings, 7, [](const QString&) {
            throw DatabaseError(u"the run stopped"_s); // a failure after the first line
        });
        batch.Start();
        batch.SetPeriod(3);
        batch.AddReceipt(u"N012"_s, 55, 100, QDate(2007, 3, 1));
        // Removing the row makes the second receipt raise a notice.
        books->Exec(u"delete from Totals.DB where WAccountID = 55 and WPeriodID = 3"_s);
        EXPECT_THROW(batch.AddReceipt(u"N013"_s, 55, 50, QDate(2007, 3, 1)), DatabaseError);
    }
    Books books(dir);
    books.Attach({u"TransAct.DB"_s, u"BatCon.DB"_s, u"Totals.DB"_s});
    EXPECT_EQ(books.Value(u"select count(*) from TransAct.DB"_s).toInt(), 0);
    EXPECT_EQ(books.Value(u"select count(*) from BatCon.DB"_s).toInt(), 0);
    EXPECT_EQ(totals(books, 55), u"0 0 0"_s);
    EXPECT_EQ(totals(books, 9), u"0 0 0"_s);
}

TEST_F(ReceiptsBatchTest, PeriodZeroCountsOnceAndTheBooksToolKnowsTheControlAccount) {
    {
        auto books = bind();
        ReceiptsBatch batch(*books, settings, 7, notice);
        batch.Start();
        // A receipt outside every period, one in period 13, one in 14.
        for (const auto& [period, amount] : {std::pair{0, 10.0}, std::pair{13, 20.0}, std::pair{14, 40.0}}) {
            batch.SetPeriod(period);
            batch.AddReceipt(u"N1"_s, 55, amount, QDate(2007, 3, 1));
        }
        batch.Close(QDate(2007, 3, 1));
        QStringList byPeriod;
        for (int p : {0, 13, 14})
            byPeriod << books->Value(u"select FAmount from Totals.DB where WAccountID = 55 and WPeriodID = ? and "
                                     "BActual = 1"_s,
                                     {p})
                            .toString();
        // Period 0: its own 10 once and period 13's 20; period 14 stays apart.
        EXPECT_EQ(byPeriod.join(u' '), u"-30 -20 -40"_s);
    }
    auto tool = [&](const QStringList& args, QString* output) {
        QProcess p;
        p.start(QStringLiteral(ZELKO_BOOKS_TOOL), args);
        p.waitForFinished(30000);
        *output = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    };
    QString output;
    const QStringList control{u"--debtor-control"_s, u"9"_s};
    // With the debtors control account named, the check passes.
    EXPECT_EQ(tool(QStringList{u"check"_s, dir} + control, &output), 0) << output.toStdString();
    EXPECT_EQ(tool({u"check"_s, dir}, &output), 1); // without it the control's totals have no lines
    EXPECT_EQ(tool(QStringList{u"trial-balance"_s, dir} + control, &output), 0);
    const QStringList lines = output.trimmed().split(u'\n');
    // The trial balance's last line is its total, 0.00.
    EXPECT_TRUE(lines.last().trimmed() == u"0.00"_s) << output.toStdString();
    // The control account is listed but kept out of the total.
    EXPECT_TRUE(output.contains(u"(control account, not added)"_s)) << output.toStdString();
}

} // namespace

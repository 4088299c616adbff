// "Send Transactions to HQ" of ZELKO_BENCH_HQ_SALES closed sales (default
// 1,000) of five lines, their ten cash-ups and 200 lay-buy payments, from a
// branch database to a head-office database on the test server, through the
// relay with a round trip of 0 or 50 ms (the argument). Reported: the
// round trips of the documents (the branch's packets to head office per
// document). Its floor: the same statements over the bare client library,
// through the same relay.

#include "BenchDb.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "hq/HqLink.h"
#include "hq/SendToHq.h"
#include "support/Relay.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

int sales() {
    return zelko::bench::Size("ZELKO_BENCH_HQ_SALES", 1000);
}
constexpr int kLines = 5, kCashUps = 10, kPayments = 200, kCodes = 50;
const QString kTag = u"hqbranch"_s;

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

QString hqDatabase() {
    return zelko::bench::DatabaseName(u"hqoffice"_s);
}

// The relay is the one from the bench library, shared with any other benchmark that uses it, so
// each benchmark here sets its delay on entry and puts it back to 0 when done.
zelko::test::Relay& relay() {
    return zelko::bench::HeadOfficeRelay();
}

// Returns the branch's connection form; the lambda is given the branch database's name and fills
// it with the day of sales, lines, stock, cash-ups and payments that every run sends.
zelko::TDataForm2& branchData() {
    zelko::TDataForm2& data = zelko::bench::Database(kTag, [](const QString& db) {
        QStringList heads, lines, items, cashUps, payments;
        // Nr and InvNo are both i, so the floor can address sale i by Nr; sale i belongs to
        // cash-up 1 + i % kCashUps, e.g. sale 10 to cash-up 1 and sale 1 to cash-up 2.
        for (int i = 1; i <= sales(); ++i)
            heads.append(
                u"(%1, %1, 3, 'anna', 'Close', %2, 28.50, 'Customer %1', 20261213, '')"_s.arg(i)
                    .arg(1 + i % kCashUps));
        zelko::test::ExecOn(
            db, u"insert into invoice_db (Nr, InvNo, BranchNo, InvBy, InvClose, CUSet, InvTotal, "
                "ClientName, InvDate, ShiftSet) values "_s +
                    heads.join(u','));
        // Line l of sale i sells code S((i + l) % 50), so a sale's five codes are distinct; sale
        // 48 sells S48, S49, S0, S1 and S2.
        for (int i = 1; i <= sales(); ++i)
            for (int l = 0; l < kLines; ++l)
                lines.append(
                    u"(%1, 'Item %2', 'S%2', 1, 5.70, 0, 3)"_s.arg(i).arg((i + l) % kCodes));
        // At most 5000 line rows per insert: the default 1000 sales make exactly 5000 rows and one
        // statement, while 3000 sales would make three.
        for (qsizetype from = 0; from < lines.size(); from += 5000)
            zelko::test::ExecOn(db, u"insert into invoiceitem_db (LinkId, Description, LMStockNo, "
                                    u"Qty, Price, Discount, "
                                    "CostPrice) values "_s +
                                        lines.mid(from, 5000).join(u','));
        for (int c = 0; c < kCodes; ++c)
            items.append(u"('S%1', 'Item %1', 100, 5.70)"_s.arg(c));
        zelko::test::ExecOn(
            db, u"insert into stock_db (LMStockNo, Description, Qty, SalesPrice) values "_s +
                    items.join(u','));
        // Each cash-up claims sales() / kCashUps invoices, 100 by default.
        for (int c = 1; c <= kCashUps; ++c)
            cashUps.append(
                u"(%1, 'anna', '2026/12/13 1%1:00', %2, 100)"_s.arg(c).arg(sales() / kCashUps));
        zelko::test::ExecOn(
            db, u"insert into cashup_db (Nr, `User`, `TimeStamp`, TotalInvoices, CountCashTotal) "
                "values "_s +
                    cashUps.join(u','));
        for (int p = 1; p <= kPayments; ++p)
            payments.append(u"('Payment', 10, 20261213, %1, 'Cash', 'anna', 3)"_s.arg(p));
        zelko::test::ExecOn(
            db,
            u"insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, PaymentBy, "
            "BranchNo) values "_s +
                payments.join(u','));
    });
    // Settings are written only when the form has none yet, so later calls keep the same settings
    // file and login.
    if (!data.Settings) {
        data.Settings =
            std::make_unique<zelko::SettingsFile>(scratch().filePath(u"zelkopos.ini"_s));
        zelko::SettingsFile& s = *data.Settings;
        zelko::bench::PointAtHeadOffice(s, hqDatabase());
        s.WriteBool(u"LayBuySetup"_s, u"Enable"_s, true);
        data.LoggedInUser = u"anna"_s;
        data.LoggedInRights = 5;
    }
    return data;
}

// One static bare connection to the branch database, shared by freshDay and the floor for the
// branch's own reads and marks.
zelko::bench::BareClient& bareBranch() {
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kTag));
    return client;
}

// A head office that has never heard of the branch, and a branch that has
// sent nothing.
void freshDay() {
    // Head office's own 50 stock rows have a null BranchNo; they are what a branch's new stock row
    // can point at through BranchMainStockNo.
    zelko::test::CreateFreshDatabase(hqDatabase());
    QStringList own;
    for (int c = 0; c < kCodes; ++c)
        own.append(u"('S%1', 'Item %1', 1000, null)"_s.arg(c));
    zelko::test::ExecOn(hqDatabase(),
                        u"insert into stock_db (LMStockNo, Description, Qty, BranchNo) values "_s +
                            own.join(u','));
    // Clearing SyncHQ makes every document unsent again, so each iteration sends the whole day.
    bareBranch().Query("update invoice_db set SyncHQ = null");
    bareBranch().Query("update cashup_db set SyncHQ = null");
    bareBranch().Query("update trans_db set SyncHQ = null");
}

void BM_SendToHq(benchmark::State& state) {
    zelko::TDataForm2& data = branchData();
    zelko::bench::SilentPrompts prompts(true);
    zelko::bench::NoProgress progress;
    // The relay delays each direction, so half the argument per direction gives the round trip: 50
    // gives 25 ms each way.
    relay().SetDelay(int(state.range(0) / 2));
    double roundTrips = 0;
    for (auto _ : state) {
        state.PauseTiming();
        freshDay();
        state.ResumeTiming();
        zelko::SendToHq run(data, prompts, progress);
        zelko::TDataForm hq;
        // On failure the benchmark stops with the prompt's last message as its error, and no
        // iteration after it runs.
        if (!zelko::OpenHqConnection(hq, data, prompts, u"no head office"_s)) {
            state.SkipWithError(prompts.last.toStdString().c_str());
            break;
        }
        // Packets are counted around Invoices only, so the counter covers sales and leaves out
        // cash-ups and payments.
        const std::size_t before = relay().PacketEnds().size();
        run.Invoices(hq);
        roundTrips = double(relay().PacketEnds().size() - before) / sales();
        // Cash-ups go after invoices because they rewrite CUSet on the invoices already at head
        // office.
        run.CashUps(hq);
        run.Payments(hq);
    }
    relay().SetDelay(0);
    state.counters["documents"] = sales();
    state.counters["round_trips_per_document"] = roundTrips;
}
BENCHMARK(BM_SendToHq)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

// The floor: what the run sends, over the bare client.
void floorRun() {
    // Head office is reached through the relay's address, so the floor pays the same delay; the
    // branch connection goes direct.
    zelko::bench::BareClient hq(hqDatabase(), relay().Host());
    zelko::bench::BareClient& local = bareBranch();
    auto q = [](const QString& text) { return text.toUtf8(); };
    // The unsent list is read as the run reads it, but its result is not used: the loop goes by Nr
    // from 1 to sales().
    local.Query(
        "select Nr from invoice_db where SyncHQ is null and ((Invclose = 'Close') or (Invclose = "
        "'LaybC') or "
        "(Invclose = 'LaybO') or (InvClose = 'RecqC') or (InvClose = 'GRNC')) Order by InvNo");
    for (int i = 1; i <= sales(); ++i) {
        const QByteArray nr = QByteArray::number(i);
        local.Query("select ClientName, ClientTelW, ClientTelC, ClientAdr1, ClientAdr2, "
                    "ClientAdr3, ClientEMail, "
                    "ClientPCode, ClientVatNo, InvDate, InvBy, InvClose, AmmTendered, InvoiceType, "
                    "GLDebNo, CUSet, "
                    "InvTotal, InvNo, BranchNo, Days30, Days60, Days90, Days120, TermMonths, "
                    "Premium from invoice_db "
                    "where Nr = " +
                    nr);
        local.Query("select Description, Price, Qty, Discount, CostPrice, LMStockNo, Comment from "
                    "invoiceitem_db "
                    "where LinkId = " +
                    nr + " order by Nr");
        QStringList codes;
        for (int l = 0; l < kLines; ++l)
            codes.append(u"'S%1'"_s.arg((i + l) % kCodes));
        local.Query(q(u"select LMStockNo, Description, CostPrice, SalesPrice, Barcode, "
                      u"NonStockItem, Changed, Qty, "
                      "AlertQty, StartingQty, `Group`, SalesPrice2, ExtraDescr, ModelNo from "
                      "stock_db where BranchNo is "
                      "null and LMStockNo in ("_s +
                      codes.join(u", "_s) + u") order by Nr"_s));
        // The whole sale goes as one compound statement, so with begin and commit it costs three
        // round trips whatever its line count.
        QString block = u"BEGIN NOT ATOMIC\n"_s;
        const QString family = u"('Open', 'Close', 'LaybO', 'LaybC')"_s;
        // @previous keeps the cash-up of a copy head office already holds, so a redelivered sale
        // keeps the remapped cash-up; on a fresh day it is NULL.
        block += u"SET @previous = (SELECT CUSet FROM invoice_db WHERE InvNo = %1 AND BranchNo = 3 "
                 u"AND InvClose IN %2 "
                 "ORDER BY Nr LIMIT 1);\n"_s.arg(i)
                     .arg(family);
        // Before an earlier copy is deleted its quantities are added back to stock, so the
        // decrements below do not count a sale twice.
        block += u"UPDATE stock_db s JOIN (SELECT i.StockNo, SUM(i.Qty) AS q FROM invoiceitem_db i "
                 u"JOIN invoice_db d ON "
                 "d.Nr = i.LinkId WHERE d.InvNo = %1 AND d.BranchNo = 3 AND d.InvClose IN %2 AND "
                 "d.InvClose <> 'RecqC' "
                 "GROUP BY i.StockNo) g ON g.StockNo = s.Nr SET s.Qty = IFNULL(s.Qty, 0) + g.q;\n"_s
                     .arg(i)
                     .arg(family);
        // Lines are deleted before their header because the join needs the header to find them.
        block += u"DELETE i FROM invoiceitem_db i JOIN invoice_db d ON d.Nr = i.LinkId WHERE "
                 u"d.InvNo = %1 AND d.BranchNo "
                 "= 3 AND d.InvClose IN %2;\n"_s.arg(i)
                     .arg(family);
        block += u"DELETE FROM invoice_db WHERE InvNo = %1 AND BranchNo = 3 AND InvClose IN %2;\n"_s
                     .arg(i)
                     .arg(family);
        for (const QString& code : codes) {
            // A code with more than one branch stock row loses all of them and is made again just
            // below, leaving exactly one.
            block += u"IF (SELECT COUNT(*) FROM stock_db WHERE LMStockNo = %1 AND BranchNo = 3) > "
                     u"1 THEN DELETE FROM "
                     "stock_db WHERE LMStockNo = %1 AND BranchNo = 3; END IF;\n"_s.arg(code);
            // @main is head office's own row for the code when exactly one exists and NULL
            // otherwise.
            block += u"IF NOT EXISTS (SELECT 1 FROM stock_db WHERE LMStockNo = %1 AND BranchNo = "
                     u"3) THEN SET @main = "
                     "(SELECT IF(COUNT(*) = 1, MIN(Nr), NULL) FROM stock_db WHERE LMStockNo = %1 "
                     "AND BranchNo IS NULL); "
                     "INSERT INTO stock_db (Description, CostPrice, SalesPrice, Barcode, "
                     "NonStockItem, Changed, Qty, "
                     "AlertQty, StartingQty, `Group`, SalesPrice2, ExtraDescr, ModelNo, "
                     "DateCreated, DateChanged, "
                     "LMStockNo, BranchNo, BranchMainStockNo) VALUES ('Item', 0, 5.7, '', 'False', "
                     "'', 100, 1, 0, '', "
                     "0, '', '', 20261213, 20261213, %1, 3, @main); END IF;\n"_s.arg(code);
        }
        // CUSet takes @previous unless it is NULL or 0, in which case the branch's cash-up number
        // is used.
        block +=
            u"INSERT INTO invoice_db (ClientName, ClientTelW, ClientTelC, ClientAdr1, ClientAdr2, "
            u"ClientAdr3, "
            "ClientEMail, ClientPCode, ClientVatNo, InvDate, InvBy, InvClose, AmmTendered, "
            "InvoiceType, GLDebNo, "
            "CUSet, InvTotal, InvNo, BranchNo, Days30, Days60, Days90, Days120, TermMonths, "
            "Premium, SyncHQ, "
            "ShiftSet) VALUES ('Customer %1', '', '', '', '', '', '', '', '', 20261213, 'anna', "
            "'Close', 0, '', '', "
            "IF(IFNULL(@previous, 0) = 0, %2, @previous), 28.5, %1, 3, 0, 0, 0, 0, 0, 0, 20261213, '');\n"_s
                .arg(i)
                .arg(1 + i % kCashUps);
        block += u"SET @link = LAST_INSERT_ID();\n"_s;
        QStringList rows;
        // StockNo is the lowest branch stock row for the code, which the block above has just made
        // sure exists.
        for (const QString& code : codes)
            rows.append(u"('Item', 5.7, 1, (SELECT MIN(Nr) FROM stock_db WHERE LMStockNo = %1 AND "
                        u"BranchNo = 3), @link, "
                        "0, 3, %1, '')"_s.arg(code));
        block += u"INSERT INTO invoiceitem_db (Description, Price, Qty, StockNo, LinkId, Discount, "
                 u"CostPrice, LMStockNo, "
                 "Comment) VALUES "_s +
                 rows.join(u", "_s) + u";\n"_s;
        // Each line sells a quantity of 1, so each of the five codes loses exactly one.
        for (const QString& code : codes)
            block +=
                u"UPDATE stock_db SET Qty = IFNULL(Qty, 0) - 1 WHERE LMStockNo = %1 AND BranchNo = 3;\n"_s
                    .arg(code);
        hq.Query("begin");
        hq.Query(q(block + u"END"_s));
        hq.Query("commit");
        local.Query("update invoice_db set SyncHQ = 20261213 where Nr = " + nr);
    }
    local.Query("select Nr from cashup_db where SyncHQ is null order by Nr");
    for (int c = 1; c <= kCashUps; ++c) {
        const QByteArray nr = QByteArray::number(c);
        QByteArray invNos;
        // Builds the InvNos of this cash-up: for cash-up 1 with 1000 sales that is 10,20,…,1000,
        // and for cash-up 2 it is 1,11,21,…
        for (int i = 1; i <= sales(); ++i)
            if (1 + i % kCashUps == c)
                invNos += (invNos.isEmpty() ? "" : ",") + QByteArray::number(i);
        local.Query("select `Date`, `User`, RealCashTotal, RealChequesTotal, RealCreditCardTotal, "
                    "RealOtherTotal, "
                    "CountCashTotal, CountChequesTotal, CountCreditCardTotal, CountOtherTotal, "
                    "TotalInvoices, "
                    "`TimeStamp`, CUClosed from cashup_db where Nr = " +
                    nr);
        local.Query("select InvNo from invoice_db where CUSet = " + nr +
                    " and InvClose in ('Open', 'Close', 'LaybO', "
                    "'LaybC')");
        hq.Query("begin");
        hq.Query("insert into cashup_db (`Date`, `User`, TotalInvoices, `TimeStamp`, "
                 "CountCashTotal) values (0, 'anna', "
                 "100, '2026/12/13 1" +
                 nr + ":00', 100)");
        // Head office numbers its own cash-up; its Nr replaces the branch's number in the
        // invoices' CUSet.
        const QByteArray hqNr = QByteArray::number(hq.LastInsertId());
        // The count is sent for its round trip only; its result is not read.
        hq.Query(
            "select count(*) from cashup_db where `User` = 'anna' and `TimeStamp` = '2026/12/13 1" +
            nr + ":00' and TotalInvoices = 100");
        // Limited to branch 3 and this cash-up's InvNos so that invoices of other branches with
        // the same CUSet keep theirs.
        hq.Query(
            "update invoice_db set CUSet = " + hqNr + " where CUSet = " + nr +
            " and BranchNo = 3 and InvClose in ('Open', 'Close', 'LaybO', 'LaybC') and InvNo in (" +
            invNos + ")");
        hq.Query("commit");
        local.Query("update cashup_db set SyncHQ = 20261213 where Nr = " + nr);
    }
    local.Query("select Nr, Description, Ammount, `Date`, LinkID, PaymentType, PaymentBy, BranchNo "
                "from trans_db "
                "where SyncHQ is null order by Nr");
    for (int p = 1; p <= kPayments; ++p) {
        const QByteArray nr = QByteArray::number(p);
        // Each payment is one statement with no begin or commit; the duplicate-key clause leaves a
        // row head office already holds as it is.
        hq.Query("insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, "
                 "PaymentBy, SyncHQ, BranchNo, "
                 "BranchTransNr) values ('Payment', 10, 20261213, " +
                 nr + ", 'Cash', 'anna', 20261213, 3, " + nr +
                 ") on duplicate key update BranchTransNr = BranchTransNr");
        local.Query("update trans_db set SyncHQ = 20261213 where Nr = " + nr);
    }
}

void BM_SendToHq_Floor(benchmark::State& state) {
    // Called for the branch's seeding and settings; the form itself is not used here.
    branchData();
    relay().SetDelay(int(state.range(0) / 2));
    for (auto _ : state) {
        state.PauseTiming();
        freshDay();
        state.ResumeTiming();
        floorRun();
    }
    relay().SetDelay(0);
    state.counters["documents"] = sales();
}
BENCHMARK(BM_SendToHq_Floor)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// A transfer of ZELKO_BENCH_TRANSFER_LINES lines (default 1,000): closed at
// head office (its lines booked into the branch's rows there), then
// collected by the branch with "Stock from HQ" through the relay at a round
// trip of 50 ms, with the round trips per line over the link. Floors: the
// same statements over the bare client.

#include "BenchDb.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "hq/HqLink.h"
#include "hq/StockFromHq.h"
#include "hq/Transfers.h"
#include "support/Relay.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// Lines on the transfer and head-office items alike: item Nr i and line i share code C<i>.
int lines() {
    return zelko::bench::Size("ZELKO_BENCH_TRANSFER_LINES", 1000);
}
const QString kHq = u"transferhq"_s, kBranch = u"transferbranch"_s;

QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

// The relay through which both Stock from HQ benchmarks reach head office. Its delay adds latency,
// and its packet ends count the traffic.
zelko::test::Relay& relay() {
    return zelko::bench::HeadOfficeRelay();
}

// Both head office and branch point at the head-office database by name and log in as the same
// user with the same rights.
void settings(zelko::TDataForm2& data, const QString& file) {
    data.Settings = std::make_unique<zelko::SettingsFile>(scratch().filePath(file));
    zelko::SettingsFile& s = *data.Settings;
    zelko::bench::PointAtHeadOffice(s, zelko::bench::DatabaseName(kHq));
    data.LoggedInUser = u"boss"_s;
    data.LoggedInRights = 5;
}

// Head office: its own items and one open transfer of a line each.
zelko::TDataForm2& hqData() {
    zelko::TDataForm2& data = zelko::bench::Database(kHq, [](const QString& db) {
        QStringList items, transferLines;
        for (int i = 1; i <= lines(); ++i) {
            items.append(
                u"(%1, 'C%1', 'Item %1', 1000, %2.5, %2, 0, 1, null)"_s.arg(i).arg(i % 90 + 10));
            transferLines.append(u"(1, %1, 'C%1', 'Item %1', %2)"_s.arg(i).arg(i % 7 + 1));
        }
        zelko::test::ExecOn(
            db, u"insert into stock_db (Nr, LMStockNo, Description, Qty, CostPrice, SalesPrice, "
                "SalesPrice2, AlertQty, BranchNo) values "_s +
                    items.join(u','));
        zelko::test::ExecOn(
            db, u"insert into stocktrnsfer_db (Nr, Branch_no, `Date`) values (1, 3, 20261213)"_s);
        zelko::test::ExecOn(
            db,
            u"insert into stocktrnsferitem_db (LinkID, StockNo, LMStockNo, Description, Qty) values "_s +
                transferLines.join(u','));
    });
    // Settings are made only on the first call.
    if (!data.Settings) settings(data, u"hq.ini"_s);
    return data;
}

zelko::TDataForm2& branchData() {
    // The branch has nothing seeded; collected empties its tables before each run.
    zelko::TDataForm2& data = zelko::bench::Database(kBranch, [](const QString&) {});
    if (!data.Settings) settings(data, u"branch.ini"_s);
    return data;
}

zelko::bench::BareClient& bareHq() {
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kHq));
    return client;
}
zelko::bench::BareClient& bareBranch() {
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kBranch));
    return client;
}

// Puts head office back to the state before closing: the transfer open and unsynced, no line
// marked transferred, and no branch 3 rows, which closing books in.
void openTransfer() {
    bareHq().Query("update stocktrnsfer_db set Closed = 'False', Sync = null");
    bareHq().Query("update stocktrnsferitem_db set Transfered = null");
    bareHq().Query("delete from stock_db where BranchNo = 3");
}

void BM_CloseTransfer(benchmark::State& state) {
    zelko::TDataForm2& data = hqData();
    zelko::bench::SilentPrompts prompts;
    for (auto _ : state) {
        state.PauseTiming();
        openTransfer();
        state.ResumeTiming();
        // Closes transfer 1; on failure the last prompt becomes the benchmark's error.
        if (!zelko::CloseTransfer(data, prompts, 1))
            state.SkipWithError(prompts.last.toStdString().c_str());
    }
    state.counters["lines"] = lines();
}
BENCHMARK(BM_CloseTransfer)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloseTransfer_Floor(benchmark::State& state) {
    hqData();
    zelko::bench::BareClient& c = bareHq();
    for (auto _ : state) {
        state.PauseTiming();
        openTransfer();
        state.ResumeTiming();
        // The whole close runs as one transaction, with the transfer's header locked first.
        c.Query("begin");
        c.Query("select Branch_no, Closed from stocktrnsfer_db where Nr = 1 for update");
        c.Query(
            "select StockNo, LMStockNo, Qty from stocktrnsferitem_db where LinkID = 1 order by Nr");
        // Lists for the IN clauses, such as 'C1','C2' and 1,2, with one entry per line.
        QByteArray codes, nrs;
        for (int i = 1; i <= lines(); ++i) {
            codes += (codes.isEmpty() ? "'C" : ",'C") + QByteArray::number(i) + "'";
            nrs += (nrs.isEmpty() ? "" : ",") + QByteArray::number(i);
        }
        c.Query("select Nr, LMStockNo, Description, CostPrice, SalesPrice, Barcode, AlertQty, "
                "NonStockItem, StartingQty, "
                "SyncHQ from stock_db where BranchNo is null and LMStockNo in (" +
                codes + ") order by Nr");
        c.Query("select Nr, LMStockNo, Description, CostPrice, SalesPrice, Barcode, AlertQty, "
                "NonStockItem, StartingQty, "
                "SyncHQ from stock_db where BranchNo is null and Nr in (" +
                nrs + ")");
        // Branch 3 rows already present for each code, with their count and lowest Nr.
        c.Query("select LMStockNo, count(*), min(Nr) from stock_db where BranchNo = 3 and "
                "LMStockNo in (" +
                codes + ") group by LMStockNo");
        // One insert per line, so as many statements as lines. Each takes quantity i % 7 + 1 as on
        // line i, code C<i>, branch 3, and BranchMainStockNo i pointing back at item Nr i.
        for (int i = 1; i <= lines(); ++i)
            c.Query("insert into stock_db (Description, DateCreated, DateChanged, CostPrice, "
                    "SalesPrice, Barcode, Qty, "
                    "AlertQty, NonStockItem, StartingQty, LMStockNo, BranchNo, SyncHQ, "
                    "BranchMainStockNo) values ('Item', "
                    "20261213, 20261213, 10.5, 10, NULL, " +
                    QByteArray::number(i % 7 + 1) + ", 1, 'False', 0, 'C" + QByteArray::number(i) +
                    "', 3, 0, " + QByteArray::number(i) + ")");
        c.Query("update stocktrnsfer_db set Closed = 'True' where Nr = 1");
        c.Query("commit");
    }
    state.counters["lines"] = lines();
}
BENCHMARK(BM_CloseTransfer_Floor)->Unit(benchmark::kMillisecond)->Iterations(3);

// Sets head office to a closed, unsynced transfer with no line transferred, and empties the
// branch's items and transfer lines, so each collect starts alike.
void collected() {
    bareHq().Query("update stocktrnsfer_db set Closed = 'True', Sync = null");
    bareHq().Query("update stocktrnsferitem_db set Transfered = null");
    bareBranch().Query("delete from stock_db");
    bareBranch().Query("delete from stocktrnsferitem_db");
}

void BM_StockFromHq(benchmark::State& state) {
    hqData();
    zelko::TDataForm2& data = branchData();
    zelko::bench::SilentPrompts prompts;
    zelko::bench::NoProgress progress;
    // The relay gets half the argument, 25 for argument 50, which the header counts as a 50 ms
    // round trip.
    relay().SetDelay(int(state.range(0) / 2));
    double perLine = 0;
    for (auto _ : state) {
        state.PauseTiming();
        collected();
        state.ResumeTiming();
        zelko::StockFromHq run(data, prompts, progress);
        zelko::TDataForm hq;
        if (!zelko::OpenHqConnection(hq, data, prompts, u"no head office"_s)) {
            state.SkipWithError(prompts.last.toStdString().c_str());
            break;
        }
        // Packets are counted only after the connection is open, so only Collect's traffic counts;
        // 3,000 packet ends over 1,000 lines give 3.0 per line.
        const std::size_t before = relay().PacketEnds().size();
        run.Collect(hq);
        perLine = double(relay().PacketEnds().size() - before) / lines();
    }
    // The delay goes back to 0 so later benchmarks on the same relay are not slowed.
    relay().SetDelay(0);
    state.counters["lines"] = lines();
    state.counters["round_trips_per_line"] = perLine;
}
BENCHMARK(BM_StockFromHq)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StockFromHq_Floor(benchmark::State& state) {
    hqData();
    branchData();
    relay().SetDelay(int(state.range(0) / 2));
    for (auto _ : state) {
        state.PauseTiming();
        collected();
        state.ResumeTiming();
        // Only the head-office client goes through the relay host, so only its statements pay the
        // delay; the branch client connects directly.
        zelko::bench::BareClient hq(zelko::bench::DatabaseName(kHq), relay().Host());
        zelko::bench::BareClient& local = bareBranch();
        hq.Query("select Nr from stocktrnsfer_db where Branch_no = 3 and Closed = 'True' and Sync "
                 "is null order by Nr");
        hq.Query("select Nr, StockNo, LMStockNo, Qty, Transfered from stocktrnsferitem_db where "
                 "LinkID = 1 order by Nr");
        QByteArray codes;
        for (int i = 1; i <= lines(); ++i)
            codes += (codes.isEmpty() ? "'C" : ",'C") + QByteArray::number(i) + "'";
        // Items matching the codes, head office's own first, since BranchNo is not null sorts
        // false before true.
        hq.Query("select Nr, LMStockNo, Description, ExtraDescr, ModelNo, Barcode, NonStockItem, "
                 "CostPrice, SalesPrice, "
                 "SalesPrice2, AlertQty from stock_db where LMStockNo in (" +
                 codes + ") order by BranchNo is not null, Nr");
        local.Query("select Nr from stocktrnsferitem_db where LinkID = 1");
        // Each line runs one branch transaction: it locks the item by code and by Nr, inserts the
        // item and the line, and commits. Then a head-office statement marks the line, so every
        // line costs at least one round trip through the relay.
        for (int i = 1; i <= lines(); ++i) {
            const QByteArray n = QByteArray::number(i);
            local.Query("begin");
            local.Query("select Nr from stock_db where BranchNo is null and LMStockNo = 'C" + n +
                        "' order by Nr limit 1 "
                        "for update");
            local.Query("select Nr from stock_db where BranchNo is null and Nr = " + n +
                        " and ifnull(LMStockNo, '') = "
                        "'' for update");
            local.Query("insert into stock_db (DateCreated, DateChanged, Qty, StartingQty, "
                        "AlertQty, CostPrice, "
                        "SalesPrice, SalesPrice2, LMStockNo, Barcode, Description, ExtraDescr, "
                        "ModelNo, NonStockItem, "
                        "Changed, BranchNo) values (20261213, 20261213, 1, 1, 1, 10.5, 10, 0, 'C" +
                        n +
                        "', '', 'Item', "
                        "'', '', 'False', 'N', null)");
            local.Query("insert into stocktrnsferitem_db (Nr, LinkID, StockNo, Qty, Description, "
                        "LMStockNo, Transfered) "
                        "values (" +
                        n + ", 1, " + n + ", 1, 'Item', 'C" + n + "', 20261213)");
            local.Query("commit");
            hq.Query("update stocktrnsferitem_db set Transfered = 20261213 where Nr = " + n);
        }
        // Finally, the transfer is marked synced at head office.
        hq.Query("update stocktrnsfer_db set Sync = 20261213 where Nr = 1");
    }
    relay().SetDelay(0);
    state.counters["lines"] = lines();
}
BENCHMARK(BM_StockFromHq_Floor)->Arg(0)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

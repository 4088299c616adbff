// "Compare Invoice's to HQ" over ZELKO_BENCH_REPAIR_ROWS sent documents and
// "Fix Stock at HQ" over as many stock codes (default 100,000 each), from a
// branch database to a head-office database on the test server through the
// relay at a round trip of 50 ms (the argument; 0 too). Reported: head
// office's round trips per 500 records. Floors: the same statements over
// the bare client, through the same relay.

#include "BenchDb.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "hq/RepairRuns.h"
#include "support/Relay.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// The number of documents and of stock codes, from ZELKO_BENCH_REPAIR_ROWS, defaulting to 100,000.
int rows() {
    return zelko::bench::Size("ZELKO_BENCH_REPAIR_ROWS", 100000);
}
const QString kBranch = u"repairbranch"_s, kHq = u"repairhq"_s;

// The directory lives for the whole process and holds the branch's settings file.
QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

zelko::test::Relay& relay() {
    return zelko::bench::HeadOfficeRelay();
}

// Every record i gets an invoice with Nr = InvNo = i for branch 3, closed and with a non-zero
// SyncHQ, one line with code C<i> and Qty 1, and a stock row C<i>. Head office's stock rows belong
// to branch 3; the branch's own have a null BranchNo.
void fill(const QString& db, bool hq) {
    for (int from = 1; from <= rows(); from += 5000) {
        QStringList docs, lines, stock;
        // The bound cuts the last chunk short. With 12,000 rows the chunks start at 1, 5001 and
        // 10001, and the last holds 2,000 rows.
        for (int i = from; i < from + 5000 && i <= rows(); ++i) {
            docs.append(u"(%1, %1, 3, 'Close', 20261201)"_s.arg(i));
            lines.append(u"(%1, 'C%1', 1)"_s.arg(i));
            stock.append(hq ? u"('C%1', 'Item', 5, 3)"_s.arg(i)
                            : u"('C%1', 'Item', 5, null)"_s.arg(i));
        }
        zelko::test::ExecOn(
            db, u"insert into invoice_db (Nr, InvNo, BranchNo, InvClose, SyncHQ) values "_s +
                    docs.join(u','));
        zelko::test::ExecOn(db, u"insert into invoiceitem_db (LinkId, LMStockNo, Qty) values "_s +
                                    lines.join(u','));
        zelko::test::ExecOn(
            db, u"insert into stock_db (LMStockNo, Description, Qty, BranchNo) values "_s +
                    stock.join(u','));
    }
}

zelko::TDataForm2& branchData() {
    // The head-office database is asked for before the branch's, so it exists before the settings
    // are pointed at it.
    zelko::bench::Database(kHq, [](const QString& db) { fill(db, true); });
    zelko::TDataForm2& data =
        zelko::bench::Database(kBranch, [](const QString& db) { fill(db, false); });
    // The settings and the logged-in user are set up only on the first call; later calls reuse
    // them.
    if (!data.Settings) {
        data.Settings =
            std::make_unique<zelko::SettingsFile>(scratch().filePath(u"zelkopos.ini"_s));
        zelko::SettingsFile& s = *data.Settings;
        zelko::bench::PointAtHeadOffice(s, zelko::bench::DatabaseName(kHq));
        data.LoggedInUser = u"boss"_s;
        data.LoggedInRights = 5;
    }
    return data;
}

void BM_RepairRun(benchmark::State& state, zelko::Command command) {
    zelko::TDataForm2& data = branchData();
    zelko::bench::SilentPrompts prompts(true);
    zelko::bench::NoProgress progress;
    // The argument is the round trip in ms, and the relay delays each direction by half of it, so
    // 50 gives 25.
    relay().SetDelay(int(state.range(0) / 2));
    double perChunk = 0;
    for (auto _ : state) {
        // Packet ends seen at the relay during the run count its round trips. With 100,000 rows
        // there are 200 chunks of 500, so 600 ends would report 3.
        const std::size_t before = relay().PacketEnds().size();
        const QString said = zelko::RepairRuns(data, prompts, progress).Run(command);
        // An empty answer from Run counts as a failure, and the last prompt's text becomes the
        // error.
        if (said.isEmpty()) state.SkipWithError(prompts.last.toStdString().c_str());
        perChunk = double(relay().PacketEnds().size() - before) / (rows() / 500.0);
    }
    // The delay is reset so that later benchmarks sharing the relay run without it.
    relay().SetDelay(0);
    state.counters["records"] = rows();
    state.counters["round_trips_per_500"] = perChunk;
}
BENCHMARK_CAPTURE(BM_RepairRun, CompareToHq, zelko::Command::ListsCompareInvoicesToHQ)
    ->Arg(0)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_RepairRun, FixStockAtHq, zelko::Command::ListsFixStockAtHQ)
    ->Arg(0)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The floors: what each run sends, a chunk of 500 at a time.
void BM_RepairRun_Floor(benchmark::State& state, bool compare) {
    // Only the side effects are needed here: both databases filled and the settings written. The
    // queries go over bare clients.
    branchData();
    relay().SetDelay(int(state.range(0) / 2));
    zelko::bench::BareClient local(zelko::bench::DatabaseName(kBranch));
    for (auto _ : state) {
        // Head office is reached through the relay's host, with a fresh connection on each
        // iteration; the branch connects directly.
        zelko::bench::BareClient hq(zelko::bench::DatabaseName(kHq), relay().Host());
        for (int from = 1; from <= rows(); from += 500) {
            QByteArray in;
            for (int i = from; i < from + 500 && i <= rows(); ++i)
                in += (in.isEmpty() ? "" : ",") +
                      (compare ? QByteArray::number(i) : "'C" + QByteArray::number(i) + "'");
            if (compare) {
                // The branch's next 500 sent documents after from-1, each with its line count.
                local.Query("select d.Nr, d.InvNo, d.InvClose, (select count(*) from "
                            "invoiceitem_db i where i.LinkId = "
                            "d.Nr) from invoice_db d where d.Nr > " +
                            QByteArray::number(from - 1) +
                            " and d.SyncHQ is not null and d.SyncHQ <> 0 order by d.Nr limit 500");
                // Head office's documents for branch 3 with the same numbers, so the two sides can
                // be compared per chunk.
                hq.Query("select d.InvNo, d.InvClose, (select count(*) from invoiceitem_db i where "
                         "i.LinkId = d.Nr) from "
                         "invoice_db d where d.BranchNo = 3 and d.InvNo in (" +
                         in + ")");
                // The comparison costs one head-office statement per chunk.
                continue;
            }
            local.Query("select distinct LMStockNo from stock_db where LMStockNo > 'C" +
                        QByteArray::number(from - 1) + "' order by LMStockNo limit 500");
            local.Query("select LMStockNo, Description, CostPrice, SalesPrice, Barcode, "
                        "NonStockItem, Changed, Qty, "
                        "AlertQty, StartingQty, `Group`, SalesPrice2, ExtraDescr, ModelNo from "
                        "stock_db where BranchNo "
                        "is null and LMStockNo in (" +
                        in + ") order by Nr");
            // The branch's movement per code, where 'GRNC' documents subtract Price2 and the
            // others add Qty.
            local.Query("select i.LMStockNo, sum(case when d.InvClose = 'GRNC' then "
                        "-ifnull(i.Price2, 0) else "
                        "ifnull(i.Qty, 0) end) from invoiceitem_db i join invoice_db d on d.Nr = "
                        "i.LinkId where "
                        "d.InvClose in ('Close', 'LaybC', 'GRNC') and i.LMStockNo in (" +
                        in + ") group by i.LMStockNo");
            // Transfers head office has synced to branch 3 for the same codes.
            hq.Query("select i.LMStockNo, sum(i.Qty) from stocktrnsfer_db t join "
                     "stocktrnsferitem_db i on i.LinkID = "
                     "t.Nr where t.Branch_no = 3 and t.Sync is not null and i.LMStockNo in (" +
                     in +
                     ") group by "
                     "i.LMStockNo");
            // All 500 codes' fixes go in one anonymous block, so a whole chunk costs a single
            // head-office round trip. Duplicated branch rows are deleted, missing ones are
            // inserted and linked to the single own row (@main stays NULL unless exactly one
            // exists), then one CASE update sets the quantities.
            QByteArray block = "BEGIN NOT ATOMIC\n", cases;
            for (int i = from; i < from + 500 && i <= rows(); ++i) {
                const QByteArray code = "'C" + QByteArray::number(i) + "'";
                block += "IF (SELECT COUNT(*) FROM stock_db WHERE LMStockNo = " + code +
                         " AND BranchNo = 3) > 1 THEN "
                         "DELETE FROM stock_db WHERE LMStockNo = " +
                         code + " AND BranchNo = 3; END IF;\n";
                block += "IF NOT EXISTS (SELECT 1 FROM stock_db WHERE LMStockNo = " + code +
                         " AND BranchNo = 3) THEN "
                         "SET @main = (SELECT IF(COUNT(*) = 1, MIN(Nr), NULL) FROM stock_db WHERE "
                         "LMStockNo = " +
                         code +
                         " AND BranchNo IS NULL); INSERT INTO stock_db (Description, LMStockNo, "
                         "BranchNo, "
                         "BranchMainStockNo) VALUES ('Item', " +
                         code + ", 3, @main); END IF;\n";
                // Every code's quantity is set to -1 in this floor.
                cases += " WHEN " + code + " THEN -1";
            }
            block += "UPDATE stock_db SET Qty = CASE LMStockNo" + cases +
                     " END WHERE BranchNo = 3 AND LMStockNo IN (" + in + ");\nEND";
            // The block runs as one transaction, which costs three round trips per chunk.
            hq.Query("begin");
            hq.Query(block);
            hq.Query("commit");
            // The branch's copy receives the same CASE update, over the direct connection.
            local.Query("UPDATE stock_db SET Qty = CASE LMStockNo" + cases +
                        " END WHERE BranchNo = 3 AND LMStockNo IN (" + in + ")");
        }
    }
    // The relay is returned to no delay, as in BM_RepairRun.
    relay().SetDelay(0);
    state.counters["records"] = rows();
}
BENCHMARK_CAPTURE(BM_RepairRun_Floor, CompareToHq, true)
    ->Arg(0)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_RepairRun_Floor, FixStockAtHq, false)
    ->Arg(0)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

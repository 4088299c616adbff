// The stock window and the stock search over ZELKO_BENCH_ITEMS own stock
// rows: opening, re-sorting, jumping to the last record, the typing jump
// and the forward search. The stock view is windowed, so each should cost
// the same at a million rows as at ten thousand. Each has its floor: the
// same statements over the bare client library, measured in the same run.

#include "BenchDb.h"

#include "core/Prompts.h"
#include "stock/StockLogic.h"
#include "stock/StockSearchLogic.h"
#include "stock/StockView.h"
#include "stock/ui/StockForm.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QWindow>
#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

using zelko::bench::SilentPrompts;

const int kRows = zelko::bench::ItemCount();

struct NoStockWindows : zelko::StockWindows {
    void OpenStockSearch() override {}
    void OpenFullBarcodeList() override {}
    void OpenItemLabels(bool) override {}
    void OpenImportStock() override {}
};

zelko::TDataForm2& stockData() {
    zelko::TDataForm2& data = zelko::bench::StockDatabase(kRows);
    if (!data.Settings)
        data.Settings = std::make_unique<zelko::SettingsFile>(QStringLiteral("/nonexistent/bench.ini"));
    return data;
}

zelko::bench::BareClient& bareClient() {
    static zelko::bench::BareClient bare(zelko::bench::DatabaseName(kRows));
    return bare;
}

// Resident memory of this process, in MB.
double residentMb() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// ---- the floors: the stock view's statements over the bare client ----

// The own stock as the view selects it, told to use the column's index.
QByteArray from(const QByteArray& column) {
    return "select * from stock_db force index (stock_by_" + column.toLower() + ", PRIMARY)";
}
QByteArray own(const QByteArray& column) { return from(column) + "\nwhere BranchNo is null"; }

QByteArray order(const QByteArray& column, bool desc) {
    return desc ? QByteArray("`" + column + "` desc, Nr desc") : QByteArray("`" + column + "`, Nr");
}

// The first rows in an order (a window's start or end) and the estimate of all.
void startFloor(zelko::bench::BareClient& bare, const QByteArray& column, bool desc) {
    bare.Query(own(column) + "\norder by " + order(column, desc) + "\nlimit 101");
    bare.Query("explain " + own(column));
}

// The ranges of the order column's index on one side of a key, each asked
// for on its own and joined, as the view asks for them.
QByteArray unionOf(const QByteArray& column, const QList<QByteArray>& ranges, const QByteArray& tail) {
    QList<QByteArray> selects;
    for (const QByteArray& range : ranges)
        selects.append("(" + from(column) + "\nwhere (BranchNo is null) and " + range + tail + ")");
    return selects.join("\nunion all\n") + tail;
}

// The rows around a key: half a page before, a page from it, and (when
// the key's place is not known) two estimates.
void aroundFloor(zelko::bench::BareClient& bare, const QByteArray& column, const QByteArray& value,
                 const QByteArray& nr, bool estimates = true) {
    const QByteArray c = "`" + column + "`";
    const QList<QByteArray> before = {c + " = " + value + " and Nr < " + nr, c + " < " + value,
                                      c + " is null"};
    const QList<QByteArray> fromKey = {c + " = " + value + " and Nr >= " + nr, c + " > " + value};
    bare.Query(unionOf(column, before, "\norder by " + order(column, true) + "\nlimit 51"));
    bare.Query(unionOf(column, fromKey, "\norder by " + order(column, false) + "\nlimit 101"));
    if (!estimates) return;
    bare.Query("explain " + own(column));
    bare.Query("explain " + from(column) + "\nwhere (BranchNo is null) and ((" + before.join(") or (") + "))");
}

// Opening on the record the view stood on: the start, the record's key, the
// rows around it, and the window's "HQ Qty Left".
void openFloor(zelko::bench::BareClient& bare, const QByteArray& column, const QByteArray& value,
               const QByteArray& nr) {
    startFloor(bare, column, false);
    bare.Query("select `" + column + "`, Nr from (" + own(column) + ") v where `Nr` = " + nr +
               " order by " + order(column, false) + " limit 1");
    aroundFloor(bare, column, value, nr);
    bare.Query("SELECT Sum(stocktrnsferitem_db.Qty) as TotalQTy\nFROM stocktrnsferitem_db, "
               "stocktrnsfer_db\nwhere stocktrnsferitem_db.LinkID = stocktrnsfer_db.Nr\nand "
               "stocktrnsfer_db.Closed = 'True'\nand StockNo = " + nr);
}

QByteArray quoted(const QString& text) { return "'" + text.toUtf8() + "'"; }

// ---- the stock window ----

void BM_StockWindowOpen(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    SilentPrompts prompts;
    NoStockWindows windows;
    zelko::StockLogic logic(data, prompts, windows);
    for (auto _ : state) logic.Open(); // on the record it stood on
    state.counters["rows_held"] = data.StockTable.RecordCount();
    state.counters["rss_mb"] = residentMb();
}
BENCHMARK(BM_StockWindowOpen)->Unit(benchmark::kMillisecond);

void BM_StockWindowOpen_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    OpenOwnStock(data.StockTable, u"Description"_s);
    const QByteArray value = quoted(data.StockTable.Text(u"Description"_s));
    const QByteArray nr = data.StockTable.Text(u"Nr"_s).toUtf8();
    for (auto _ : state) openFloor(bareClient(), "Description", value, nr);
}
BENCHMARK(BM_StockWindowOpen_Floor)->Unit(benchmark::kMillisecond);

void BM_StockResortByColumn(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    SilentPrompts prompts;
    NoStockWindows windows;
    zelko::StockLogic logic(data, prompts, windows);
    logic.Open();
    data.StockTable.MoveToPosition(0.5); // a record in the middle stays current
    for (auto _ : state) logic.SortByColumn(4); // Qty, ascending and descending in turn
}
BENCHMARK(BM_StockResortByColumn)->Unit(benchmark::kMillisecond);

void BM_StockResortByColumn_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    OpenOwnStock(data.StockTable, u"Qty"_s);
    data.StockTable.MoveToPosition(0.5);
    const QByteArray value = data.StockTable.Text(u"Qty"_s).toUtf8();
    const QByteArray nr = data.StockTable.Text(u"Nr"_s).toUtf8();
    for (auto _ : state) openFloor(bareClient(), "Qty", value, nr);
}
BENCHMARK(BM_StockResortByColumn_Floor)->Unit(benchmark::kMillisecond);

void BM_StockJumpToLastAndFirst(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    OpenOwnStock(data.StockTable, u"Description"_s);
    for (auto _ : state) {
        data.StockTable.Last();
        data.StockTable.First();
    }
}
BENCHMARK(BM_StockJumpToLastAndFirst)->Unit(benchmark::kMillisecond);

void BM_StockJumpToLastAndFirst_Floor(benchmark::State& state) {
    stockData();
    for (auto _ : state) {
        startFloor(bareClient(), "Description", true);
        startFloor(bareClient(), "Description", false);
    }
}
BENCHMARK(BM_StockJumpToLastAndFirst_Floor)->Unit(benchmark::kMillisecond);

// A drag of the position bar to the middle: counted over the index from
// the nearer end, then the rows around the record found.
void BM_StockMoveToMiddle(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    OpenOwnStock(data.StockTable, u"Description"_s);
    for (auto _ : state) {
        data.StockTable.MoveToPosition(0.5);
        data.StockTable.First();
    }
}
BENCHMARK(BM_StockMoveToMiddle)->Unit(benchmark::kMillisecond);

void BM_StockMoveToMiddle_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    OpenOwnStock(data.StockTable, u"Description"_s);
    data.StockTable.MoveToPosition(0.5);
    const QByteArray value = quoted(data.StockTable.Text(u"Description"_s));
    const QByteArray nr = data.StockTable.Text(u"Nr"_s).toUtf8();
    zelko::bench::BareClient& bare = bareClient();
    for (auto _ : state) {
        bare.Query("select `Description`, Nr from (" + own("Description") +
                   ") v order by `Description`, Nr limit 1 offset " + QByteArray::number((kRows - 1) / 2));
        aroundFloor(bare, "Description", value, nr, false);
        bare.Query(own("Description") + "\norder by " + order("Description", false) + "\nlimit 101");
    }
}
BENCHMARK(BM_StockMoveToMiddle_Floor)->Unit(benchmark::kMillisecond);

// The stock window as a user feels it: from the command to the window
// shown on the screen, painted, with its rows (the whole process's resident
// memory reported). Run under X with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 to
// include the accessibility bridge. Its floor is the window's statements.
void BM_StockWindowShown(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    SilentPrompts prompts;
    // The accessibility bridge, when asked for, comes up once its bus has answered.
    QElapsedTimer waited;
    waited.start();
    while (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") && waited.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (auto _ : state) {
        zelko::TStockForm form(data, prompts);
        form.Open();
        form.show();
        while (!form.windowHandle() || !form.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        form.close();
    }
    state.counters["rss_mb"] = residentMb();
}
BENCHMARK(BM_StockWindowShown)->Unit(benchmark::kMillisecond);

void BM_StockWindowShown_Floor(benchmark::State& state) {
    BM_StockWindowOpen_Floor(state);
}
BENCHMARK(BM_StockWindowShown_Floor)->Unit(benchmark::kMillisecond);

// ---- the stock search ----

QString typedDescription(int& i) {
    i = int((qint64(i) * 7919 + 13) % kRows) + 1;
    return u"item %1"_s.arg(i);
}

// Typing in the search as the till opens it: the till leaves its view in
// the order of the numbers (state.range(0) 1), the stock window in the
// search's own (0). The search sorts by its column either way.
void BM_SearchTypingJump(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    OpenOwnStock(data.StockTable, state.range(0) ? u"Nr"_s : u"Description"_s);
    zelko::StockSearchLogic search(data);
    search.Show();
    search.TypingJump(zelko::StockSearchLogic::Kind::Description, QString()); // sorted once
    int i = 0;
    for (auto _ : state)
        search.TypingJump(zelko::StockSearchLogic::Kind::Description, typedDescription(i));
    state.counters["rss_mb"] = residentMb();
}
BENCHMARK(BM_SearchTypingJump)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SearchTypingJump_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    OpenOwnStock(data.StockTable, u"Description"_s);
    int i = 0;
    zelko::bench::BareClient& bare = bareClient();
    for (auto _ : state) {
        const QByteArray typed = typedDescription(i).toUtf8();
        bare.Query("select `Description`, Nr from (" + own("Description") + ") v where `Description` like '" +
                   typed + "%' order by `Description`, Nr limit 1");
        aroundFloor(bare, "Description", "'" + typed + " description'", "1");
    }
}
BENCHMARK(BM_SearchTypingJump_Floor)->Unit(benchmark::kMillisecond);

// From the first record to the only one holding the text: the last.
QString lastDescription(zelko::TDataForm2& data) {
    OpenOwnStock(data.StockTable, u"Description"_s);
    data.StockTable.Last();
    return data.StockTable.Text(u"Description"_s);
}

void BM_SearchForwardToLastMatch(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    zelko::StockSearchLogic search(data);
    search.Show();
    search.ReloadOrdered(); // by Description
    const QString last = lastDescription(data);
    for (auto _ : state) {
        data.StockTable.First();
        if (!search.SearchDescription(last)) state.SkipWithError("not found");
    }
}
BENCHMARK(BM_SearchForwardToLastMatch)->Unit(benchmark::kMillisecond);

void BM_SearchForwardToLastMatch_Floor(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    const QString last = lastDescription(data);
    const QByteArray nr = data.StockTable.Text(u"Nr"_s).toUtf8();
    OpenOwnStock(data.StockTable, u"Description"_s);
    data.StockTable.First(); // the search starts from the first record
    const QByteArray after = quoted(data.StockTable.ValueAt(data.StockTable.RecordCount() - 1,
                                                            u"Description"_s).toString());
    const QByteArray afterNr = data.StockTable.ValueAt(data.StockTable.RecordCount() - 1, u"Nr"_s).toByteArray();
    zelko::bench::BareClient& bare = bareClient();
    for (auto _ : state) {
        startFloor(bare, "Description", false);
        const QByteArray head = "select `Description`, Nr from (" + own("Description") + ") v where ";
        const QByteArray tail = " and `Description` like '%" + last.toUtf8() +
                                "%' order by `Description`, Nr limit 1";
        bare.Query("(" + head + "`Description` = " + after + " and Nr > " + afterNr + tail +
                   ") union all (" + head + "`Description` > " + after + tail +
                   ") order by `Description`, Nr limit 1");
        aroundFloor(bare, "Description", quoted(last), nr);
    }
}
BENCHMARK(BM_SearchForwardToLastMatch_Floor)->Unit(benchmark::kMillisecond);

// One repaint of the search grid's colours: 40 rows held × 4 columns, in
// memory (no statement, so no floor).
void BM_SearchColourScreenful(benchmark::State& state) {
    zelko::TDataForm2& data = stockData();
    data.Settings->WriteBool(QStringLiteral("LayBuySetup"), QStringLiteral("Enable"), true);
    zelko::StockSearchLogic search(data);
    search.Show();
    search.ReloadOrdered();
    const int held = data.StockTable.RecordCount();
    int first = 0;
    for (auto _ : state) {
        for (int row = first; row < first + 40; ++row)
            for (int col = 0; col < 4; ++col) benchmark::DoNotOptimize(search.ColourOf(row % held));
        first = (first + 40) % held;
    }
}
BENCHMARK(BM_SearchColourScreenful)->Unit(benchmark::kMicrosecond);

} // namespace

#pragma once
// A benchmark database on the test server, filled once per process.

#include "core/DataForm2.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "pos/InvoiceLogic.h"

#include <functional>
#include <memory>

namespace zelko::test {
class Relay;
}

namespace zelko::bench {

// Sizes of the benchmark databases: ZELKO_BENCH_ITEMS own stock items
// (default 10,000) and ZELKO_BENCH_SALES stored sales (default 5,000), so
// `scripts/test.sh --bench` stays short and a million is one variable away.
int ItemCount();
int SaleCount();
// A size from the environment variable, or the fallback when unset.
int Size(const char* variable, int fallback);

// The database "zb_<pid>_<tag>", created from the schema and filled on first use.
QString DatabaseName(const QString& tag);
TDataForm2& Database(const QString& tag, const std::function<void(const QString& db)>& fill);
// The database "zb_<pid>_<count>" with `count` own stock rows; created on first use.
QString DatabaseName(int count);
TDataForm2& StockDatabase(int count);

// The barcode of the next item of StockDatabase(ItemCount()) in a walk that
// spreads over all of them (`walk` keeps its place), as scans meet them.
QString NextStockBarcode(int& walk);

// Points the till's journal and item cache ([Offline]) into `dir` and
// fills the cache from the form's database, as a till that has run a while.
void FillTillCache(TDataForm2& data, const QString& dir);

// The floor of a benchmark: the same statements sent over the bare client
// library, on a connection of its own to the same database.
class BareClient {
public:
    // On the test server, or on `host` (a relay in front of it).
    explicit BareClient(const QString& database, const QString& host = QString());
    ~BareClient();
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;
    // Runs one statement and reads every row it returns; the rows read.
    long long Query(const QByteArray& sql);
    long long LastInsertId() const;

private:
    struct st_mysql* m_mysql = nullptr;
};
// Prompts nobody answers: questions get `answer`, messages are kept in `last`.
struct SilentPrompts : Prompts {
    explicit SilentPrompts(bool answer = false) : answer(answer) {}
    void Message(const QString& text) override { last = text; }
    bool YesNo(const QString&) override { return answer; }
    bool OkCancel(const QString&) override { return answer; }
    QString SaveFileName(const FileDialogOptions&) override { return {}; }
    QString OpenFileName(const FileDialogOptions&) override { return {}; }
    void Beep() override {}
    bool answer;
    QString last;
};

// The sale window's other windows, none of them opened.
struct NoInvoiceWindows : InvoiceWindows {
    void OpenStockSearch() override {}
    double ChooseSalesPrice(double p, double) override { return p; }
    bool ChooseAccount(AccountSearch&) override { return false; }
    void OpenBarcodeLabels() override {}
    void OpenLayBuy() override {}
    qint64 ChooseCachedItem(const std::function<std::vector<CachedItem>(const QString&)>&) override { return 0; }
    void PrintPages(const QString&, const std::function<void(PageWriter&)>&) override {}
};

// A progress window nobody sees; the last position is kept.
struct NoProgress : Progress {
    void SetCaption(const QString&) override {}
    void SetMaximum(int) override {}
    void SetPosition(int p) override { position = p; }
    void SetText(const QString&) override {}
    void Show() override {}
    void Hide() override {}
    int position = 0;
};

// Statements this connection has sent so far (the asking one included).
// The rows the server's handlers read on this connection so far (the
// Handler_read_% counters summed): what a statement reads, not what it sends.
qlonglong HandlerReads(TDataForm2& data);
qlonglong Questions(TDataForm2& data);

// The relay between a branch and its head office (both on the test server),
// on a loopback address of this process's own; one for the process.
test::Relay& HeadOfficeRelay();
// A branch's settings (branch 3) whose head office is the database
// `hqDatabase` on the test server, reached through HeadOfficeRelay().
void PointAtHeadOffice(SettingsFile& settings, const QString& hqDatabase);

// A chain's day (hq_chain_bench: every branch at once, 50 ms links) sent to
// head office on the test server over and over, on threads of its own at
// the lowest priority (the branches' programs run elsewhere in a chain),
// from construction until the object goes (which waits for the day under
// way).
class ChainIngest {
public:
    ChainIngest();
    ~ChainIngest();
    ChainIngest(const ChainIngest&) = delete;
    ChainIngest& operator=(const ChainIngest&) = delete;
    int Days() const; // days that arrived whole so far

private:
    struct State;
    std::unique_ptr<State> m;
};

// Drops every benchmark database of this process.
void DropAll();

} // namespace zelko::bench

// The end of shift of ZELKO_BENCH_SHIFT_SALES closed sales (default 10,000)
// of five lines each into an empty set of books: every sale a document with
// its lines and messages, a receipt line each, the batch, the marks. Its
// floor: the same statements over the bare client library for the server
// and the bare SQLite library for the books, each prepared once.

#include "BenchDb.h"

#include "accounting/Books.h"
#include "cashup/EndOfShift.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/SettingsFile.h"
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <mysql.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// Closed sales in the shift, taken from the environment with a default of 10,000.
int shiftSales() { return zelko::bench::Size("ZELKO_BENCH_SHIFT_SALES", 10000); }
// Lines per sale; every line is 11.40, so each sale totals 57.00.
constexpr int kLines = 5;
const QString kTag = u"shift"_s;

// Holds the settings file, every books directory and the floor's main databases. They are removed
// at process exit.
QTemporaryDir& scratch() {
    static QTemporaryDir dir;
    return dir;
}

zelko::TDataForm2& shiftData() {
    zelko::TDataForm2& data = zelko::bench::Database(kTag, [](const QString& db) {
        QStringList sales, lines;
        // Nr and InvNo are both i. Odd i belongs to anna and even i to bob. The date cycles over
        // ten days: i=13 gives 20261204. The empty ShiftSet marks a sale as not yet sent.
        for (int i = 1; i <= shiftSales(); ++i)
            sales.append(u"(%1, %1, 0, '%2', 'Close', 'C001', 'Cash', %3, 'Cash', %4, '', 1)"_s.arg(i)
                             .arg(i % 2 ? u"anna"_s : u"bob"_s)
                             .arg(kLines * 11.40, 0, 'f', 2)
                             .arg(20261201 + i % 10));
        // At most 2000 sales per insert.
        for (qsizetype from = 0; from < sales.size(); from += 2000)
            zelko::test::ExecOn(db, u"insert into invoice_db (Nr, InvNo, BranchNo, InvBy, InvClose, GLDebNo, "
                                    "InvoiceType, InvTotal, ClientName, InvDate, ShiftSet, CUSet) values "_s +
                                        sales.mid(from, 2000).join(u','));
        // Line l of sale i sells item (i+l)%50, so sale 48 sells S48, S49, S0, S1 and S2, which
        // are items that emptyBooks creates.
        for (int i = 1; i <= shiftSales(); ++i)
            for (int l = 0; l < kLines; ++l)
                lines.append(u"(%1, 'Item %2', 11.40, 1, 0, 'S%2')"_s.arg(i).arg((i + l) % 50));
        // At most 5000 lines per insert; 10,000 sales give 50,000 lines and so ten statements.
        for (qsizetype from = 0; from < lines.size(); from += 5000)
            zelko::test::ExecOn(db, u"insert into invoiceitem_db (LinkId, Description, Price, Qty, Discount, "
                                    "LMStockNo) values "_s +
                                        lines.mid(from, 5000).join(u','));
        zelko::test::ExecOn(db, u"insert into user_db (Nr, UserName, Password, Rights) values (1, 'boss', '', 5)"_s);
    });
    // Settings and login are set only when the form has no settings yet, which means once per
    // process.
    if (!data.Settings) {
        data.Settings = std::make_unique<zelko::SettingsFile>(scratch().filePath(u"zelkopos.ini"_s));
        zelko::SettingsFile& s = *data.Settings;
        // These values match what emptyBooks stores: debtor account C001, account id 4, batch type
        // 1 and tax id 7.
        s.WriteString(u"LMSetup"_s, u"LMCashDebNo"_s, u"C001"_s);
        s.WriteString(u"LMSetup"_s, u"LMBankNo"_s, u"4"_s);
        s.WriteString(u"LMSetup"_s, u"LMBatchTypeID"_s, u"1"_s);
        s.WriteString(u"LMSetup"_s, u"LMTaxId"_s, u"7"_s);
        s.WriteBool(u"LayBuySetup"_s, u"Enable"_s, false);
        data.LoggedInUser = u"boss"_s;
        data.LoggedInUserNr = 1;
        data.LoggedInRights = 5;
    }
    return data;
}

// An empty set of books in a new directory: the accounts, tax, totals,
// periods, users and the fifty items the sales sell.
QString emptyBooks(int run) {
    // Each run gets its own directory, keyed by a run number, so no run reuses books that an
    // earlier one has filled.
    const QString dir = scratch().filePath(u"books%1"_s.arg(run));
    zelko::Books::Create(dir);
    zelko::Books books(dir);
    books.Attach({u"Account.DB"_s, u"Tax.DB"_s, u"Totals.DB"_s, u"Periods.DB"_s, u"BatTypes.DB"_s, u"User.db"_s,
                  u"Groups.db"_s, u"Stock.DB"_s});
    books.Begin();
    // Accounts 4, 5 and 7, each with period totals 0..26.
    for (const auto& [id, code, type] : {std::tuple{4, u"8400"_s, 3}, {5, u"C001"_s, 1}, {7, u"9500"_s, 4}}) {
        books.Exec(u"insert into Account.DB (SAccountCode, WAccountID, WAccountTypeID) values (?, ?, ?)"_s,
                   {code, id, type});
        for (int p = 0; p <= 26; ++p) books.Exec(u"insert into Totals.DB values (?, ?, 1, 0, '')"_s, {id, p});
    }
    books.Exec(u"insert into Tax.DB values (7)"_s);
    // Twelve monthly periods starting 2026-03-01, so period 10 runs from 2026-12-01 to 2026-12-31.
    // The floor posts the December sales to that period.
    QDate start(2026, 3, 1);
    for (int p = 1; p <= 12; ++p, start = start.addMonths(1))
        books.Exec(u"insert into Periods.DB values (?, ?, ?)"_s,
                   {p, start.toString(Qt::ISODate), start.addMonths(1).addDays(-1).toString(Qt::ISODate)});
    // Batch type 1, which is the LMBatchTypeID in the settings.
    books.Exec(u"insert into BatTypes.DB values (1, 'POS Sales')"_s);
    for (const auto& [id, name] : {std::pair{1, u"anna"_s}, {2, u"bob"_s}}) {
        books.Exec(u"insert into User.db values (?, ?)"_s, {id, name});
        books.Exec(u"insert into Groups.db values (?, ?)"_s, {id, name});
    }
    // Stock items S0..S49 with ids 1..50, the same codes that the sale lines use.
    for (int i = 0; i < 50; ++i)
        books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SDescription) values (?, ?, ?)"_s,
                   {i + 1, u"S%1"_s.arg(i), u"Item %1"_s.arg(i)});
    books.Commit();
    return dir;
}

zelko::bench::BareClient& bare() {
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kTag));
    return client;
}

// Each iteration resets every sale to unsent and points LMPath at new empty books. Both happen
// while timing is paused, along with the construction of EndOfShift, so only AllUsers is timed.
void BM_EndOfShift(benchmark::State& state) {
    zelko::TDataForm2& data = shiftData();
    zelko::bench::SilentPrompts prompts(true);
    zelko::bench::NoProgress progress;
    // Static, and starting at 0, while the floor starts at 1000 and the purchases at 2000 and
    // 3000. This keeps the books directories of the different benchmarks apart.
    static int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        bare().Query("update invoice_db set ShiftSet = ''");
        data.Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, emptyBooks(++run));
        zelko::EndOfShift shift(data, prompts, progress);
        state.ResumeTiming();
        shift.AllUsers(false);
        // The run counts as successful only when the last message is the finish message. Any other
        // message becomes the error.
        if (prompts.last != u"Finished with End of Shift!"_s) state.SkipWithError(prompts.last.toStdString().c_str());
    }
    state.counters["documents"] = shiftSales();
    // An iteration-invariant rate multiplies the counter by the iterations and divides by the
    // total time; kInvert turns that into time per document. For example, 10,000 documents in 5 s
    // gives 0.5 ms per document.
    state.counters["per_document"] = benchmark::Counter(
        shiftSales(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EndOfShift)->Unit(benchmark::kMillisecond)->Iterations(2);

// The floor: what the run sends, over the bare libraries.
struct Sqlite {
    // Owns the connection and every statement it prepared. The destructor finalizes them all
    // before closing, because sqlite3_close refuses to close while statements remain unfinalized.
    sqlite3* db = nullptr;
    std::vector<sqlite3_stmt*> statements;
    // Throws with SQLite's message when preparation fails, so a misspelled column stops the floor
    // immediately.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        statements.push_back(s);
        return s;
    }
    ~Sqlite() {
        for (sqlite3_stmt* s : statements) sqlite3_finalize(s);
        sqlite3_close(db);
    }
};
// Binds the values, steps through every row; the first column of the last row.
template <class... V>
sqlite3_int64 step(sqlite3_stmt* s, V... values) {
    // Binds the values to parameters 1..n in order. A double is bound as a double, any integral
    // type as a 64-bit integer, and anything else as text that SQLite copies. That means an int
    // literal is bound as an integer and a C string as text.
    int i = 0;
    auto bind = [&](auto v) {
        ++i;
        if constexpr (std::is_same_v<decltype(v), double>)
            sqlite3_bind_double(s, i, v);
        else if constexpr (std::is_integral_v<decltype(v)>)
            sqlite3_bind_int64(s, i, v);
        else
            sqlite3_bind_text(s, i, v, -1, SQLITE_TRANSIENT);
    };
    (bind(values), ...);
    // Stays 0 when the statement returns no rows, as an insert or update does.
    sqlite3_int64 first = 0;
    while (sqlite3_step(s) == SQLITE_ROW) first = sqlite3_column_int64(s, 0);
    // The reset makes the statement reusable. Every call rebinds all its parameters, so values
    // left from the previous call do not matter.
    sqlite3_reset(s);
    return first;
}
// Reserves count identifiers from a Global.DB counter and returns the first one, which means [id,
// id+count) now belongs to the caller. For example, a counter at 1 with count 1024 returns 1 and
// stores 1025.
sqlite3_int64 reserve(const QString& dir, const char* counter, int count) {
    sqlite3* g = nullptr;
    sqlite3_open(QDir(dir).filePath(u"Global.DB"_s).toUtf8().constData(), &g);
    // The write lock is held from the read until the commit, so two reservations can never
    // overlap.
    sqlite3_exec(g, "begin immediate", nullptr, nullptr, nullptr);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(g, QByteArray(QByteArray("select \"") + counter + "\" from DB").constData(), -1, &read, nullptr);
    sqlite3_step(read);
    const sqlite3_int64 id = sqlite3_column_int64(read, 0);
    sqlite3_finalize(read);
    sqlite3_exec(g, QByteArray(QByteArray("update DB set \"") + counter + "\" = " + QByteArray::number(id + count)).constData(),
                 nullptr, nullptr, nullptr);
    sqlite3_exec(g, "commit", nullptr, nullptr, nullptr);
    sqlite3_close(g);
    return id;
}

// The same work as the end of shift: select the unsent sales, write each one into the books with
// prepared statements, then mark the sales on the server.
void floorRun(const QString& dir) {
    // The selection.
    std::vector<qlonglong> nrs;
    {
        // A connection of its own. mysql_store_result reads all the keys into memory before the
        // connection is closed.
        MYSQL* m = mysql_init(nullptr);
        const zelko::test::ServerInfo s = zelko::test::TestServer();
        mysql_real_connect(m, s.host.toUtf8().constData(), s.user.toUtf8().constData(),
                           s.password.toUtf8().constData(), zelko::bench::DatabaseName(kTag).toUtf8().constData(), 0,
                           nullptr, 0);
        mysql_query(m, "select Nr from invoice_db where ShiftSet = '' and (Invclose = 'Close' or InvClose = 'LaybC') "
                       "Order by InvDate, Nr");
        MYSQL_RES* r = mysql_store_result(m);
        while (MYSQL_ROW row = mysql_fetch_row(r)) nrs.push_back(std::atoll(row[0]));
        mysql_free_result(r);
        mysql_close(m);
    }
    Sqlite l;
    // A fresh scratch main database, with the books files attached under their own names. User and
    // Groups use the lowercase ".db" suffix.
    sqlite3_open(scratch().filePath(u"floor-main.db"_s).toUtf8().constData(), &l.db);
    for (const char* file : {"BatCon", "DocHead", "DocLine", "User", "Account", "message", "Groups", "Stock", "TransAct",
                             "Totals"}) {
        const QString name = QString::fromLatin1(file);
        const QString path = QDir(dir).filePath(name + (name == u"User"_s || name == u"Groups"_s ? u".db"_s : u".DB"_s));
        sqlite3_exec(l.db, QByteArray("attach database '" + path.toUtf8() + "' as \"" + file + "\"").constData(), nullptr,
                     nullptr, nullptr);
    }
    sqlite3_stmt* exists = l.prepare("select SDocNo from DocHead.DB where SDocNo = ?");
    sqlite3_stmt* user = l.prepare("select WUserID from User.db where SUserName = ?");
    sqlite3_stmt* account =
        l.prepare("select WAccountID from Account.DB where SAccountCode = ? and (WAccountTypeID = 1)");
    sqlite3_stmt* group = l.prepare("select WGroupID from Groups.db where SDescription = ?");
    sqlite3_stmt* message = l.prepare("insert into message.DB (WMessageID, SDescription) values (?, ?)");
    sqlite3_stmt* head = l.prepare(
        "insert into DocHead.DB (WDocID, WUserID, SDocNo, WTypeID, WAccountID, WPaymentTypeID, WSourceTypeID, "
        "BPrinted, BPosted, BRepeating, WSalesmanID, WCurrencyID, WPostal1ID, WPostal2ID, WPostal3ID, WPostalCodeID, "
        "WMessage1ID, WMessage2ID, WMessage3ID, WDelAddress1ID, WDelAddress2ID, WDelAddress3ID, WDelCodeID, "
        "SReference, DDate, DAllocatedDate) values (?, ?, ?, 10, ?, 16, 0, 0, 0, 0, ?, 0, 0, 0, 0, 0, ?, 0, 0, 0, 0, "
        "0, 0, '', ?, ?)");
    sqlite3_stmt* stock = l.prepare("select WStockID from Stock.DB where SStockCode = ?");
    sqlite3_stmt* line = l.prepare(
        "insert into DocLine.DB (WDocID, WDocLineID, WStockID, WLineTypeID, WDescriptionID, FQtyOrdered, FQtyShipped, "
        "FSellingPrice, FItemDiscount, WTaxID, FInclusiveAmt, FExclusiveAmt, FTaxAmount) values (?, ?, ?, 94, ?, ?, ?, "
        "?, ?, 7, ?, ?, ?)");
    sqlite3_stmt* amounts =
        l.prepare("update DocHead.DB set FDocAmount = ?, FTaxAmount = ?, DSysDate = ? where WDocID = ?");
    sqlite3_stmt* totals = l.prepare("update Totals.DB set FAmount = FAmount + ? where rowid = (select rowid from "
                                     "Totals.DB where WAccountID = ? and WPeriodID = ? and BActual = 1 order by "
                                     "rowid limit 1)");
    sqlite3_stmt* type = l.prepare("select WAccountTypeID from Account.DB where WAccountID = ?");
    sqlite3_stmt* transact = l.prepare(
        "insert into TransAct.DB (WTransactionID, WBatchID, WBatchTypeID, WLineID, BCarriedForward, BLinksUsed, "
        "BMultipleItems, BReconciled, WCurrencyID, FForexAmount, WAccountID, DDate, WPeriodID, SReference, FAmount, "
        "FTaxAmount, FOutstandingAmount, WBalancingAccountID, WDescriptionID, WUserID) values (?, ?, 1, 2, 0, 0, 1, 0, "
        "0, 1.0, ?, ?, ?, ?, ?, 0, ?, 4, ?, ?)");
    sqlite3_stmt* control = l.prepare(
        "insert into BatCon.DB (WBatchID, WUserID, WBatchTypeID, SBatchNumber, BPosted, BImported, BDocSource, "
        "WLineCount, SFilename, WDocID, DSysDate, WInitBatID, SAlias, SUniqueID) values (?, ?, 1, ?, 1, 1, 0, 0, ?, "
        "0, ?, ?, 'POS Sales', ?)");
    // Global.DB is not attached to l.db, so reserve's separate connection can lock it while l.db's
    // transaction is open.
    const sqlite3_int64 batch = reserve(dir, "WNewBatchID", 1);
    // Identifiers are reserved in blocks of 1024. Each sale takes seven message ids (name, five
    // descriptions and the receipt text), so the message block is refilled about every 146 sales.
    sqlite3_int64 nextMessage = reserve(dir, "WNewMessageID", 1024), messageEnd = nextMessage + 1024;
    sqlite3_int64 nextDoc = reserve(dir, "WNewDocID", 1024), docEnd = nextDoc + 1024;
    sqlite3_int64 nextLine = reserve(dir, "WNewTransactionID", 1024), lineEnd = nextLine + 1024;
    // Hands out the next id and reserves a fresh block once the current one is used up.
    auto take = [&](sqlite3_int64& next, sqlite3_int64& end, const char* counter) {
        if (next == end) {
            next = reserve(dir, counter, 1024);
            end = next + 1024;
        }
        return next++;
    };
    zelko::bench::BareClient& server = bare();
    // All the books writes of the run go in one transaction, which is committed after the control
    // record.
    sqlite3_exec(l.db, "begin immediate", nullptr, nullptr, nullptr);
    double batchTotal = 0;
    std::vector<std::pair<qlonglong, QByteArray>> marks;
    // The server reads are sent in chunks of 500 keys: 10,000 sales take 20 chunks of three
    // queries each. The rows are only counted.
    for (std::size_t from = 0; from < nrs.size(); from += 500) {
        QByteArray keys;
        for (std::size_t i = from; i < std::min(nrs.size(), from + 500); ++i)
            keys += (keys.isEmpty() ? "" : ",") + QByteArray::number(nrs[i]);
        server.Query("select Nr, BranchNo, InvNo, InvBy, InvClose, GLDebNo, InvoiceType, RefNo, InvDate, InvTotal, "
                     "ClientAdr1, ClientAdr2, ClientAdr3, ClientPCode, ClientName, ClientTelC, ClientEMail, "
                     "AmmTendered, Premium from invoice_db where Nr in (" + keys + ")");
        server.Query("SELECT LinkID, SUM(Round(Price * Qty,2) - (Round(Price * Qty,2) * (Discount / 100))) as Total "
                     "FROM invoiceitem_db where LinkID in (" + keys + ") group by LinkID");
        server.Query("select LinkId, LMStockNo, Description, Qty, Price, Discount from invoiceitem_db where LinkId in (" +
                     keys + ") order by LinkId, Nr");
        for (std::size_t i = from; i < std::min(nrs.size(), from + 500); ++i) {
            const qlonglong nr = nrs[i];
            // The document number is "N0" followed by Nr; for example, Nr 7 gives "N07". The same
            // text is later written back as the sale's mark.
            const QByteArray number = "N0" + QByteArray::number(nr);
            // Odd Nr belongs to anna and even Nr to bob, as in the fill.
            const QByteArray by = nr % 2 ? "anna" : "bob";
            step(exists, number.constData());
            const sqlite3_int64 userId = step(user, by.constData());
            const sqlite3_int64 accountId = step(account, "C001");
            const sqlite3_int64 groupId = step(group, by.constData());
            // The savepoint wraps one document, meaning its message, its head and its lines.
            sqlite3_exec(l.db, "savepoint unit1", nullptr, nullptr, nullptr);
            const sqlite3_int64 doc = take(nextDoc, docEnd, "WNewDocID");
            const sqlite3_int64 name = take(nextMessage, messageEnd, "WNewMessageID");
            step(message, name, "Cash");
            step(head, doc, userId, number.constData(), accountId, groupId, name, "2026-12-01", "2026-12-01");
            for (int n = 1; n <= kLines; ++n) {
                const sqlite3_int64 stockId = step(stock, "S1");
                const sqlite3_int64 description = take(nextMessage, messageEnd, "WNewMessageID");
                step(message, description, "Item 1");
                // Each line is 11.40 inclusive, made up of 10.00 exclusive and 1.40 tax.
                step(line, doc, sqlite3_int64(n), stockId, description, 1.0, 1.0, 10.0, 0.0, 11.40, 10.0, 1.40);
            }
            // The document totals: 5 × 11.40 = 57.00, with 5 × 1.40 = 7.00 tax.
            step(amounts, kLines * 11.40, kLines * 1.40, "2026-12-12 10:00:00", doc);
            sqlite3_exec(l.db, "release unit1", nullptr, nullptr, nullptr);
            // The receipt line.
            step(totals, -kLines * 11.40, accountId, sqlite3_int64(10));
            // The receipt is subtracted from the debtor account's totals for period 10 and for
            // period 0.
            step(totals, -kLines * 11.40, accountId, sqlite3_int64(0));
            step(type, accountId);
            // Every receipt line gets its own message id, even though the text is empty.
            const sqlite3_int64 text = take(nextMessage, messageEnd, "WNewMessageID");
            step(message, text, "");
            step(transact, take(nextLine, lineEnd, "WNewTransactionID"), batch, accountId, "2026-12-01",
                 sqlite3_int64(10), "", -kLines * 11.40, -kLines * 11.40, text, userId);
            batchTotal += kLines * 11.40;
            // The sale's key and number are kept for the mark update after the commit.
            marks.emplace_back(nr, number);
        }
    }
    // The bank line and the control record, then the commit.
    step(totals, batchTotal, sqlite3_int64(4), sqlite3_int64(10));
    // Account 4 receives the positive batch total for periods 10 and 0, which balances the
    // negative receipt lines.
    step(totals, batchTotal, sqlite3_int64(4), sqlite3_int64(0));
    step(type, sqlite3_int64(4));
    const sqlite3_int64 text = take(nextMessage, messageEnd, "WNewMessageID");
    step(message, text, "Batch");
    step(transact, take(nextLine, lineEnd, "WNewTransactionID"), batch, sqlite3_int64(4), "2026-12-10",
         sqlite3_int64(10), "********", batchTotal, batchTotal, text, sqlite3_int64(1));
    // One control record for the batch, written after all its lines.
    step(control, batch, sqlite3_int64(1), "VPOS1", "FileName1", "2026-12-12 10:00:00", batch, "Un1");
    sqlite3_exec(l.db, "commit", nullptr, nullptr, nullptr);
    // The marks.
    server.Query("begin");
    // Marks in chunks of 200 using a CASE on Nr. For example, Nr 7 adds " when 7 then 'N07'";
    // 10,000 sales take 50 updates.
    for (std::size_t from = 0; from < marks.size(); from += 200) {
        QByteArray cases, keys;
        for (std::size_t i = from; i < std::min(marks.size(), from + 200); ++i) {
            cases += " when " + QByteArray::number(marks[i].first) + " then '" + marks[i].second + "'";
            keys += (keys.isEmpty() ? "" : ",") + QByteArray::number(marks[i].first);
        }
        server.Query("update invoice_db set ShiftSet = case Nr" + cases + " end where Nr in (" + keys + ")");
    }
    server.Query("commit");
}

// The floor's timing covers floorRun only, which includes its own selection query.
void BM_EndOfShift_Floor(benchmark::State& state) {
    shiftData();
    // Starts at 1000 so that its books directories stay apart from those of BM_EndOfShift.
    static int run = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        bare().Query("update invoice_db set ShiftSet = ''");
        const QString dir = emptyBooks(++run);
        // Removing the old main file gives each run a fresh one to attach to.
        QFile::remove(scratch().filePath(u"floor-main.db"_s));
        state.ResumeTiming();
        floorRun(dir);
    }
    state.counters["documents"] = shiftSales();
    state.counters["per_document"] = benchmark::Counter(
        shiftSales(), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EndOfShift_Floor)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---------------------------------------------------------------------------
// "Send Purchase Inv to LM" over ZELKO_BENCH_PURCHASES closed purchase
// invoices (default 2,000) of ten lines each into an empty set of books.

int purchases() {
    // Closed purchase invoices, taken from the environment with a default of 2000.
    return zelko::bench::Size("ZELKO_BENCH_PURCHASES", 2000);
}
constexpr int kPurchaseLines = 10;
const QString kPurchaseTag = u"purchsend"_s;

zelko::TDataForm2& purchaseData() {
    zelko::TDataForm2& data = zelko::bench::Database(kPurchaseTag, [](const QString& db) {
        QStringList heads, lines, items;
        // Nr and InvNo are both i, BranchNo is 0, the status is 'PurcC', and ShiftSet is empty,
        // which means not yet sent.
        for (int i = 1; i <= purchases(); ++i)
            heads.append(u"(%1, %1, 0, 'anna', 'PurcC', 'S001', 'Paper Co', %2, '')"_s.arg(i).arg(
                20261201 + i % 10));
        for (qsizetype from = 0; from < heads.size(); from += 2000)
            zelko::test::ExecOn(
                db, u"insert into invoice_db (Nr, InvNo, BranchNo, InvBy, InvClose, GLDebNo, "
                    "ClientName, InvDate, ShiftSet) values "_s +
                        heads.mid(from, 2000).join(u','));
        for (int i = 1; i <= purchases(); ++i)
            for (int l = 0; l < kPurchaseLines; ++l)
                lines.append(u"(%1, 'Item %2', 'S%2', 2, 11.40, 5, 0)"_s.arg(i).arg((i + l) % 50));
        for (qsizetype from = 0; from < lines.size(); from += 5000)
            zelko::test::ExecOn(
                db, u"insert into invoiceitem_db (LinkId, Description, LMStockNo, Qty, Price, "
                    "CostPrice, Discount) values "_s +
                        lines.mid(from, 5000).join(u','));
        for (int i = 0; i < 50; ++i)
            items.append(u"('S%1', 'Item %1', 11.40, 0)"_s.arg(i));
        zelko::test::ExecOn(
            db,
            u"insert into stock_db (LMStockNo, Description, SalesPrice, SalesPrice2) values "_s +
                items.join(u','));
        zelko::test::ExecOn(
            db,
            u"insert into user_db (Nr, UserName, Password, Rights) values (1, 'boss', '', 5)"_s);
    });
    // Set once per process, as in shiftData. The input tax id 7 is the tax that emptyBooks stores.
    if (!data.Settings) {
        data.Settings =
            std::make_unique<zelko::SettingsFile>(scratch().filePath(u"purchases.ini"_s));
        data.Settings->WriteString(u"LMSetup"_s, u"LMInputTaxId"_s, u"7"_s);
        data.LoggedInUser = u"boss"_s;
        data.LoggedInUserNr = 1;
        data.LoggedInRights = 5;
    }
    return data;
}

// Empty books with the supplier's account and the items' records up to date.
QString purchaseBooks(int run) {
    // Adds supplier S001 as account 9 with type 2, which is the type the floor's account lookup
    // asks for.
    const QString dir = emptyBooks(run);
    zelko::Books books(dir);
    books.Attach({u"Account.DB"_s, u"Stock.DB"_s});
    books.Exec(
        u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) values "
        "('S001', 'Paper Co', 9, 2)"_s);
    // Gives every stock item the same selling prices.
    books.Exec(u"update Stock.DB set FSellingPrice1 = 10, FSellingPrice2 = 0"_s);
    return dir;
}

zelko::bench::BareClient& purchaseBare() {
    static zelko::bench::BareClient client(zelko::bench::DatabaseName(kPurchaseTag));
    return client;
}

// The purchase books are built and the sales reset while timing is paused, so only SendPurchases
// is timed.
void BM_SendPurchases(benchmark::State& state) {
    zelko::TDataForm2& data = purchaseData();
    zelko::bench::SilentPrompts prompts(true);
    zelko::bench::NoProgress progress;
    // Starts at 2000, apart from the other benchmarks' books directories.
    static int run = 2000;
    for (auto _ : state) {
        state.PauseTiming();
        purchaseBare().Query("update invoice_db set ShiftSet = ''");
        data.Settings->WriteString(u"LMSetup"_s, u"LMPath"_s, purchaseBooks(++run));
        zelko::EndOfShift shift(data, prompts, progress);
        state.ResumeTiming();
        shift.SendPurchases();
        // A successful run leaves exactly one log line. Otherwise the second line becomes the
        // error, or an empty text if there is no second line.
        if (shift.Log().Lines().size() != 1)
            state.SkipWithError(shift.Log().Lines().value(1).toStdString().c_str());
    }
    state.counters["documents"] = purchases();
}
BENCHMARK(BM_SendPurchases)->Unit(benchmark::kMillisecond)->Iterations(1);

// Sends each purchase on its own: the server reads, then one books transaction, then the server
// mark, all in order of InvNo.
void purchaseFloorRun(const QString& dir) {
    zelko::bench::BareClient& server = purchaseBare();
    std::vector<qlonglong> nrs;
    {
        MYSQL* m = mysql_init(nullptr);
        const zelko::test::ServerInfo s = zelko::test::TestServer();
        mysql_real_connect(m, s.host.toUtf8().constData(), s.user.toUtf8().constData(),
                           s.password.toUtf8().constData(),
                           zelko::bench::DatabaseName(kPurchaseTag).toUtf8().constData(), 0,
                           nullptr, 0);
        // Only this branch's purchases (BranchNo 0 or null) that are not yet sent.
        mysql_query(m, "select Nr, InvClose from invoice_db where InvClose = 'PurcC' and "
                       "((BranchNo = 0) or (BranchNo "
                       "is null)) and ShiftSet = '' order by InvNo");
        MYSQL_RES* r = mysql_store_result(m);
        while (MYSQL_ROW row = mysql_fetch_row(r))
            nrs.push_back(std::atoll(row[0]));
        mysql_free_result(r);
        mysql_close(m);
    }
    Sqlite l;
    sqlite3_open(scratch().filePath(u"purchase-floor-main.db"_s).toUtf8().constData(), &l.db);
    // Waits up to 3000 ms for a lock on the books instead of failing at once.
    sqlite3_busy_timeout(l.db, 3000);
    for (const char* file : {"DocHead", "DocLine", "User", "Account", "message", "Groups", "Stock",
                             "creditor", "Totals"}) {
        const QString name = QString::fromLatin1(file);
        const QString path = QDir(dir).filePath(
            name + (name == u"User"_s || name == u"Groups"_s ? u".db"_s : u".DB"_s));
        sqlite3_exec(
            l.db,
            QByteArray("attach database '" + path.toUtf8() + "' as \"" + file + "\"").constData(),
            nullptr, nullptr, nullptr);
    }
    sqlite3_stmt* code = l.prepare("select SAccountCode from Account.DB where SAccountCode = ?");
    // Type 2 matches the supplier account that purchaseBooks inserts.
    sqlite3_stmt* account = l.prepare(
        "select WAccountID from Account.DB where SAccountCode = ? and (WAccountTypeID = 2)");
    sqlite3_stmt* exists = l.prepare(
        "select WAccountID, substr(DDate, 1, 10), FDocAmount from DocHead.DB where SDocNo = ?");
    sqlite3_stmt* user = l.prepare("select WUserID from User.db where SUserName = ?");
    sqlite3_stmt* group = l.prepare("select WGroupID from Groups.db where SDescription = ?");
    sqlite3_stmt* record =
        l.prepare("select rowid, FSellingPrice1, FSellingPrice2, SDescription, SExtraDesc from "
                  "Stock.DB where SStockCode = ? order by WStockID limit 1");
    sqlite3_stmt* stockId =
        l.prepare("select WStockID from Stock.DB where SStockCode = ? order by WStockID limit 1");
    sqlite3_stmt* message =
        l.prepare("insert into message.DB (WMessageID, SDescription) values (?, ?)");
    sqlite3_stmt* head = l.prepare("insert into DocHead.DB (WDocID, WUserID, SDocNo, WTypeID, "
                                   "WAccountID, WPaymentTypeID, WSourceTypeID, "
                                   "BPrinted, BPosted, BRepeating, WSalesmanID, WCurrencyID, "
                                   "WPostal1ID, WPostal2ID, WPostal3ID, WPostalCodeID, "
                                   "WMessage1ID, WMessage2ID, WMessage3ID, WDelAddress1ID, "
                                   "WDelAddress2ID, WDelAddress3ID, WDelCodeID, "
                                   "SReference, DDate, DAllocatedDate) values (?, ?, ?, 12, ?, 1, "
                                   "0, 0, 0, 0, ?, 0, 0, 0, 0, 0, ?, 0, 0, 0, 0, "
                                   "0, 0, '', ?, ?)");
    sqlite3_stmt* line = l.prepare("insert into DocLine.DB (WDocID, WDocLineID, WStockID, "
                                   "WLineTypeID, WDescriptionID, FQtyOrdered, FQtyShipped, "
                                   "FSellingPrice, FItemDiscount, WTaxID, FInclusiveAmt, "
                                   "FExclusiveAmt, FTaxAmount) values (?, ?, ?, 90, ?, ?, ?, "
                                   "?, ?, 7, ?, ?, ?)");
    sqlite3_stmt* amounts = l.prepare(
        "update DocHead.DB set FDocAmount = ?, FTaxAmount = ?, DSysDate = ? where WDocID = ?");
    // Blocks of 1024 ids, as in floorRun. Each purchase takes eleven message ids: the supplier
    // name and ten descriptions.
    sqlite3_int64 nextMessage = reserve(dir, "WNewMessageID", 1024),
                  messageEnd = nextMessage + 1024;
    sqlite3_int64 nextDoc = reserve(dir, "WNewDocID", 1024), docEnd = nextDoc + 1024;
    auto take = [&](sqlite3_int64& next, sqlite3_int64& end, const char* counter) {
        if (next == end) {
            next = reserve(dir, counter, 1024);
            end = next + 1024;
        }
        return next++;
    };
    for (const qlonglong nr : nrs) {
        const QByteArray key = QByteArray::number(nr);
        // Locks the invoice row with FOR UPDATE, then reads its head and lines. The timing sends
        // this twice per purchase.
        auto read = [&] {
            server.Query("select InvClose, ShiftSet from invoice_db where Nr = " + key +
                         " for update");
            server.Query("select Nr, BranchNo, InvNo, InvBy, GLDebNo, InvoiceType, RefNo, "
                         "InvTotal, ClientName, "
                         "ClientAdr1, ClientAdr2, ClientAdr3, ClientPCode, ClientTelW, ClientTelC, "
                         "ClientEMail, "
                         "ClientVatNo, InvDate from invoice_db where Nr = " +
                         key);
            server.Query("select Nr, Description, LMStockNo, Barcode, ModelNo, ExtraDescr, "
                         "StockNo, Qty, Price, Price2, "
                         "Discount, CostPrice from invoiceitem_db where LinkId = " +
                         key + " order by Nr");
        };
        // The first transaction only reads the invoice and checks the supplier code in the books.
        server.Query("begin");
        read();
        step(code, "S001");
        server.Query("commit");
        // The second transaction holds the row lock until the mark is committed, after the books
        // commit.
        server.Query("begin");
        read();
        const sqlite3_int64 accountId = step(account, "S001");
        const QByteArray number = "P" + key;
        step(exists, number.constData());
        // The existing-document check is made for both forms of the number; Nr 7 checks "P7" and
        // "P07".
        step(exists, QByteArray("P0" + key).constData());
        const sqlite3_int64 userId = step(user, "anna");
        const sqlite3_int64 groupId = step(group, "anna");
        std::vector<sqlite3_int64> stocks;
        for (int n = 0; n < kPurchaseLines; ++n) {
            // Line n sells item (nr+n)%50, so purchase 48 sells S48, S49 and S0..S7. Each line is
            // looked up once on the server and twice in the books.
            const QByteArray item = "S" + QByteArray::number((nr + n) % 50);
            server.Query("select LMStockNo, SalesPrice, SalesPrice2, Description, ExtraDescr from "
                         "stock_db where "
                         "LMStockNo = '" +
                         item + "' and BranchNo is null limit 1");
            step(record, item.constData());
            stocks.push_back(step(stockId, item.constData()));
        }
        // One books transaction per purchase, committed before the server mark below.
        sqlite3_exec(l.db, "begin immediate", nullptr, nullptr, nullptr);
        const sqlite3_int64 doc = take(nextDoc, docEnd, "WNewDocID");
        const sqlite3_int64 name = take(nextMessage, messageEnd, "WNewMessageID");
        step(message, name, "Paper Co");
        step(head, doc, userId, number.constData(), accountId, groupId, name, "2026-12-01",
             "2026-12-01");
        for (int n = 0; n < kPurchaseLines; ++n) {
            const sqlite3_int64 description = take(nextMessage, messageEnd, "WNewMessageID");
            step(message, description, "Item");
            step(line, doc, sqlite3_int64(n + 1), stocks[std::size_t(n)], description, 2.0, 2.0,
                 5.0, 0.0, 11.40, 10.0, 1.40);
        }
        step(amounts, kPurchaseLines * 11.40, kPurchaseLines * 1.40, "2026-12-13 10:00:00", doc);
        sqlite3_exec(l.db, "commit", nullptr, nullptr, nullptr);
        // The mark is the document number, for example "P7", so the next selection skips this
        // purchase.
        server.Query("update invoice_db set ShiftSet = '" + number + "' where Nr = " + key);
        server.Query("commit");
    }
}

// Only purchaseFloorRun is timed; the reset and the new books happen while timing is paused.
void BM_SendPurchases_Floor(benchmark::State& state) {
    purchaseData();
    // Starts at 3000, apart from the other benchmarks' books directories.
    static int run = 3000;
    for (auto _ : state) {
        state.PauseTiming();
        purchaseBare().Query("update invoice_db set ShiftSet = ''");
        const QString dir = purchaseBooks(++run);
        QFile::remove(scratch().filePath(u"purchase-floor-main.db"_s));
        state.ResumeTiming();
        purchaseFloorRun(dir);
    }
    state.counters["documents"] = purchases();
}
BENCHMARK(BM_SendPurchases_Floor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

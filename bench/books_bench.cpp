// The set of books: identifiers taken one after another from the counters
// of "Global.DB", each under the file's write lock. Its floor: the same
// statements over the bare SQLite library.

#include "accounting/AccountSearch.h"
#include "accounting/Books.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A set of books of the bench's own, made once.
const QString& booksDirectory() {
    // The directory and everything in it are removed when this static is destroyed at process
    // exit.
    static QTemporaryDir tmp;
    // The lambda runs once, so the books are created only on the first call.
    static const QString dir = [] {
        const QString d = tmp.filePath(u"books"_s);
        zelko::Books::Create(d);
        return d;
    }();
    return dir;
}

void BM_BooksNextId(benchmark::State& state) {
    // A single Books object serves every iteration, so only NextId is timed.
    zelko::Books books(booksDirectory());
    for (auto _ : state) benchmark::DoNotOptimize(books.NextId(u"WNewTransactionID"_s, false));
}
BENCHMARK(BM_BooksNextId)->Unit(benchmark::kMicrosecond)->Iterations(10000);

void BM_BooksNextId_Floor(benchmark::State& state) {
    const QByteArray path = QDir(booksDirectory()).filePath(u"Global.DB"_s).toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        // "begin immediate" takes the file's write lock before the read, so that no other writer
        // can take the same value between the select and the update.
        sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "select \"WNewDocID\" from DB", -1, &read, nullptr);
        sqlite3_step(read);
        const sqlite3_int64 id = sqlite3_column_int64(read, 0);
        sqlite3_finalize(read);
        sqlite3_stmt* write = nullptr;
        sqlite3_prepare_v2(db, "update DB set \"WNewDocID\" = ?", -1, &write, nullptr);
        sqlite3_bind_int64(write, 1, id + 1);
        sqlite3_step(write);
        sqlite3_finalize(write);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(BM_BooksNextId_Floor)->Unit(benchmark::kMicrosecond)->Iterations(10000);

// 20,000 general-ledger accounts more, made once.
const QString& booksWithAccounts() {
    // This adds its rows to the same directory that booksDirectory() returns, so both benchmarks
    // share one set of books.
    static const QString dir = [] {
        const QString d = booksDirectory();
        zelko::Books books(d);
        books.Attach({u"Account.DB"_s});
        books.Begin();
        // The codes run from 100001 to 120000, all of account type 0.
        for (int i = 1; i <= 20000; ++i)
            books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) "
                       "values (?, ?, ?, 0)"_s,
                       {QString::number(100000 + i).right(6), u"Account %1"_s.arg(i), 1000 + i});
        books.Commit();
        return d;
    }();
    return dir;
}

// The pick-list opened on a set of books: bound, the accounts of its kind
// read and ordered, a typed prefix found.
void BM_AccountSearchOpen(benchmark::State& state) {
    // Each iteration constructs, attaches and opens everything again, so the timing covers the
    // whole setup.
    const QString dir = booksWithAccounts();
    int i = 0;
    for (auto _ : state) {
        zelko::Books books(dir);
        books.Attach({u"Account.DB"_s});
        zelko::AccountSearch search;
        search.Open(books, u"SalesAccount"_s, {});
        // The prefix walks over every account code. Iteration 0 looks up 100001 and iteration 1
        // looks up 107920; every value falls within 100001..120000.
        if (!search.Jump(QString::number(100000 + (i++ * 7919) % 20000 + 1).right(6))) state.SkipWithError("not found");
    }
}
BENCHMARK(BM_AccountSearchOpen)->Unit(benchmark::kMillisecond);

void BM_AccountSearchOpen_Floor(benchmark::State& state) {
    // The main database is an empty scratch file that exists only to attach Account.DB; it is
    // removed after the loop.
    const QByteArray main = QDir(QDir::tempPath()).filePath(u"zelko-books-floor.db"_s).toUtf8();
    const QByteArray attach =
        "attach database '" + QDir(booksWithAccounts()).filePath(u"Account.DB"_s).toUtf8() + "' as \"Account\"";
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(main.constData(), &db);
        sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt* read = nullptr;
        // Every account this benchmark inserted has type 0, so the query reads all 20,000 of them.
        sqlite3_prepare_v2(db, "select SAccountCode, SDescription, WAccountID from Account.DB where WAccountTypeID=0",
                           -1, &read, nullptr);
        long long rows = 0;
        while (sqlite3_step(read) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(read, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(read, 1));
            ++rows;
        }
        sqlite3_finalize(read);
        sqlite3_close(db);
        benchmark::DoNotOptimize(rows);
    }
    QFile::remove(QString::fromUtf8(main));
}
BENCHMARK(BM_AccountSearchOpen_Floor)->Unit(benchmark::kMillisecond);

} // namespace

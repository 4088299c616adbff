// The set of books: identifiers taken one after another from the counters
// of "Global.DB", each under the file's write lock. Its floor: the same
// statements over the bare SQLite library.

#include "accounting/Books.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A set of books of the bench's own, made once.
const QString& booksDirectory() {
    static QTemporaryDir tmp;
    static const QString dir = [] {
        const QString d = tmp.filePath(u"books"_s);
        zelko::Books::Create(d);
        return d;
    }();
    return dir;
}

void BM_BooksNextId(benchmark::State& state) {
    zelko::Books books(booksDirectory());
    for (auto _ : state) benchmark::DoNotOptimize(books.NextId(u"WNewTransactionID"_s, false));
}
BENCHMARK(BM_BooksNextId)->Unit(benchmark::kMicrosecond)->Iterations(10000);

void BM_BooksNextId_Floor(benchmark::State& state) {
    const QByteArray path = QDir(booksDirectory()).filePath(u"Global.DB"_s).toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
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

} // namespace

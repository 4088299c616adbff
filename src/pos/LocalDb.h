#pragma once
// A SQLite file of the till's own (the journal of offline sales, the cache
// of items): made for its owner alone, written through a write-ahead log,
// values always bound. Its failures are DatabaseErrors that name the file.

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace zelko {

class LocalDb {
public:
    // Opens the file, making it when it is not there; `what` names it in
    // messages ("The till's journal"). A file of a later layout than
    // `version` is refused; `schema` (statements that may run again) makes
    // the tables. Throws DatabaseError saying why the file cannot be used.
    LocalDb(const QString& path, const QString& what, int version, const char* schema);
    ~LocalDb();
    LocalDb(const LocalDb&) = delete;
    LocalDb& operator=(const LocalDb&) = delete;

    const QString& Path() const { return m_path; }
    sqlite3* Handle() const { return m_db; }
    void Exec(const char* sql);
    [[noreturn]] void Fail(const char* doing) const;

private:
    QString m_path, m_what;
    sqlite3* m_db = nullptr;
};

// One statement on a local file, prepared once and run as often as wanted.
class LocalStatement {
public:
    LocalStatement(LocalDb& db, const char* sql);
    ~LocalStatement();
    LocalStatement(const LocalStatement&) = delete;
    LocalStatement& operator=(const LocalStatement&) = delete;

    LocalStatement& Bind(qint64 value);
    LocalStatement& Bind(const QString& value);
    LocalStatement& BindNull();
    // True while there is a row; false at the end.
    bool Step();
    // Runs it to its end and makes it ready (unbound) for the next run.
    void Run();
    void Reset();
    bool IsNull(int column) const;
    qint64 Long(int column) const;
    QString Text(int column) const;

private:
    LocalDb& m_db;
    sqlite3_stmt* m_stmt = nullptr;
    int m_bound = 0;
};

// A unit of work on a local file: committed explicitly, rolled back
// otherwise. A write takes the file's write lock at once; a read is a
// snapshot.
class LocalWork {
public:
    explicit LocalWork(LocalDb& db, bool write = true);
    ~LocalWork();
    void Commit();

private:
    LocalDb& m_db;
    bool m_done = false;
};

} // namespace zelko

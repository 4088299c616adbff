/*
 * Wraps the SQLite C interface for the till's local files. LocalDb creates the file with
 * owner-only permissions, switches it to a write-ahead log, refuses a file whose user_version is
 * above the expected version, then runs the schema and stamps the version. LocalStatement prepares
 * one statement, fills its parameters in call order, steps through rows and resets. LocalWork
 * opens a transaction that rolls back when destroyed uncommitted. Both hold references to the
 * LocalDb, so it must outlive them, and every failure becomes a DatabaseError built from the
 * handle's last message.
 */
#include "pos/LocalDb.h"

#include "core/DatabaseError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace zelko {

LocalDb::LocalDb(const QString& path, const QString& what, int version, const char* schema)
    : m_path(path), m_what(what) {
    // Made for the owner alone before the engine opens it; its log and
    // shared-memory files take the same permissions.
    const QByteArray file = QFile::encodeName(path);
    // Creating the file here means SQLite never makes it under the umask; fchmod also narrows an
    // existing file to 0600.
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw DatabaseError(m_what + u" "_s + path + u" could not be opened: "_s +
                            QString::fromLocal8Bit(std::strerror(errno)));
    ::fchmod(fd, 0600);
    ::close(fd);
    if (sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // A failed open can leave m_db null when memory ran out; otherwise the handle must still
        // be closed.
        const QString reason = QString::fromUtf8(m_db ? sqlite3_errmsg(m_db) : "out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DatabaseError(m_what + u" "_s + path + u" could not be opened: "_s + reason);
    }
    try {
        sqlite3_busy_timeout(m_db, 5000);
        Exec("pragma journal_mode = wal");
        LocalStatement found(*this, "pragma user_version");
        found.Step();
        // A new file reads 0 and passes; a file stamped 2 against version 1 is refused untouched.
        if (found.Long(0) > version)
            throw DatabaseError(m_what + u" "_s + path +
                                u" was written by a later version of the program; it is left as it is."_s);
        // Ends the pending read before the schema and stamp write.
        found.Reset();
        Exec(schema);
        // Stamped only after the schema succeeded.
        Exec(QByteArray("pragma user_version = " + QByteArray::number(version)).constData());
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

LocalDb::~LocalDb() {
    sqlite3_close(m_db);
}

void LocalDb::Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString reason = QString::fromUtf8(error ? error : sqlite3_errmsg(m_db));
        sqlite3_free(error);
        throw DatabaseError(m_what + u" "_s + m_path + u" could not be used: "_s + reason);
    }
}

void LocalDb::Fail(const char* doing) const {
    throw DatabaseError(m_what + u" "_s + m_path + u" could not be "_s + QString::fromUtf8(doing) + u": "_s +
                        QString::fromUtf8(sqlite3_errmsg(m_db)));
}

LocalStatement::LocalStatement(LocalDb& db, const char* sql) : m_db(db) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK) db.Fail("read");
}

LocalStatement::~LocalStatement() {
    sqlite3_finalize(m_stmt);
}

LocalStatement& LocalStatement::Bind(qint64 value) {
    // Parameters count from 1; the nth Bind since the last Reset fills the nth placeholder.
    sqlite3_bind_int64(m_stmt, ++m_bound, value);
    return *this;
}

LocalStatement& LocalStatement::Bind(const QString& value) {
    // A null QString becomes SQL NULL, while an empty one is stored as empty text.
    if (value.isNull()) return BindNull();
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 dies on return.
    sqlite3_bind_text(m_stmt, ++m_bound, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

LocalStatement& LocalStatement::BindNull() {
    sqlite3_bind_null(m_stmt, ++m_bound);
    return *this;
}

bool LocalStatement::Step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) m_db.Fail("written");
    return false;
}

void LocalStatement::Run() {
    while (Step()) {}
    Reset();
}

void LocalStatement::Reset() {
    sqlite3_reset(m_stmt);
    // Clearing makes any placeholder left unbound on the next run NULL.
    sqlite3_clear_bindings(m_stmt);
    m_bound = 0;
}

bool LocalStatement::IsNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 LocalStatement::Long(int column) const {
    return sqlite3_column_int64(m_stmt, column);
}

QString LocalStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

LocalWork::LocalWork(LocalDb& db, bool write) : m_db(db) {
    // "begin immediate" takes the write lock up front, so a busy file fails here and not midway
    // through the work.
    if (sqlite3_exec(db.Handle(), write ? "begin immediate" : "begin", nullptr, nullptr, nullptr) != SQLITE_OK)
        db.Fail(write ? "written" : "read");
}

LocalWork::~LocalWork() {
    if (!m_done) sqlite3_exec(m_db.Handle(), "rollback", nullptr, nullptr, nullptr);
}

void LocalWork::Commit() {
    if (sqlite3_exec(m_db.Handle(), "commit", nullptr, nullptr, nullptr) != SQLITE_OK) m_db.Fail("written");
    // Set only after a successful commit; a failed commit leaves the destructor to roll back.
    m_done = true;
}

} // namespace zelko

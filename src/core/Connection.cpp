#include "core/Connection.h"

#include "core/SettingsFile.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <mysql.h>
// After mysql.h: the link's TLS session, to read the server's certificate.
#define HAVE_TLS 1
#include <ma_pvio.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Connections by name, for the datasets and statements that know only the
// name. A connection may be made on another thread (the schema's steps).
QHash<QString, DbConnection*>& registry() {
    static QHash<QString, DbConnection*> connections;
    return connections;
}
QMutex& registryLock() {
    static QMutex lock;
    return lock;
}
// A connection idle this long is checked before it is used: the server may
// have dropped it (its idle limit, a restart, a kill) in the meantime.
constexpr qint64 kCheckAfterIdleMs = 1000;
// A server found down is not asked again within this time.
constexpr qint64 kDownWithinActionMs = 1500;
} // namespace

ConnectionTimeouts ReadConnectionTimeouts(const SettingsFile& s) {
    ConnectionTimeouts t;
    auto read = [&s](const QString& key, int def) {
        const int v = s.ReadInteger(u"Connection"_s, key, def);
        return v > 0 ? v : def;
    };
    t.connect = read(u"ConnectTimeout"_s, t.connect);
    t.read = read(u"ReadTimeout"_s, t.read);
    t.write = read(u"WriteTimeout"_s, t.write);
    return t;
}

void ConfigureShopConnection(DbConnection& connection, const SettingsFile& settings) {
    connection.SetTimeouts(ReadConnectionTimeouts(settings));
    connection.SetCaFile(settings.ReadString(u"Login"_s, u"CaFile"_s, QString()).trimmed());
}

DatabaseError ErrorOf(const QSqlError& error) {
    QString text = error.databaseText();
    if (text.isEmpty()) text = error.text().trimmed();
    if (text.isEmpty()) text = u"The database did not say why the statement failed."_s;
    return DatabaseError(text, error.nativeErrorCode().toInt());
}

DatabaseError ErrorOf(st_mysql* mysql) {
    return DatabaseError(QString::fromUtf8(mysql_error(mysql)), int(mysql_errno(mysql)));
}

DbConnection::DbConnection(QString connectionName) : m_name(std::move(connectionName)) {
    QSqlDatabase::addDatabase(u"QMYSQL"_s, m_name);
    const QMutexLocker locked(&registryLock());
    registry().insert(m_name, this);
}

DbConnection::~DbConnection() {
    Close();
    {
        const QMutexLocker locked(&registryLock());
        registry().remove(m_name);
    }
    QSqlDatabase::removeDatabase(m_name);
}

DbConnection& DbConnection::Of(const QString& connectionName) {
    DbConnection* c = nullptr;
    {
        const QMutexLocker locked(&registryLock());
        c = registry().value(connectionName);
    }
    if (!c) throw DatabaseError(u"No database connection named "_s + connectionName);
    return *c;
}

QString DbConnection::ConnectionText(const QString& server, const QString& database,
                                     const QString& user, const QString& password) {
    return u"Driver={mySQL ODBC 3.51 Driver};Server="_s + server +
           u";\"\"Port=3306;Option=4;Database="_s + database + u";Uid="_s + user + u";Pwd="_s +
           password + u";\""_s;
}

bool DbConnection::Open(const QString& server, const QString& database, const QString& user,
                        const QString& password) {
    Close();
    m_server = server;
    m_database = database;
    m_user = user;
    m_password = password;
    m_text = ConnectionText(server, database, user, password);
    m_wanted = connect();
    return m_wanted;
}

namespace {

// Whether the certificate the server showed on this encrypted link names the
// address typed (an IP address among its alternative names, or a host name).
QString peerNameProblem(MYSQL* mysql, const QString& server) {
    MARIADB_PVIO* pvio = mysql ? mysql->net.pvio : nullptr;
    SSL* ssl = pvio && pvio->ctls ? static_cast<SSL*>(pvio->ctls->ssl) : nullptr;
    X509* cert = ssl ? SSL_get0_peer_certificate(ssl) : nullptr;
    if (!cert) return u"the server at "_s + server + u" showed no certificate"_s;
    const QByteArray name = server.toUtf8();
    // An address that is no IP address (-2) is a host name.
    int match = X509_check_ip_asc(cert, name.constData(), 0);
    if (match == -2) match = X509_check_host(cert, name.constData(), std::size_t(name.size()), 0, nullptr);
    return match == 1 ? QString() : u"the server's certificate is not for "_s + server;
}

} // namespace

QString DbConnection::Cipher() const {
    MYSQL* mysql = Handle();
    const char* cipher = mysql ? mysql_get_ssl_cipher(mysql) : nullptr;
    return cipher ? QString::fromUtf8(cipher) : QString();
}

QStringList DbConnection::Servers() const {
    QStringList servers;
    for (const QString& s : m_server.split(u','))
        if (!s.trimmed().isEmpty()) servers.append(s.trimmed());
    return servers;
}

bool DbConnection::connect() {
    // Several addresses are the nodes of one cluster: the first that answers
    // is taken; after a lost connection, the others first and the lost one last.
    QStringList order = Servers();
    if (order.isEmpty()) order.append(QString());
    if (m_lostAddress >= 0 && m_lostAddress < order.size() && order.size() > 1)
        order.append(order.takeAt(m_lostAddress));
    QStringList errors;
    for (const QString& address : order) {
        if (connectTo(address)) {
            m_address = address;
            m_lostAddress = -1;
            return true;
        }
        errors.append(order.size() > 1 ? address + u": "_s + m_error : m_error);
    }
    m_error = errors.join(u"; "_s);
    return false;
}

bool DbConnection::connectTo(const QString& address) {
    QSqlDatabase db = Db();
    if (db.isOpen()) db.close();
    db.setHostName(address);
    db.setPort(kPort);
    db.setDatabaseName(m_database);
    db.setUserName(m_user);
    db.setPassword(m_password);
    QString options = u"MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                      "MYSQL_OPT_WRITE_TIMEOUT=%3"_s.arg(m_timeouts.connect)
                          .arg(m_timeouts.read)
                          .arg(m_timeouts.write);
    if (!m_caFile.isEmpty()) {
        // The options are one text of "name=value;" pairs: a path that
        // cannot stand in it is refused, never cut short.
        if (m_caFile.contains(u';') || m_caFile.contains(u'=')) {
            m_error = u"The CA certificate's path may not hold ';' or '=': "_s + m_caFile;
            return false;
        }
        options += u";SSL_CA="_s + m_caFile;
    } else {
        // Without a CA the link is still encrypted when the server offers
        // it (any TLS option asks the client library for TLS; without a CA
        // it neither verifies nor insists).
        options += u";SSL_CIPHER=DEFAULT"_s;
    }
    db.setConnectOptions(options);
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    if (!m_caFile.isEmpty()) {
        // The client library checked the certificate against the CA; the
        // name in it is checked here, before anything of ours is sent.
        QString problem = Cipher().isEmpty() ? u"the server at "_s + address + u" offers no encryption"_s
                                             : peerNameProblem(Handle(), address);
        if (!problem.isEmpty()) {
            m_error = problem;
            db.close();
            return false;
        }
    }
    // Strict mode: a value too long for its column is refused, never cut.
    QSqlQuery q(db);
    // A lock held by another till is waited for well within the read
    // timeout, so a long wait ends as a lock timeout the close can retry,
    // not as a lost connection.
    const int lockWait = std::max(1, m_timeouts.read / 2);
    if (!q.exec(u"set names utf8mb4"_s) ||
        !q.exec(u"set session sql_mode = 'STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,"
                "NO_ZERO_IN_DATE,NO_ENGINE_SUBSTITUTION'"_s) ||
        !q.exec(u"set session innodb_lock_wait_timeout = "_s + QString::number(lockWait)) ||
        (m_readCommitted && !q.exec(u"set session transaction isolation level read committed"_s)) ||
        // A node of a cluster that has lost the others takes no work.
        (Servers().size() > 1 && !q.exec(u"select 1"_s))) {
        m_error = q.lastError().text();
        db.close();
        return false;
    }
    // A node of a cluster answers a read only once it has applied what the
    // cluster committed before it (another node's commit is applied here a
    // moment later): a branch never reads head office older than it is.
    // A server without the setting (no cluster) goes on without it.
    if (Servers().size() > 1) (void)q.exec(u"set session wsrep_sync_wait = 1"_s);
    m_error.clear();
    m_idle.start();
    m_down.invalidate();
    return true;
}

bool DbConnection::reopen() {
    QSqlDatabase db = Db();
    if (db.isOpen()) db.close();
    return connect();
}

void DbConnection::Close() {
    m_wanted = false;
    QSqlDatabase db = Db();
    if (db.isOpen()) db.close();
}

bool DbConnection::Connected() const {
    return Db().isOpen();
}

st_mysql* DbConnection::Handle() const {
    const QSqlDatabase db = Db();
    if (!db.isOpen() || !db.driver()) return nullptr;
    const QVariant h = db.driver()->handle();
    // The QMYSQL driver hands out its MYSQL* ("MYSQL*" or "st_mysql*").
    const QByteArray type = h.isValid() ? QByteArray(h.typeName()) : QByteArray();
    if (type != "MYSQL*" && type != "st_mysql*") return nullptr;
    return *static_cast<MYSQL* const*>(h.constData());
}

DatabaseError DbConnection::unreachable(const QString& reason, int code) const {
    return DatabaseError(u"The database server at "_s + m_server + u" cannot be reached: "_s +
                             reason,
                         code ? code : 2003);
}

DatabaseError DbConnection::lostInTransaction(const QString& reason, int code) const {
    return DatabaseError(u"The connection to the database server at "_s + m_server +
                             u" was lost; nothing of this was stored. Please try again: "_s +
                             reason,
                         code);
}

void DbConnection::beforeStatement() {
    if (m_depth > 0) {
        // The work of a transaction whose connection was lost is gone: no
        // later statement of it may run on a fresh connection on its own.
        if (m_broken) throw lostInTransaction(u"the work was undone"_s, 2013);
        return;
    }
    if (!m_wanted) {
        if (!Db().isOpen()) throw DatabaseError(u"There is no connection to the database server."_s);
        return;
    }
    if (!Db().isOpen()) {
        // One action meets a server that is down once: its further
        // statements do not wait for the connect timeout each.
        if (m_down.isValid() && m_down.elapsed() < kDownWithinActionMs)
            throw unreachable(m_error, 2003);
        if (!reopen()) {
            m_down.start();
            throw unreachable(m_error, 2003);
        }
        return;
    }
    if (m_idle.isValid() && m_idle.elapsed() < kCheckAfterIdleMs) return;
    MYSQL* mysql = Handle();
    if (mysql && mysql_ping(mysql) != 0) {
        const QString reason = QString::fromUtf8(mysql_error(mysql));
        m_lostAddress = int(Servers().indexOf(m_address));
        if (!reopen()) {
            MarkDown();
            throw unreachable(m_error.isEmpty() ? reason : m_error, 2003);
        }
    }
    m_idle.restart();
}

void DbConnection::afterLost(const DatabaseError& error, bool repeatable, qint64 tookMs) {
    m_lostAddress = int(Servers().indexOf(m_address));
    if (m_depth > 0) {
        m_broken = true;
        reopen(); // for the next action; this work is lost either way
        throw lostInTransaction(error.message(), error.code());
    }
    if (!reopen()) {
        MarkDown();
        throw unreachable(m_error.isEmpty() ? error.message() : m_error, error.code());
    }
    // A statement that ran into the read timeout met a server that is slow,
    // not gone: running it again would only double the wait (and the work).
    if (tookMs >= qint64(m_timeouts.read) * 1000 - 250)
        throw DatabaseError(u"The database server at "_s + m_server + u" did not answer within "_s +
                                QString::number(m_timeouts.read) +
                                u" seconds; what was asked may or may not have been done. Please "
                                "look at it again."_s,
                            error.code());
    // "Gone away" is found before the statement is sent: nothing reached the
    // server. Otherwise a change may have been made before the line dropped.
    if (!repeatable && error.code() != 2006)
        throw DatabaseError(u"The connection to the database server at "_s + m_server +
                                u" was lost while a change was sent; it may not have been "
                                "stored. Please look at it again: "_s +
                                error.message(),
                            error.code());
}

void DbConnection::MarkDown() {
    QSqlDatabase db = Db();
    if (db.isOpen()) db.close();
    m_down.start(); // still wanted: tried again on the next action
}

void DbConnection::OnRollback(std::function<void()> restore) {
    if (m_depth > 0) m_undo.push_back(std::move(restore));
}

void DbConnection::begin() {
    if (m_depth == 0) {
        Run([this] {
            QSqlDatabase db = Db();
            if (!db.transaction()) throw ErrorOf(db.lastError());
        });
        m_undo.clear();
        m_rollbackOnly = false;
        m_broken = false;
    }
    ++m_depth;
}

void DbConnection::runUndo() {
    std::vector<std::function<void()>> undo;
    undo.swap(m_undo);
    // Putting rows back is done in memory and never stops halfway: a detail
    // that cannot re-read its lines now shows none (the failure that ended
    // the work is reported by its own exception), and this may run while
    // that exception unwinds.
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
        try {
            (*it)();
        } catch (const DatabaseError&) {
        }
    }
}

void DbConnection::commit() {
    if (m_depth > 1) {
        --m_depth;
        return;
    }
    if (m_broken || m_rollbackOnly) {
        const bool broken = m_broken;
        rollback();
        throw broken ? lostInTransaction(u"the work was undone"_s, 2013)
                     : DatabaseError(u"The work was not finished and has been undone."_s);
    }
    QSqlDatabase db = Db();
    if (!db.commit()) {
        const DatabaseError e = ErrorOf(db.lastError());
        if (e.ConnectionLost()) {
            // The server may or may not have stored the work before the line
            // dropped: what is in memory is taken back, and the user is told
            // to look again.
            m_depth = 0;
            m_broken = false;
            reopen();
            runUndo();
            throw DatabaseError(u"The connection to the database server at "_s + m_server +
                                    u" was lost while the work was stored; it may not have been "
                                    "stored. Please look at it again: "_s +
                                    e.message(),
                                e.code());
        }
        rollback();
        throw e;
    }
    m_depth = 0;
    m_undo.clear();
    m_idle.restart();
}

void DbConnection::rollback() {
    if (m_depth > 1) {
        --m_depth;
        m_rollbackOnly = true;
        return;
    }
    if (m_depth == 0) return;
    if (!m_broken) Db().rollback();
    m_depth = 0;
    m_broken = false;
    m_rollbackOnly = false;
    runUndo();
}

} // namespace zelko

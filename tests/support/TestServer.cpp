/*
 * Runs the tests' own SQL on the test server through named Qt SQL connections, one per host and
 * database, kept between calls and reopened when the server dropped them. Databases are made by
 * loading the schema file and then every upgrade file in name order. Every failed statement throws
 * std::runtime_error carrying the statement or the reason with the server's text.
 */
#include "support/TestServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace zelko::test {

ServerInfo TestServer() {
    auto env = [](const char* name, const char* def) {
        const QByteArray v = qgetenv(name);
        // An empty variable counts as unset and gives the default.
        return v.isEmpty() ? QString::fromLatin1(def) : QString::fromLocal8Bit(v);
    };
    return {env("ZELKO_TEST_DB_HOST", "127.0.0.11"), env("ZELKO_TEST_DB_USER", "zelko"),
            env("ZELKO_TEST_DB_PASSWORD", "zelko")};
}

namespace {
QSqlDatabase adminConnection(const QString& database, const QString& host = TestServer().host) {
    const QString name = u"test-admin-"_s + host + u'-' + database;
    // database(name, false) returns the kept connection without opening it; the probe below
    // decides whether it is reused.
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(u"QMYSQL"_s, name);
    // A server restarted under the test (a private one) drops the old link.
    if (db.isOpen() && !QSqlQuery(db).exec(u"do 1"_s)) db.close();
    if (!db.isOpen()) {
        const ServerInfo s = TestServer();
        db.setHostName(host);
        db.setPort(3306);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setDatabaseName(database);
        // Encrypted when the server offers it (a head office that refuses
        // plain connections), unverified: the tests' own look at the data.
        db.setConnectOptions(u"SSL_CIPHER=DEFAULT"_s);
        if (!db.open())
            throw std::runtime_error("test server " + host.toStdString() +
                                     " not reachable: " + db.lastError().text().toStdString());
        // At a cluster's node the test reads what the other nodes committed
        // before (a plain server has no cluster to wait for).
        (void)QSqlQuery(db).exec(u"set session wsrep_sync_wait = 1"_s);
    }
    return db;
}

void exec(QSqlDatabase db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
}
} // namespace

void ExecSqlFile(const QString& connectionName, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QString statement;
    // Statements are cut line by line: a line whose trimmed text starts with "--" is dropped, and
    // one whose trimmed text ends with ';' closes the statement, so "create table t (", "a int",
    // ");" reach the server as one three-line statement.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // The named connection must already be open; it is fetched without opening.
    QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    for (const QString& line : lines) {
        if (line.trimmed().startsWith(u"--"_s)) continue;
        statement += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            exec(db, statement);
            statement.clear();
        }
    }
    // Text after the last ';' still runs as a final statement.
    if (!statement.trimmed().isEmpty()) exec(db, statement);
}

void CreateFreshDatabase(const QString& name) {
    CreateFreshDatabaseOn(TestServer().host, name);
}

void CreateFreshDatabaseOn(const QString& host, const QString& name) {
    // First a connection without a database to drop and recreate it, then one on the new database
    // to load into.
    QSqlDatabase admin = adminConnection(QString(), host);
    exec(admin, u"drop database if exists "_s + name);
    exec(admin, u"create database "_s + name + u" character set utf8mb4"_s);
    QSqlDatabase db = adminConnection(name, host);
    ExecSqlFile(db.connectionName(), QStringLiteral(ZELKO_SCHEMA_FILE));
    // Then every upgrade step, as the program applies them to an older database.
    const QDir upgrades = QFileInfo(QStringLiteral(ZELKO_SCHEMA_FILE)).dir().filePath(u"upgrades"_s);
    // QDir::Name sorts the upgrade files by name, which sets the order they run in.
    for (const QString& name : upgrades.entryList({u"*.sql"_s}, QDir::Files, QDir::Name))
        ExecSqlFile(db.connectionName(), upgrades.filePath(name));
}

void DropDatabase(const QString& name) {
    exec(adminConnection(QString()), u"drop database if exists "_s + name);
}

void ExecOn(const QString& database, const QString& sql) {
    exec(adminConnection(database), sql);
}

void ExecOnHost(const QString& host, const QString& database, const QString& sql) {
    exec(adminConnection(database, host), sql);
}

QStringList RowsOnHost(const QString& host, const QString& database, const QString& sql) {
    QSqlQuery q(adminConnection(database, host));
    if (!q.exec(sql))
        throw std::runtime_error(sql.toStdString() + ": " + q.lastError().text().toStdString());
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields.append(q.isNull(i) ? QString() : q.value(i).toString());
        rows.append(fields.join(u'|'));
    }
    return rows;
}

} // namespace zelko::test

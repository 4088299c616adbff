#pragma once
// The MariaDB server that tests and benchmarks use (scripts/test.sh starts
// it): fresh databases from schema/zelko.sql and statements run beside the
// program's own connection.

#include <QString>
#include <QStringList>

namespace zelko::test {

struct ServerInfo {
    QString host, user, password;
};
// From ZELKO_TEST_DB_HOST / _USER / _PASSWORD (127.0.0.11, zelko, zelko).
ServerInfo TestServer();

// Drops and creates the database and loads the schema; throws on failure.
void CreateFreshDatabase(const QString& name);
// The same on another server (a head office of the test's own).
void CreateFreshDatabaseOn(const QString& host, const QString& name);
void DropDatabase(const QString& name);
// Runs one statement on a database through a connection of its own; throws.
void ExecOn(const QString& database, const QString& sql);
void ExecOnHost(const QString& host, const QString& database, const QString& sql);
// A query's rows on a server, each as its fields joined by "|".
QStringList RowsOnHost(const QString& host, const QString& database, const QString& sql);
// Executes each statement of an SQL file (separated by ";" at line ends).
void ExecSqlFile(const QString& connectionName, const QString& path);

} // namespace zelko::test

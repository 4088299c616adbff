#pragma once
// The version of a database's tables and the steps that bring an older one
// up to date. Version 1 is schema/zelko.sql; each later version is a file
// schema/upgrades/<version>-<what>.sql, built into the program, whose
// statements may all run again (a step cut short is applied anew).

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zelko {

class DbConnection;

// The highest version a step of this program brings a database to.
int LatestSchemaVersion();
// The version the database's tables are at (1 when no step was applied).
int SchemaVersion(DbConnection& connection);
// A step an older database has not had: its version and what it does (the
// "-- Step:" line of its file).
struct SchemaStep {
    int version = 0;
    QString title;
};
// The steps the database has not had, in order; none when it is up to date.
std::vector<SchemaStep> PendingSchemaSteps(DbConnection& connection);
// Applies `steps` in order on a connection of their own, opened with
// `connection`'s login and hour-long timeouts. Only the login of
// `connection` is read, so this may run off the window's thread.
// `begins(i)` is told before steps[i] begins. Throws DatabaseError naming
// the step that failed.
void ApplySchemaSteps(const DbConnection& connection, const std::vector<SchemaStep>& steps,
                      const std::function<void(std::size_t)>& begins = {});
// Both at once, where it is called; returns how many steps were applied.
int UpgradeSchema(DbConnection& connection);
// The statements of an SQL file: each ends with ";" at the end of a line;
// lines that begin with "--" are comments.
QStringList SqlStatements(const QString& text);

} // namespace zelko

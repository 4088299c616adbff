#pragma once
// The version of a database's tables and the steps that bring an older one
// up to date. Version 1 is schema/zelko.sql; each later version is a file
// schema/upgrades/<version>-<what>.sql, built into the program, whose
// statements may all run again (a step cut short is applied anew).

#include <QString>
#include <QStringList>
#include <functional>

namespace zelko {

class DbConnection;

// The highest version a step of this program brings a database to.
int LatestSchemaVersion();
// The version the database's tables are at (1 when no step was applied).
int SchemaVersion(DbConnection& connection);
// Applies the steps the database has not had, in order, on a connection of
// their own with the same login and hour-long timeouts; returns how many.
// Throws DatabaseError naming the step that failed. `step(version, latest)`
// is told before each step begins.
int UpgradeSchema(DbConnection& connection,
                  const std::function<void(int version, int latest)>& step = {});
// The statements of an SQL file: each ends with ";" at the end of a line;
// lines that begin with "--" are comments.
QStringList SqlStatements(const QString& text);

} // namespace zelko

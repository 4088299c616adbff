#include "core/Schema.h"

#include "core/Connection.h"
#include "core/DatabaseError.h"
#include "core/Passwords.h"
#include "core/Statement.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <map>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The built-in steps by version: ":/schema/upgrades/0002-….sql".
std::map<int, QString> upgradeFiles() {
    std::map<int, QString> files;
    const QDir dir(u":/schema/upgrades"_s);
    for (const QString& name : dir.entryList({u"*.sql"_s}, QDir::Files, QDir::Name)) {
        bool ok = false;
        const int version = name.section(u'-', 0, 0).toInt(&ok);
        if (ok && version > 1) files[version] = dir.filePath(name);
    }
    return files;
}
} // namespace

QStringList SqlStatements(const QString& text) {
    QStringList statements;
    QString statement;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().startsWith(u"--"_s)) continue;
        statement += line + u'\n';
        if (line.trimmed().endsWith(u';')) {
            statement = statement.trimmed();
            statement.chop(1);
            statements.append(statement);
            statement.clear();
        }
    }
    if (!statement.trimmed().isEmpty()) statements.append(statement.trimmed());
    return statements;
}

int LatestSchemaVersion() {
    const auto files = upgradeFiles();
    return files.empty() ? 1 : files.rbegin()->first;
}

int SchemaVersion(DbConnection& connection) {
    const bool recorded =
        Statement(connection, u"select count(*) from information_schema.TABLES where "
                              "TABLE_SCHEMA = database() and TABLE_NAME = 'schema_version'"_s)
            .Value<int>(0) > 0;
    if (!recorded) return 1;
    return Statement(connection, u"select max(Version) from schema_version"_s).Value<int>(1);
}

int UpgradeSchema(DbConnection& connection,
                  const std::function<void(int version, int latest)>& step) {
    const int current = SchemaVersion(connection);
    if (current >= LatestSchemaVersion()) return 0;
    // An index over a million items takes minutes: the steps run on a
    // connection of their own that waits for them, not on the program's,
    // whose read timeout is for a till's quick answers.
    DbConnection steps(connection.Db().connectionName() + u"-upgrade"_s);
    steps.SetTimeouts({5, 3600, 3600});
    if (!steps.Open(connection.Server(), connection.Database(), connection.User(), connection.Password()))
        throw DatabaseError(u"The database could not be brought up to date: "_s + steps.LastError());
    int applied = 0;
    for (const auto& [version, path] : upgradeFiles()) {
        if (version <= current) continue;
        if (step) step(version, LatestSchemaVersion());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw DatabaseError(u"Cannot read "_s + path);
        try {
            // Table changes commit on their own in MariaDB: a step is not a
            // transaction, which is why its statements may run again.
            for (const QString& sql : SqlStatements(QString::fromUtf8(file.readAll())))
                Statement(steps, sql).Execute(true);
        } catch (const DatabaseError& e) {
            throw DatabaseError(u"The database could not be brought up to version "_s +
                                    QString::number(version) + u": "_s + e.message(),
                                e.code());
        }
        ++applied;
    }
    // From version 7 passwords are stored as hashes: those of a database
    // that had none are hashed now (a password left in the old form is
    // still accepted and hashed at its user's next login).
    if (current < 7 && LatestSchemaVersion() >= 7) HashStoredPasswords(steps);
    return applied;
}

} // namespace zelko

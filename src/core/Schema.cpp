#include "core/Schema.h"

#include "core/BranchViews.h"
#include "core/Connection.h"
#include "core/DatabaseError.h"
#include "core/Passwords.h"
#include "core/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

std::vector<SchemaStep> PendingSchemaSteps(DbConnection& connection) {
    const int current = SchemaVersion(connection);
    std::vector<SchemaStep> steps;
    for (const auto& [version, path] : upgradeFiles()) {
        if (version <= current) continue;
        SchemaStep step{version, QFileInfo(path).completeBaseName().section(u'-', 1).replace(u'-', u' ')};
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            if (const QString first = QString::fromUtf8(file.readLine()).trimmed(); first.startsWith(u"-- Step: "_s))
                step.title = first.mid(9);
        steps.push_back(step);
    }
    return steps;
}

void ApplySchemaSteps(const DbConnection& connection, const std::vector<SchemaStep>& steps,
                      const std::function<void(std::size_t)>& begins) {
    if (steps.empty()) return;
    // An index over a million items takes minutes: the steps run on a
    // connection of their own that waits for them, not on the program's,
    // whose read timeout is for a till's quick answers.
    DbConnection own(connection.Name() + u"-upgrade"_s);
    own.SetTimeouts({5, 3600, 3600});
    own.SetCaFile(connection.CaFile());
    if (!own.Open(connection.Server(), connection.Database(), connection.User(), connection.Password()))
        throw DatabaseError(u"The database could not be brought up to date: "_s + own.LastError());
    const auto files = upgradeFiles();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int version = steps[i].version;
        if (begins) begins(i);
        const auto path = files.find(version);
        QFile file(path != files.end() ? path->second : QString());
        if (!file.open(QIODevice::ReadOnly))
            throw DatabaseError(u"The program holds no step "_s + QString::number(version) + u'.');
        try {
            // Table changes commit on their own in MariaDB: a step is not a
            // transaction, which is why its statements may run again.
            for (const QString& sql : SqlStatements(QString::fromUtf8(file.readAll())))
                Statement(own, sql).Execute(true);
            // From version 7 passwords are stored as hashes: those of a
            // database that had none are hashed with it (a password left in
            // the old form is still accepted and hashed at its user's next
            // login).
            if (version == 7) HashStoredPasswords(own);
        } catch (const DatabaseError& e) {
            throw DatabaseError(u"The database could not be brought up to version "_s +
                                    QString::number(version) + u": "_s + e.message(),
                                e.code());
        }
    }
    // At head office, the branches' views over the tables as they are now.
    try {
        RefreshBranchViews(own);
    } catch (const DatabaseError& e) {
        throw DatabaseError(u"The branches' views at head office could not be made again: "_s + e.message(),
                            e.code());
    }
}

int UpgradeSchema(DbConnection& connection) {
    const std::vector<SchemaStep> steps = PendingSchemaSteps(connection);
    ApplySchemaSteps(connection, steps);
    return int(steps.size());
}

} // namespace zelko

#include "app/Maintenance.h"

#include "app/MainLogic.h"
#include "core/DataForm2.h"
#include "core/Program.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
const QString kBackupQuestion =
    u"Are you sure you want to do a backup? (REMEMBER THIS BACKUP MUST BE DONE ON THE SERVER)"_s;
const QString kRestoreQuestion =
    u"Are you sure you want to do a restore? (REMEMBER THIS RESTORE MUST BE DONE ON THE SERVER)"_s;

// The dialogs for dump files: "sql|*.sql", default extension "sql", asking
// before a file is overwritten.
FileDialogOptions sqlFiles(const QString& title) {
    FileDialogOptions o;
    o.title = title;
    o.filter = u"sql|*.sql"_s;
    o.defaultSuffix = u"sql"_s;
    o.confirmOverwrite = true;
    return o;
}
// A busy cursor and a status text while an outside program runs.
struct Busy {
    Busy(MainWindows& windows, const QString& text) : w(windows) { w.ShowBusy(text); }
    ~Busy() { w.ShowBusy(QString()); }
    MainWindows& w;
};
} // namespace

Maintenance::Maintenance(TDataForm2& data, Prompts& prompts, MainWindows& windows)
    : m_data(data), m_prompts(prompts), m_windows(windows) {}

// The program to run: the one set or found on PATH, else the one the user
// picks; empty when the user cancels.
QString Maintenance::program(QString* chosen, const QStringList& names, const QString& dialogTitle) {
    if (chosen->isEmpty()) *chosen = FindProgram(names);
    if (chosen->isEmpty()) {
        FileDialogOptions o;
        o.title = dialogTitle;
        o.filter = u"All Files|*"_s;
        *chosen = m_prompts.OpenFileName(o);
    }
    return *chosen;
}

ProgramResult Maintenance::run(const QString& program, const QStringList& arguments) {
    const LoginOptions login(m_data.Connection);
    if (login.Argument().isEmpty()) return {false, u"Cannot hand over the login: "_s + login.Error()};
    return RunProgram(program, QStringList{login.Argument()} + arguments);
}

ProgramResult Maintenance::run(const QString& program, const QStringList& arguments,
                               const QByteArray& head, QIODevice& input) {
    const LoginOptions login(m_data.Connection);
    if (login.Argument().isEmpty()) return {false, u"Cannot hand over the login: "_s + login.Error()};
    return RunProgram(program, QStringList{login.Argument()} + arguments, head, input);
}

bool IsCompleteDump(QIODevice& dump) {
    // The dump program's last line: "-- Dump completed on <date>".
    const qint64 size = dump.size();
    if (!dump.seek(std::max<qint64>(0, size - 4096))) return false;
    const QList<QByteArray> lines = dump.readAll().trimmed().split('\n');
    return !lines.isEmpty() && lines.last().trimmed().startsWith("-- Dump completed");
}

QString TableAtDumpLine(const QString& file, const QString& clientError) {
    static const QRegularExpression atLine(uR"(at line (\d+))"_s);
    static const QRegularExpression tableLine(
        uR"(^-- (?:Table structure|Dumping data) for table `([^`]+)`)"_s);
    const QRegularExpressionMatch m = atLine.match(clientError);
    if (!m.hasMatch()) return {};
    const qint64 failed = m.captured(1).toLongLong();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString table;
    for (qint64 line = 1; line <= failed && !f.atEnd(); ++line) {
        const QByteArray text = f.readLine();
        if (text.startsWith("-- ")) {
            const QRegularExpressionMatch t = tableLine.match(QString::fromUtf8(text));
            if (t.hasMatch()) table = t.captured(1);
        }
    }
    return table;
}

void Maintenance::Backup() {
    if (!m_prompts.YesNo(kBackupQuestion)) return;
    if (Refused(m_prompts, Command::Backup, m_data.Rights())) return;
    const QString dump = program(&dumpProgram, {u"mariadb-dump"_s, u"mysqldump"_s},
                                 u"Select File \"Mysqldump.exe\" in Mysql bin directory"_s);
    if (dump.isEmpty()) return;
    const QString file = m_prompts.SaveFileName(sqlFiles(u"Select Backup destination and File Name"_s));
    if (file.isEmpty()) return;
    // The backup holds the users' passwords: its file is readable by its
    // owner only, from before the first byte is written.
    {
        QFile target(file);
        if (target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            target.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Success means the dump program finished without an error.
    const Busy busy(m_windows, u"Backup running…"_s);
    const ProgramResult r =
        run(dump, {u"--opt"_s, m_data.Connection.Database(), u"--result-file="_s + file});
    if (r.ok)
        m_prompts.Message(u"Backup Finished!"_s);
    else
        m_prompts.Message(u"Backup Failed, Only run on Mysql server!\n"_s + r.error);
}

void Maintenance::Restore() {
    if (!m_prompts.YesNo(kRestoreQuestion)) return;
    if (Refused(m_prompts, Command::Restore, m_data.Rights())) return;
    const QString client = program(&clientProgram, {u"mariadb"_s, u"mysql"_s},
                                   u"Select File \"Mysql.exe\" in Mysql bin directory"_s);
    if (client.isEmpty()) return;
    const QString file = m_prompts.OpenFileName(sqlFiles(u"Select Restore File"_s));
    if (file.isEmpty()) return;

    QFile dumpFile(file);
    if (!dumpFile.open(QIODevice::ReadOnly)) {
        m_prompts.Message(u"Cannot read "_s + file + u": "_s + dumpFile.errorString());
        return;
    }
    // Only a whole backup replaces the database: a cut one would drop
    // tables it no longer holds the rows of.
    if (!IsCompleteDump(dumpFile)) {
        m_prompts.Message(
            u"The file "_s + file +
            u" is not a complete backup (it does not end with the line \"-- Dump completed\"). "
            "Nothing was restored."_s);
        return;
    }
    // A dump that does not select its database (its third line is no "USE")
    // is made to create and select the configured one. The two lines go to
    // the client ahead of the rest of the file: the file itself is only read.
    dumpFile.seek(0);
    QByteArray head = dumpFile.readLine();
    const QByteArray second = dumpFile.readLine(), third = dumpFile.readLine();
    if (!third.startsWith("USE")) {
        const QByteArray db =
            (u'`' + QString(m_data.Connection.Database()).replace(u'`', u"``"_s) + u'`').toUtf8();
        head += "CREATE DATABASE /*!32312 IF NOT EXISTS*/ " + db + ";\nUSE " + db + ";\n";
    } else {
        head += second + third;
    }
    ProgramResult r;
    {
        const Busy busy(m_windows, u"Restore running…"_s);
        r = run(client, {}, head, dumpFile);
    }
    if (!r.ok) {
        // The client stops at the first statement it cannot run: the tables
        // before it are restored, the one it names may be half restored.
        const QString table = TableAtDumpLine(file, r.error);
        if (table.isEmpty())
            m_prompts.Message(u"Restore Failed: "_s + r.error);
        else
            m_prompts.Message(
                u"Restore Failed at table "_s + table +
                u": the database is now partly restored. Restore a complete backup before "
                "working on.\n"_s +
                r.error);
        return;
    }
    m_prompts.Message(u"Restore Finished program will exit!"_s);
    m_windows.EndProgram();
}

void Maintenance::RebuildTables() {
    if (!m_prompts.YesNo(u"Are you sure you want to Rebuild the tables!"_s)) return;
    QStringList report;
    for (const char16_t* table : {u"invoiceitem_db", u"invoice_db", u"cashup_db", u"notes_db", u"stock_db",
                                  u"stocktrnsfer_db", u"stocktrnsferitem_db", u"trans_db", u"user_db",
                                  u"global_db"}) {
        const QString name = QString::fromUtf16(table);
        // REPAIR for the tables that have it; InnoDB tables answer that they
        // do not and are rebuilt with OPTIMIZE instead. The last answer counts.
        std::vector<Row> rows = Statement(m_data.Connection, u"REPAIR TABLE "_s + name).Rows();
        QString text = rows.empty() ? QString() : rows.back().Text(3);
        if (text.contains(u"support repair"_s, Qt::CaseInsensitive)) {
            rows = Statement(m_data.Connection, u"OPTIMIZE TABLE "_s + name).Rows();
            text = (rows.empty() ? QString() : rows.back().Text(3)) + u" (rebuilt)"_s;
        }
        report.append(name + u": "_s + text);
    }
    m_prompts.Message(u"Finished!\n\n"_s + report.join(u'\n'));
}

void Maintenance::ClearProgram() {
    if (!m_prompts.YesNo(u"Are you sure you want to CLEAR PROGRAM, EVERYTHING WILL BE GONE!"_s)) return;
    // All eight tables together or none; users, branches and the number
    // counters stay, so the next sale continues the numbering.
    Transaction work(m_data.Connection);
    for (const char16_t* table : {u"invoiceitem_db", u"invoice_db", u"cashup_db", u"notes_db", u"stock_db",
                                  u"stocktrnsfer_db", u"stocktrnsferitem_db", u"trans_db"})
        Statement(m_data.Connection, u"Delete FROM "_s + QString::fromUtf16(table)).Execute(true);
    work.Commit();
}

} // namespace zelko

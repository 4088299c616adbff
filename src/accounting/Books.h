#pragma once
// The accounting package's set of books: a directory of table files, one
// SQLite database per table with the file name the package uses
// ("DocHead.DB"). Each file holds one table named "DB", and a run attaches
// the files it needs under their base names, so local SQL names a table by
// its file name and means what it says: "select SDocNo from DocHead.DB".
//
// A Books object is one run's binding of the directory: made at the start
// of the run, released at its end (also after an error).

#include "core/Statement.h" // Row

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

struct sqlite3_stmt;

namespace zelko {

class SettingsFile;

struct BooksField {
    const char* name;
    const char* type; // int, smallint, float, bool, date, stamp, text
    int width;        // text: most characters
};
struct BooksTable {
    const char* file;
    std::vector<BooksField> fields; // in their declared order
};
// Every table file of a set of books.
const std::vector<BooksTable>& BooksTables();
// "DocHead.DB" -> "DocHead": the name a file is attached under.
QString BooksSchema(const QString& file);

class Books {
public:
    // The directory of LMSetup/LMPath, or the message a run shows instead:
    // "No Ledgermate path!" or "Ledgermate path not valid!".
    static QString PathProblem(const SettingsFile& settings);
    static QString Path(const SettingsFile& settings);

    // Binds the directory; throws DatabaseError when it cannot be read.
    explicit Books(const QString& directory);
    ~Books();
    Books(const Books&) = delete;
    Books& operator=(const Books&) = delete;

    const QString& Directory() const { return m_directory; }
    // Attaches these table files (at most ten per binding); a missing one is
    // named in the error and nothing is attached. A run that takes
    // identifiers does not attach "Global.DB": NextId reads and advances it
    // on a connection of its own, which the run's open work would lock out.
    // Files the run only reads are attached read-only: its units of work
    // then take no write lock on them, so the package may write them meanwhile.
    void Attach(const QStringList& files, bool readOnly = false);

    // Local SQL with bound values.
    std::vector<Row> Rows(const QString& sql, const QVariantList& values = {});
    // A read of many rows without a value per cell: `row` is called on each
    // row with the engine's statement, to read its columns (ColumnValue,
    // ColumnText, sqlite3_column_*). Throws as Rows does; what `row` was
    // given before a failure is the caller's to drop.
    void Each(const QString& sql, const QVariantList& values, const std::function<void(sqlite3_stmt*)>& row);
    static QVariant ColumnValue(sqlite3_stmt* st, int column);
    static QString ColumnText(sqlite3_stmt* st, int column);
    // A read of one table file whether or not it is attached (a small table
    // a run reads once, so that it need not take one of the ten places):
    // the SQL names it as attached ("select … from BatTypes.DB").
    std::vector<Row> Read(const QString& file, const QString& sql, const QVariantList& values = {});
    QVariant Value(const QString& sql, const QVariantList& values = {}, const QVariant& fallback = {});
    int Exec(const QString& sql, const QVariantList& values = {});
    // The first of these table files another program holds so that it
    // cannot be read now (asked without waiting); empty when all can be.
    QString InUse(const QStringList& files) const;
    // A unit of work over several attached files, committed atomically.
    // Units nest: one begun inside another is a savepoint of it, so its
    // Rollback undoes only its own part and its Commit stores nothing until
    // the outer unit commits.
    void Begin();
    void Commit();
    void Rollback();

    // The next identifier of a "Global.DB" counter (WNewDocID …), read and
    // advanced under the file's write lock: up to five attempts, 100 ms
    // apart when waitBetween. The identifier is consumed whatever becomes
    // of the record. Throws DatabaseError after the fifth failed attempt,
    // the counter unchanged.
    qlonglong NextId(const QString& counter, bool waitBetween);
    // An identifier for the many records of a run (messages, documents,
    // transaction lines): taken from a block this binding reserved from the
    // counter in one step, blocks growing from 4 to 1024. Identifiers of a
    // block left unused when the binding is released stay unused, as the
    // package's own counters allow.
    qlonglong TakeId(const QString& counter);
    // Holds "BatCon.DB" for this run alone (attached, writable through this
    // binding); throws DatabaseError when another program holds it.
    void HoldBatches();
    // The period of a date: the first of "Periods.DB" (in its order) whose
    // days contain it; 0 when none does. The periods are read once per
    // binding, attached or not.
    int PeriodOf(const QDate& date);

    // Makes every table file of a set of books in the directory (existing
    // files are kept).
    static void Create(const QString& directory);

private:
    QString filePath(const QString& file) const;
    QString m_directory;
    QString m_connection;
    QString m_mainFile;
    qlonglong reserveIds(const QString& counter, int count, bool waitBetween);
    QSqlQuery& statement(const QString& sql, const QVariantList& values);
    // A read straight through the engine's library; false when the values
    // are of a kind it leaves to Qt's driver (dates and times).
    bool rowsRaw(const QString& sql, const QVariantList& values, const std::function<void(sqlite3_stmt*)>& each);
    void finalizeReads();
    // Throws once the engine has given up the work of the open units.
    void refuseIfBroken() const;

    QStringList m_attached;
    QHash<QString, QSqlQuery> m_statements;
    QHash<QString, sqlite3_stmt*> m_reads; // prepared once, reset after each read
    int m_depth = 0; // units of work open
    // The engine gave up a transaction under an inner unit: the outer units
    // are gone too, and their Begin/Commit say so instead of going on.
    bool m_broken = false;
    struct IdBlock {
        qlonglong next = 0, end = 0;
        int size = 0;
    };
    QHash<QString, IdBlock> m_ids;
    struct Period {
        QString start, end;
        int id;
    };
    std::vector<Period> m_periods;
    bool m_periodsRead = false;
};

} // namespace zelko

/*
 * Binds a directory of table files, each an SQLite file holding one table named DB, to one
 * connection of its own and runs the package's reads and writes on them. The constructor opens a
 * private connection over an empty main file in the temp directory, and Attach binds table files
 * to it as schemas named after each file's stem. Reads go through rowsRaw, using the sqlite3
 * handle directly with statements cached in m_reads, or fall back to Qt queries cached in
 * m_statements. Rows, Each, Value and Exec are built on these two paths. Begin, Commit and
 * Rollback nest units through m_depth and savepoints, and m_broken makes every later statement
 * fail after an inner rollback that the engine could not honour. Counters, Read and InUse use
 * short-lived connections of their own, so the run's transaction is never touched by them.
 */
#include "accounting/Books.h"

#include "core/DatabaseError.h"
#include "core/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QUrl>
#include <QUuid>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// The tables as the package declares them: "Name type" with text(n) (20
// when no width is given), int, smallint, float, bool, date, stamp.
const std::pair<const char*, const char*> kTables[] = {
    {"Stock.DB",
     "WStockID int; SStockCode text(15); SBarCodeNumber text(25); SDescription text(35); WReportingGroup1ID int; "
     "WReportingGroup2ID int; WCostAccountID int; WInputTaxID int; WOutputTaxID int; FOpeningAveCost float; "
     "FQtyOnHand float; FOpeningQty float; FInvQtyOnHand float; FReorderQty float; WSalesAccountID int; "
     "BApplyInvoiceDiscount bool; WStockAccountID int; FSellingPrice1 float; FSellingPrice2 float; "
     "FSellingPrice3 float; FUnitAveCost float; FUnitCost float; WUnitID int; DSysDate stamp; BApplyTax bool; "
     "WInputTax2ID int; BTaxable bool; WSupplier1ID int; WSupplier2ID int; WStockTypeID int; WOutputTax2ID int; "
     "WProfileID int; BDisabled bool; WPerentID int; WLocationID int; WFileNameID int; SExtraDesc text(255)"},
    {"Account.DB",
     "SAccountCode text(6); SDescription text(35); WAccountID int; BIncomeExpense bool; SMainAccountCode text(3); "
     "SSubAccountCode text(3); WAccountTypeID int; WReportingGroup1ID int; WReportingGroup2ID int; "
     "BSubAccounts bool; DSysDate stamp"},
    {"creditor.DB",
     "WAccountID int; WContactID int; SPassword text(8); SPostal1 text(30); SPostal2 text(30); SPostal3 text(30); "
     "SPostalCode text(8); SDelivery1 text(30); SDelivery2 text(30); SDelivery3 text(30); STelephone1 text(20); "
     "STelephone2 text(20); SFax text(20); SEmail text(50); WBankName text(20); SBranchCode text(10); "
     "SBankAccountNumber text(20); SBankAccountName text(30); FCreditLimit float; FChargeAmount float; "
     "SCode text(6); BOpenItem bool; BPostBBF bool; DLastActivity date; WCurrencyID int; WForexAccountID int; "
     "SMessage text(50); SReference text(15); FDiscount float; WDefaultPriceTypeID smallint; DSysDate stamp; "
     "WDueDays int; WDefaultAccount int"},
    {"Debtor.DB",
     "WAccountID int; SCode text(6); WContactID int; SPostal1 text(30); SPostal2 text(30); SPostal3 text(30); "
     "SPostalCode text(8); SDelivery1 text(30); SDelivery2 text(30); SDelivery3 text(30); SDeliveryCode text(8); "
     "STelephone1 text(20); STelephone2 text(20); SFax text(20); SEmail text(50); SBankName text(20); "
     "SBranchCode text(10); SBankAccountNumber text(20); SBankAccountName text(30); SCreditCardNumber text(20); "
     "DExpiryDate date; SCreditCardType text(20); SCreditCardHolder text(20); FCreditLimit float; "
     "FChargeAmount float; FDiscount float; FInterest float; WBankID int; WSalesmanID int; BOpenItem bool; "
     "BDisabled bool; SMessage text(50); WDefaultPriceTypeID int; DLastActivity date; WCurrencyID int; "
     "WForexAccountID int; SReference text(15); SPassword text(8); BPostBBF bool; DSysDate stamp; WDueDays int; "
     "WDefaultAccount int"},
    {"DocHead.DB",
     "WDocID int; SDocNo text(15); WTypeID int; DDate date; DAllocatedDate date; WAccountID int; "
     "WPaymentTypeID int; WPostal1ID int; WPostal2ID int; WPostal3ID int; WPostalCodeID int; WMessage1ID int; "
     "WMessage2ID int; WMessage3ID int; FInvoiceDiscount float; WSalesmanID int; SReference text(15); "
     "WDelAddress1ID int; WDelAddress2ID int; WDelAddress3ID int; WDelCodeID int; BPrinted bool; BPosted bool; "
     "WReportingGroup1ID int; WReportingGroup2ID int; WPaymentGroupID int; BExclusive bool; WCurrencyID int; "
     "FDocAmount float; FTaxAmount float; BRepeating bool; DSysDate stamp; WSourceTypeID int; WProfileID int; "
     "WTerms int; WJobCodeID int; DDueDate stamp; WUserID int"},
    {"DocLine.DB",
     "WDocLineID int; WDocID int; WStockID int; WLineTypeID int; WDescriptionID int; FQtyOrdered float; "
     "FQtyShipped float; FSellingPrice float; FItemDiscount float; WTaxID int; FExclusiveAmt float; "
     "FInclusiveAmt float; FTaxAmount float; DSysDate stamp; WProfileID int; WSerialNoID int; SUnit text(8); "
     "SSTockCode text(15)"},
    {"message.DB", "WMessageID int; SDescription text(35)"},
    {"User.db", "WUserID int; SUserName text(20)"},
    {"Groups.db", "WGroupID int; SDescription text(30)"},
    {"Totals.DB", "WAccountID int; WPeriodID int; BActual bool; FAmount float; DSysDate stamp"},
    {"Tax.DB", "WAccountID int"},
    {"Global.DB",
     "WNewAccountID int; WNewBackOrderID int; WNewContactID int; WNewBatchTypeID int; WNewBatchID int; "
     "WNewGroupID int; WNewCurrencyID int; WNewDocID int; WNewLabSpecsID int; WNewReportID int; "
     "WNewTransactionID int; WNewStockID int; WNewUnitID int; WNewUserID int; WNewMessageID int; "
     "WNewStockTransID int"},
    {"BatCon.DB",
     "WBatchID int; WUserID int; WBatchTypeID int; SBatchNumber text(8); BPosted bool; BImported bool; "
     "BDocSource bool; WLineCount int; SFilename text(16); WDocID int; DSysDate stamp; WInitBatID int; "
     "SAlias text(15); SUniqueID text(8)"},
    {"Periods.DB", "WPeriodID int; DStartDate date; DEndDate date"},
    {"TransAct.DB",
     "WTransactionID int; WBatchID int; WBatchTypeID int; WLineID int; BCarriedForward bool; BLastYear bool; "
     "BLinksUsed bool; BMultipleItems bool; WAccountID int; DDate date; WPeriodID int; SReference text(15); "
     "FTaxRate float; WTaxAccountID int; FAmount float; FTaxAmount float; FOutstandingAmount float; "
     "BReconciled bool; WBalancingAccountID int; WDescriptionID int; WCurrencyID int; FForexAmount float; "
     "WUserID int"},
    {"BatTypes.DB", "WBatchTypeID int; SDescription text(16)"},
};

// The keys the package looks its records up by, indexed as its own table
// files are: a lookup by document number, stock code or account reads one
// record, however large the books grow.
const std::pair<const char*, const char*> kIndexes[] = {
    {"Stock.DB", "SStockCode"},        {"Stock.DB", "WStockID"},        {"Account.DB", "WAccountID"},    {"Account.DB", "SAccountCode"},
    {"creditor.DB", "WAccountID"},     {"Debtor.DB", "WAccountID"},     {"DocHead.DB", "SDocNo"},
    {"DocHead.DB", "WDocID"},          {"DocLine.DB", "WDocID"},        {"message.DB", "WMessageID"},
    {"User.db", "SUserName"},          {"Groups.db", "SDescription"},   {"Totals.DB", "WAccountID, WPeriodID"},
    {"BatCon.DB", "WBatchID"},         {"TransAct.DB", "WBatchID"},     {"TransAct.DB", "WAccountID, WPeriodID"},
};

// Prefers the engine's own message to Qt's wording, and carries the native error code as a number,
// which is 0 when that code is not numeric.
DatabaseError errorOf(const QSqlError& e, const QString& what) {
    return DatabaseError(what + u": "_s + (e.databaseText().isEmpty() ? e.text() : e.databaseText()),
                         e.nativeErrorCode().toInt());
}

// A one-shot statement for the throwaway connections: the values bind positionally in order, and
// it is forward-only so Qt keeps no copy of the rows. A failure to prepare or to run throws, with
// the SQL's whitespace collapsed in the message.
QSqlQuery run(QSqlDatabase db, const QString& sql, const QVariantList& values) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw errorOf(q.lastError(), u"The books cannot run \""_s + sql.simplified() + u'"');
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) throw errorOf(q.lastError(), u"The books cannot run \""_s + sql.simplified() + u'"');
    return q;
}

// Maps a declared field to its SQLite column. Text gets a CHECK on its length, so a value longer
// than the package's width is refused on write. For example, SAccountCode text(6) becomes TEXT
// CHECK (length("SAccountCode") <= 6).
QString sqlType(const BooksField& f) {
    const QString t = QString::fromLatin1(f.type);
    if (t == u"text")
        return u"TEXT CHECK (length(\""_s + QString::fromLatin1(f.name) + u"\") <= "_s + QString::number(f.width) + u')';
    if (t == u"float") return u"REAL"_s;
    if (t == u"date" || t == u"stamp") return u"TEXT"_s; // yyyy-MM-dd [HH:mm:ss]
    return u"INTEGER"_s; // int, smallint, bool (0 or 1)
}

// How long a statement waits for the package's lock on a file before it
// is refused: the package writes in short bursts.
constexpr int kBusyWaitMs = 3000;
// The counters keep their own protocol (five attempts): each waits briefly.
constexpr int kCounterWaitMs = 100;

// Registers a named Qt connection; the caller must close it and call removeDatabase with the same
// name. The busy timeout makes a locked file wait that many milliseconds before failing.
// QSQLITE_OPEN_URI lets later attach statements take file: URIs such as the read-only ones.
QSqlDatabase openFile(const QString& connection, const QString& path,
                      int busyWaitMs = kBusyWaitMs) {
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connection);
    db.setDatabaseName(path);
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT="_s + QString::number(busyWaitMs) +
                         u";QSQLITE_OPEN_URI"_s);
    if (!db.open()) throw errorOf(db.lastError(), u"The books file "_s + path + u" cannot be opened"_s);
    return db;
}

// A fresh name on every call, so temporary connections never collide in Qt's registry and each
// Books gets its own main file name.
QString newConnectionName() {
    return u"books-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace

// Parses kTables once, on first use, into tables of named, typed and sized fields. "SDescription
// text(35)" gives name SDescription, type text and width 35. A bare "text" gives width 20, and any
// other type gives width 0.
const std::vector<BooksTable>& BooksTables() {
    static const std::vector<BooksTable> tables = [] {
        std::vector<BooksTable> out;
        for (const auto& [file, fields] : kTables) {
            BooksTable t{file, {}};
            for (const QString& item : QString::fromLatin1(fields).split(u';', Qt::SkipEmptyParts)) {
                const QStringList parts = item.trimmed().split(u' ');
                QString type = parts.value(1);
                int width = 0;
                if (type.startsWith(u"text"_s)) {
                    // mid(5, size - 6) keeps what lies between "text(" and ")": for "text(35)",
                    // size is 8, so mid(5, 2) is "35".
                    width = type.size() > 4 ? type.mid(5, type.size() - 6).toInt() : 20;
                    type = u"text"_s;
                }
                // The names live as long as the program: kept in a static pool.
                static std::vector<QByteArray> pool;
                pool.push_back(parts.value(0).toLatin1());
                const char* name = pool.back().constData();
                pool.push_back(type.toLatin1());
                t.fields.push_back({name, pool.back().constData(), width});
            }
            out.push_back(std::move(t));
        }
        return out;
    }();
    return tables;
}

// The schema a file is attached as is its name up to the first dot: "Account.DB" becomes schema
// Account, so its table is written Account.DB in SQL.
QString BooksSchema(const QString& file) {
    return file.section(u'.', 0, 0);
}

// The books directory as the settings hold it, under section LMSetup and key LMPath; empty when it
// is absent.
QString Books::Path(const SettingsFile& settings) {
    return settings.ReadString(u"LMSetup"_s, u"LMPath"_s, QString());
}

// Returns an empty string when the path is usable, otherwise the message to show.
QString Books::PathProblem(const SettingsFile& settings) {
    const QString path = Path(settings);
    if (path.isEmpty()) return u"No Ledgermate path!"_s;
    if (!QDir(path).exists()) return u"Ledgermate path not valid!"_s;
    return {};
}

// Throws before opening anything when the directory is missing. Every later lookup of the
// connection goes by the unique m_connection name.
Books::Books(const QString& directory) : m_directory(directory), m_connection(newConnectionName()) {
    if (!QDir(directory).exists())
        throw DatabaseError(u"The books directory "_s + directory + u" does not exist."_s);
    // The run's own connection: an empty main database of its own on disk
    // (a commit over several attached files is atomic only with a main file
    // for its journal), the table files attached.
    m_mainFile = QDir(QDir::tempPath()).filePath(m_connection + u".db"_s);
    // The returned handle is dropped; the connection stays registered under m_connection and is
    // fetched by name as needed.
    openFile(m_connection, m_mainFile);
}

// Raw statements are finalized and cached queries dropped before the connection closes and is
// removed, because live statements of a connection keep it in use.
Books::~Books() {
    finalizeReads();
    m_statements.clear();
    {
        // With open set to false, a connection that failed or was closed is not reopened just to
        // be torn down.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) {
            QSqlQuery(db).exec(u"rollback"_s); // work left open is not stored
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
    // The private main file is deleted once the connection is gone.
    QFile::remove(m_mainFile);
}

QString Books::filePath(const QString& file) const {
    return QDir(m_directory).filePath(file);
}

// A file already attached, compared without regard to case, is skipped, so attaching the same file
// again costs nothing.
void Books::Attach(const QStringList& files, bool readOnly) {
    // Every file is checked before any is attached: nothing half-bound.
    for (const QString& file : files) {
        const QFileInfo info(filePath(file));
        if (!info.exists())
            throw DatabaseError(u"The books table file "_s + info.filePath() + u" is missing."_s);
        if (!info.isReadable())
            throw DatabaseError(u"The books table file "_s + info.filePath() + u" cannot be read."_s);
    }
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    for (const QString& file : files) {
        if (m_attached.contains(file, Qt::CaseInsensitive)) continue;
        // Read-only, a file takes part in a unit of work with a read lock only.
        const QString name =
            readOnly
                ? QUrl::fromLocalFile(filePath(file)).toString(QUrl::FullyEncoded) + u"?mode=ro"_s
                : filePath(file);
        // For example, "Debtor.DB" is attached as schema Debtor, so queries read Debtor.DB.
        run(db, u"attach database ? as \""_s + BooksSchema(file) + u'"', {name});
        m_attached.append(file);
    }
}

// Set only by a failed inner Rollback; until the outermost Rollback clears it, statement, Rows and
// Each all throw.
void Books::refuseIfBroken() const {
    if (m_broken) throw DatabaseError(u"The books' work was given up by the database engine; nothing of it is stored."_s);
}

// Cached per exact SQL text: the first use prepares, and later uses only rebind by position and
// run again. A failed run is finished before the throw, so it holds no lock while the error
// travels.
QSqlQuery& Books::statement(const QString& sql, const QVariantList& values) {
    refuseIfBroken();
    // Each statement is prepared once per binding and run again with new values.
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        QSqlQuery q(QSqlDatabase::database(m_connection));
        q.setForwardOnly(true);
        if (!q.prepare(sql)) throw errorOf(q.lastError(), u"The books cannot run \""_s + sql.simplified() + u'"');
        it = m_statements.insert(sql, q);
    }
    QSqlQuery& q = *it;
    for (int i = 0; i < values.size(); ++i) q.bindValue(i, values[i]);
    if (!q.exec()) {
        const DatabaseError error = errorOf(q.lastError(), u"The books cannot run \""_s + sql.simplified() + u'"');
        q.finish();
        throw error;
    }
    return q;
}

// Each raw statement must be finalized before its connection can close.
void Books::finalizeReads() {
    for (sqlite3_stmt* st : std::as_const(m_reads)) sqlite3_finalize(st);
    m_reads.clear();
}

// Converts by the value's storage class in the current row, not by the declared column type.
// Integers, including bool columns, come back as qlonglong. NULL comes back as a null QString
// variant, so IsNull sees it.
QVariant Books::ColumnValue(sqlite3_stmt* st, int column) {
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT: return sqlite3_column_double(st, column);
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, column));
        return QByteArray(bytes, sqlite3_column_bytes(st, column));
    }
    default: return ColumnText(st, column);
    }
}

// The text is fetched before its byte count, so the count is that of the UTF-8 form just returned.
QString Books::ColumnText(sqlite3_stmt* st, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(st, column));
}

// Like Rows, but the caller sees each row on the raw statement. There is no Qt fallback, so a
// value rowsRaw cannot bind, or a driver without a sqlite3 handle, is an error here.
void Books::Each(const QString& sql, const QVariantList& values, const std::function<void(sqlite3_stmt*)>& row) {
    refuseIfBroken();
    if (!rowsRaw(sql, values, row))
        throw DatabaseError(u"The books cannot read \""_s + sql.simplified() + u"\" row by row"_s);
}

// Returns false, before touching the engine, when there is no sqlite3 handle or a value is of a
// type it cannot bind; Rows then falls back to Qt. Returns true once every row has been handed to
// each. Engine failures throw.
bool Books::rowsRaw(const QString& sql, const QVariantList& values,
                    const std::function<void(sqlite3_stmt*)>& each) {
    const QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QVariant h = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    // Qt's SQLite driver hands its handle out as a QVariant holding sqlite3*. The type name check
    // makes the cast below valid.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) return false;
    // Only these types bind directly. Any other type, a QDate for example, sends the read to the
    // Qt path, which converts it itself.
    for (const QVariant& v : values) {
        switch (v.metaType().id()) {
        case QMetaType::UnknownType: case QMetaType::Nullptr: case QMetaType::Bool: case QMetaType::Int:
        case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Double:
        case QMetaType::QString: case QMetaType::QByteArray: break;
        default: return false;
        }
    }
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    const QString what = u"The books cannot read \""_s + sql.simplified() + u'"';
    auto failure = [&](int code) {
        return DatabaseError(what + u": "_s + QString::fromUtf8(sqlite3_errmsg(handle)), code);
    };
    // A reference into the cache, so a statement prepared here is stored under its SQL. On a
    // failed prepare the empty entry is removed, so the next call tries again.
    sqlite3_stmt*& st = m_reads[sql];
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st, nullptr); rc != SQLITE_OK) {
            const DatabaseError error = failure(rc);
            m_reads.remove(sql);
            throw error;
        }
    }
    // However the read ends, the statement lets go of its values and of the
    // files' read locks.
    struct Reset {
        sqlite3_stmt* st;
        ~Reset() {
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
        }
    } reset{st};
    // A count mismatch is refused outright, for example two values for three ? places.
    if (sqlite3_bind_parameter_count(st) != values.size()) {
        throw DatabaseError(what + u": "_s + QString::number(values.size()) + u" values for "_s +
                            QString::number(sqlite3_bind_parameter_count(st)) + u" places"_s);
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        const int at = i + 1;
        int rc = SQLITE_OK;
        // A null variant binds SQL NULL.
        if (v.isNull()) {
            rc = sqlite3_bind_null(st, at);
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Double: rc = sqlite3_bind_double(st, at, v.toDouble()); break;
            case QMetaType::QString: {
                const QString text = v.toString();
                // The length is in bytes, two per UTF-16 unit. SQLITE_TRANSIENT makes the engine
                // copy the text, which dies at the end of this case.
                rc = sqlite3_bind_text16(st, at, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray bytes = v.toByteArray();
                rc = sqlite3_bind_blob(st, at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            // Bool and every integer type bind as 64-bit integers, so bool becomes 0 or 1, as the
            // bool columns store it.
            default: rc = sqlite3_bind_int64(st, at, v.toLongLong()); break;
            }
        }
        if (rc != SQLITE_OK) throw failure(rc);
    }
    // Rows reach the callback only while the statement stands on them; st must not be kept past
    // the call.
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) each(st);
    // The rows ended, or the engine stopped reading them (a file locked or
    // damaged meanwhile): only the first is a result.
    if (rc != SQLITE_DONE) throw failure(rc);
    return true;
}

// Each row is a Row built from the column values. The raw path is tried first, and the cached Qt
// statement serves when it declines.
std::vector<Row> Books::Rows(const QString& sql, const QVariantList& values) {
    std::vector<Row> rows;
    refuseIfBroken();
    const bool raw = rowsRaw(sql, values, [&rows](sqlite3_stmt* st) {
        const int n = sqlite3_column_count(st);
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.append(ColumnValue(st, i));
        rows.emplace_back(std::move(row));
    });
    if (raw) return rows;
    // The Qt path, reached only when rowsRaw returned false.
    QSqlQuery& q = statement(sql, values);
    const int n = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.append(q.value(i));
        rows.emplace_back(std::move(row));
    }
    // The rows ended, or the engine stopped reading them (a file locked or
    // damaged meanwhile): only the first is a result.
    const QSqlError stopped = q.lastError();
    q.finish(); // a read left open would hold the files' read locks
    if (stopped.isValid()) throw errorOf(stopped, u"The books cannot read \""_s + sql.simplified() + u'"');
    return rows;
}

// The first column of the first row, or fallback when there is no row, no column, or a NULL. Every
// row of the query is still read, so the SQL should return one.
QVariant Books::Value(const QString& sql, const QVariantList& values, const QVariant& fallback) {
    const std::vector<Row> rows = Rows(sql, values);
    return rows.empty() || rows.front().size() == 0 || rows.front().IsNull(0) ? fallback : rows.front().Value(0);
}

// Runs through the cached statement and finishes it, so a write statement keeps no lock past the
// call. Returns Qt's count of changed rows.
int Books::Exec(const QString& sql, const QVariantList& values) {
    QSqlQuery& q = statement(sql, values);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

// An attached file reads on the run's connection. Any other file is attached alone to a fresh
// in-memory connection for this one query, so the run's attachments and transaction are left as
// they are. The SQL must name the table as BooksSchema gives it, for example Periods.DB.
std::vector<Row> Books::Read(const QString& file, const QString& sql, const QVariantList& values) {
    if (m_attached.contains(file, Qt::CaseInsensitive)) return Rows(sql, values);
    const QString path = filePath(file);
    if (!QFileInfo::exists(path)) throw DatabaseError(u"The books table file "_s + path + u" is missing."_s);
    const QString connection = newConnectionName();
    std::vector<Row> rows;
    {
        // The connection is closed and removed whether the query succeeds or throws.
        QSqlDatabase db = openFile(connection, u":memory:"_s);
        try {
            run(db, u"attach database ? as \""_s + BooksSchema(file) + u'"', {path});
            QSqlQuery q = run(db, sql, values);
            const int n = q.record().count();
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < n; ++i) row.append(q.value(i));
                rows.emplace_back(std::move(row));
            }
            // A read stopped by the engine part way is an error, not a short result.
            if (q.lastError().isValid())
                throw errorOf(q.lastError(), u"The books cannot read \""_s + sql.simplified() + u'"');
        } catch (...) {
            db.close();
            QSqlDatabase::removeDatabase(connection);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return rows;
}

// Returns the first file that cannot be attached read-only and read from, or an empty string when
// all of them can. The busy wait of 0 makes a held lock fail at once instead of waiting.
QString Books::InUse(const QStringList& files) const {
    QString held;
    const QString connection = newConnectionName();
    {
        QSqlDatabase db = openFile(connection, u":memory:"_s, 0);
        for (const QString& file : files) {
            QSqlQuery q(db);
            const QString schema = BooksSchema(file);
            const QString uri =
                QUrl::fromLocalFile(filePath(file)).toString(QUrl::FullyEncoded) + u"?mode=ro"_s;
            // A file locked for writing by the package can still be read;
            // one it holds whole cannot.
            if (!q.prepare(u"attach database ? as \""_s + schema + u'"') ||
                (q.addBindValue(uri), !q.exec()) ||
                !q.exec(u"select 1 from \""_s + schema + u"\".DB limit 1"_s)) {
                held = file;
                break;
            }
            q.finish();
            q.exec(u"detach database \""_s + schema + u'"'); // ten at most at a time
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return held;
}

// The outermost unit takes the write lock at once with begin immediate. Inner units are savepoints
// numbered by depth: Begin twice gives begin immediate, then savepoint unit1, leaving depth 2.
void Books::Begin() {
    Exec(m_depth == 0 ? u"begin immediate"_s : u"savepoint unit"_s + QString::number(m_depth));
    ++m_depth;
}

// From depth 2 this releases unit1 and leaves depth 1. At depth 1 or less it commits everything
// and leaves depth 0.
void Books::Commit() {
    if (m_depth <= 1) {
        Exec(u"commit"_s);
        m_depth = 0;
        return;
    }
    --m_depth;
    Exec(u"release unit"_s + QString::number(m_depth));
}

// Runs on a plain query, not through statement, so it still works after m_broken is set. An inner
// unit is rolled back to its savepoint and released; if either step fails, the rest of this body
// rolls everything back instead.
void Books::Rollback() {
    QSqlQuery q(QSqlDatabase::database(m_connection));
    if (m_depth > 1) {
        --m_depth;
        const QString unit = u"unit"_s + QString::number(m_depth);
        if (q.exec(u"rollback to "_s + unit) && q.exec(u"release "_s + unit)) return;
        // The engine already gave up the whole transaction (a full disk):
        // nothing of it stands; the outer units may not go on as if it did.
        m_broken = true;
    } else {
        m_broken = false; // the outermost unit ends here, whole
    }
    // Every path that reaches here ends at depth 0.
    q.exec(u"rollback"_s); // nothing to roll back is no error here
    m_depth = 0;
}

// Ids come from a block kept for each counter, and a new block is reserved from Global.DB only
// when the current one is used up. Block sizes double, 4, 8, 16, up to 1024, so busy counters
// touch the file less often. Ids left in a block when the Books goes away are never handed out.
// For example, with 17 stored, the first block is 17 to 20 and the file then holds 21.
qlonglong Books::TakeId(const QString& counter) {
    IdBlock& block = m_ids[counter];
    if (block.next == block.end) {
        block.size = block.size == 0 ? 4 : std::min(block.size * 2, 1024);
        block.next = reserveIds(counter, block.size, false);
        block.end = block.next + block.size;
    }
    return block.next++;
}

// One id straight from the file. waitBetween adds a pause between failed attempts.
qlonglong Books::NextId(const QString& counter, bool waitBetween) {
    return reserveIds(counter, 1, waitBetween);
}

// The counter name goes into the SQL text as a column name, so it must be one of Global.DB's
// declared fields. The file is opened on a connection of its own with a short busy wait, and up to
// five attempts are made. Each attempt reads the value and stores value + count under one write
// lock, and the value read is returned as the first id of the range.
qlonglong Books::reserveIds(const QString& counter, int count, bool waitBetween) {
    // The counter's own name is a fixed column, never typed text.
    bool known = false;
    for (const BooksTable& t : BooksTables())
        if (QLatin1StringView(t.file) == u"Global.DB")
            for (const BooksField& f : t.fields) known = known || counter == QLatin1StringView(f.name);
    if (!known) throw DatabaseError(u"Global.DB has no counter "_s + counter);
    const QString path = filePath(u"Global.DB"_s);
    if (!QFileInfo::exists(path)) throw DatabaseError(u"The books table file "_s + path + u" is missing."_s);
    const QString connection = newConnectionName();
    qlonglong id = 0;
    std::optional<DatabaseError> failure;
    {
        QSqlDatabase db = openFile(connection, path, kCounterWaitMs);
        for (int attempt = 1; attempt <= 5; ++attempt) {
            try {
                // The write lock for the read and the advance.
                run(db, u"begin immediate"_s, {});
                QSqlQuery q = run(db, u"select \""_s + counter + u"\" from DB"_s, {});
                if (!q.next()) throw DatabaseError(u"Global.DB holds no counters."_s);
                id = q.value(0).toLongLong();
                q.finish();
                run(db, u"update DB set \""_s + counter + u"\" = ?"_s, {id + count});
                run(db, u"commit"_s, {});
                failure.reset();
                break;
            } catch (const DatabaseError& e) {
                // Ends any half-done transaction, so the next attempt can begin again.
                QSqlQuery(db).exec(u"rollback"_s);
                failure = DatabaseError(u"The books' counters (Global.DB) are in use: "_s + e.message(), e.code());
                // Without waitBetween the attempts follow one another, each waiting only
                // kCounterWaitMs for the lock.
                if (waitBetween && attempt < 5) QThread::msleep(100);
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // Only the last attempt's failure is thrown; a success clears the earlier ones.
    if (failure) throw *failure;
    return id;
}

void Books::HoldBatches() {
    // In exclusive locking mode the lock taken by a write is kept until the
    // binding is released: the package cannot open the table meanwhile.
    try {
        Attach({u"BatCon.DB"_s});
        Exec(u"pragma BatCon.locking_mode = exclusive"_s);
        Exec(u"begin exclusive"_s);
        // where 0 matches no row, so nothing changes, yet the statement still needs the write lock
        // that exclusive mode then keeps.
        Exec(u"update BatCon.DB set WBatchID = WBatchID where 0"_s);
        Exec(u"commit"_s);
        // A read of the file now keeps the lock for the whole run.
        Value(u"select count(*) from BatCon.DB"_s);
    } catch (const DatabaseError& e) {
        // Ends whatever unit this began and resets the depth before the error is reported.
        Rollback();
        throw DatabaseError(u"The batches of the books (BatCon.DB) are in use by another program: "_s + e.message(),
                            e.code());
    }
}

// Periods.DB is read once per Books and kept. Dates are compared as yyyy-MM-dd text, which sorts
// as the dates do, and both ends count as inside. The first period in file order that contains the
// day wins; 0 means none does.
int Books::PeriodOf(const QDate& date) {
    if (!m_periodsRead) {
        for (const Row& r : Read(u"Periods.DB"_s, u"select WPeriodID, substr(DStartDate, 1, 10), substr(DEndDate, 1, "
                                                  "10) from Periods.DB order by rowid"_s))
            m_periods.push_back({r.Text(1), r.Text(2), r.Int(0)});
        m_periodsRead = true;
    }
    const QString day = date.toString(Qt::ISODate);
    for (const Period& p : m_periods)
        if (p.start <= day && p.end >= day) return p.id;
    return 0;
}

// Makes the directory and each table file, with its indexes named "by <key>". Because of "if not
// exists", running this on existing books adds what is missing and leaves data in place.
void Books::Create(const QString& directory) {
    if (!QDir().mkpath(directory)) throw DatabaseError(u"Cannot make the books directory "_s + directory);
    for (const BooksTable& t : BooksTables()) {
        const QString path = QDir(directory).filePath(QString::fromLatin1(t.file));
        const QString connection = newConnectionName();
        {
            QSqlDatabase db = openFile(connection, path);
            QStringList columns;
            for (const BooksField& f : t.fields)
                columns.append(u'"' + QString::fromLatin1(f.name) + u"\" "_s + sqlType(f));
            run(db, u"create table if not exists DB ("_s + columns.join(u", "_s) + u')', {});
            for (const auto& [file, key] : kIndexes)
                if (QLatin1StringView(file) == QLatin1StringView(t.file))
                    run(db, u"create index if not exists \"by "_s + QString::fromLatin1(key) + u"\" on DB ("_s +
                                QString::fromLatin1(key) + u')',
                        {});
            // The counters' one record: every identifier starts at 1.
            if (QString::fromLatin1(t.file) == u"Global.DB") {
                // The row of ones is inserted only into an empty table, so a second run adds no
                // second record.
                QSqlQuery count = run(db, u"select count(*) from DB"_s, {});
                if (count.next() && count.value(0).toInt() == 0) {
                    QStringList ones;
                    for (std::size_t i = 0; i < t.fields.size(); ++i) ones.append(u"1"_s);
                    // The count's read is finished before the insert on the same connection.
                    count.finish();
                    run(db, u"insert into DB values ("_s + ones.join(u',') + u')', {});
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
}

} // namespace zelko

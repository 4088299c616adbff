#pragma once
// Dataset: a static, client-side cursor over the result of one SQL text, with
// a current record, navigation, locate, and append/insert/edit/post/cancel/
// delete/refresh that store through the table named in the SQL (key Nr).
// Scratch queries (Query1..Query4) are Datasets used as close / clear / add
// lines / open or execute.

#include "core/DatabaseError.h"
#include "core/RowStore.h"

#include <QHash>

#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zelko {

class DbConnection;

enum class DataState { Inactive, Browse, Edit, Insert };
// "Browse", "Edit", "Insert" or "Other state" (closed included).
QString StateText(DataState state);

struct FieldInfo {
    QString name;
    QMetaType::Type type = QMetaType::QString;
    bool calculated = false;
    bool readOnly = false;
    QString title; // grid title; the name when empty
};

struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // the stored text begins with the value
};

class Dataset : public QObject {
    Q_OBJECT
public:
    using CalcFn = std::function<QVariant(const Dataset&, int row)>;

    Dataset(QString connectionName, QString name, QObject* parent = nullptr);
    ~Dataset() override;

    const QString& Name() const { return m_name; }
    QString ConnectionName() const { return m_connection; }

    // --- SQL text -------------------------------------------------------
    void SetSql(const QString& text);
    QString Sql() const { return m_sql.join(u'\n'); }
    const QStringList& SqlLines() const { return m_sql; }
    void SqlClear();
    void SqlAdd(const QString& line);
    // The table that stores go to; taken from the SQL's first "from" unless
    // set. Empty (or a join) makes the dataset read-only.
    void SetTableName(const QString& table) { m_table = table; }
    QString TableName() const;
    // Named parameters (":BeginDate") bound when the SQL is opened.
    void SetParam(const QString& name, const QVariant& value) { m_params.insert(name, value); }
    void ClearParams() { m_params.clear(); }
    // Grid title and read-only mark of a column, kept across re-opens.
    void SetFieldTitle(const QString& field, const QString& title);
    void SetFieldReadOnly(const QString& field, bool readOnly);
    // A column that may not be emptied: an empty or NULL value is refused
    // with "<Field> needs a value." instead of storing NULL.
    void SetFieldRequired(const QString& field, bool required);
    // Read-only locking for display-only datasets.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }
    // A held dataset keeps what it is given in memory and never meets the
    // database: the till's sale while the server is away. Stores and deletes
    // act on the rows held (a new record takes a key below zero), re-reads
    // keep the rows as they are, and a held detail shows, as its master
    // moves, only the rows it holds of the master's record. Letting go keeps
    // the rows; the next Open or Refresh reads the table again.
    void SetHeld(bool held) { m_held = held; }
    bool Held() const { return m_held; }
    // The shape of the view's rows (columns, their kinds and text widths),
    // as a till keeps it to open the view held when the server is away:
    // "<name>\t<type id>\t<width>" a line each. Shape reads the widths from
    // the server the first time.
    QString Shape() const;
    // Opens the view held, empty, in this shape; throws DatabaseError when
    // the text is no shape.
    void OpenHeld(const QString& shape);

    // --- life -------------------------------------------------------------
    void Open(); // throws DatabaseError
    void Close();
    bool Active() const { return m_state != DataState::Inactive; }
    // Executes the SQL text (anything but a select); throws DatabaseError.
    void ExecSql();
    int RowsAffected() const { return m_rowsAffected; }
    QVariant LastInsertId() const { return m_lastInsertId; }
    // Re-runs the query and keeps the current record (by Nr where there is one).
    void Refresh();
    // Re-reads the current record from its table (the rest stays as it is).
    void RefreshRecord();
    // Re-reads the records with these Nr values in one statement, in place.
    void RefreshRecords(const QList<qlonglong>& keys);

    // --- navigation ---------------------------------------------------------
    int RecordCount() const { return int(m_rows.size()); }
    bool IsEmpty() const { return m_rows.empty(); }
    int RecNo() const { return m_cur; } // 0-based, -1 when empty
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    void First();
    void Next();
    void Prior();
    void Last();
    void MoveTo(int row);
    bool Locate(const QString& field, const QVariant& value, LocateOptions options = {});
    // Inserting row (placeholder of an unposted append/insert), or -1.
    int InsertRow() const { return m_state == DataState::Insert ? m_cur : -1; }

    // --- windowed views of tables that can be large -------------------------
    // A windowed dataset holds only the rows near its current record, in the
    // order of one column with Nr breaking ties, and fetches more by key
    // ranges over that column's index as the cursor moves: opening, sorting,
    // jumping to the end and locating cost the same with a million rows as
    // with a hundred. Its SQL text is the select without an order by (and
    // without named parameters). RecordCount, RecNo and ValueAt are about the
    // rows held; First and Last are the first and last of all.
    // An empty column makes the dataset static again (the next Open).
    void SetWindowOrder(const QString& column, bool descending = false);
    bool Windowed() const { return !m_orderColumn.isEmpty(); }
    const QString& WindowOrderColumn() const { return m_orderColumn; }
    bool MoreBefore() const { return m_moreBefore; }
    bool MoreAfter() const { return m_moreAfter; }
    // Where the current record stands among all, 0 (first) to 1 (last):
    // exact after First, Last and moves from there, estimated by the
    // server's index statistics after a jump.
    double Position() const;
    // Moves to the record at about this place among all (0 to 1).
    void MoveToPosition(double fraction);
    // Fetches more rows when the current record has come near an end of the
    // rows held (a grid calls it after following the user's moves).
    void FillWindow();
    // Moves to the first record, from the current one on, whose field
    // contains text in any case; false, without moving, when none does.
    bool FindForward(const QString& field, const QString& text);
    // The statements that fetch the rows after and before the key (value of
    // the order column, Nr), as the view sends them: for the server's plan
    // (EXPLAIN) in tests and diagnostics.
    QStringList SliceSql(const QVariant& value, qlonglong nr) const;

    // --- fields -----------------------------------------------------------
    const std::vector<FieldInfo>& Fields() const { return m_fields; }
    int FieldIndex(const QString& name) const; // -1 when unknown
    bool HasField(const QString& name) const { return FieldIndex(name) >= 0; }
    FieldInfo& Field(const QString& name);
    QVariant Value(const QString& field) const;
    // The current record's value as stored, whatever an edit under way holds.
    QVariant StoredValue(const QString& field) const;
    QVariant ValueAt(int row, int fieldIndex) const;
    QVariant ValueAt(int row, const QString& field) const;
    QString Text(const QString& field) const { return Value(field).toString(); }
    double Number(const QString& field) const { return Value(field).toDouble(); }
    int Integer(const QString& field) const { return Value(field).toInt(); }
    bool IsNull(const QString& field) const { return Value(field).isNull(); }
    // Needs Edit or Insert state; converts to the column's kind and throws
    // DatabaseError when the value does not fit that kind.
    void SetValue(const QString& field, const QVariant& value);
    void SetValueAt(int fieldIndex, const QVariant& value);
    // Width of a text column in characters (0 when not a text column).
    int FieldWidth(const QString& field) const;

    void AddCalculatedField(const QString& name, QMetaType::Type type, CalcFn fn);
    // Called after Append/Insert to put defaults into the new record.
    std::function<void(Dataset&)> OnNewRecord;
    // Checked before each store and delete of a row, under lock in the same
    // transaction as the write: a guard that finds the stored state of the
    // record (or of its document) no longer allows the write throws
    // StoreRefused; nothing is written and the record shows what is stored.
    std::function<void(Dataset&)> BeforeStore;

    // Master-detail: this dataset shows the rows whose detailField equals the
    // master's current masterField, follows the master's moves and fills the
    // link on appended records.
    void SetMaster(Dataset* master, const QString& detailField, const QString& masterField);
    Dataset* Master() const { return m_master; }

    // --- editing ----------------------------------------------------------
    DataState State() const { return m_state; }
    QString StateText() const { return zelko::StateText(m_state); }
    bool Editing() const { return m_state == DataState::Edit || m_state == DataState::Insert; }
    bool Modified() const;
    void Append();
    void Insert();
    void Edit();
    // Stores the record; on failure throws DatabaseError and stays in edit.
    void Post();
    // Post for a caller that has just read the record's stored state under
    // lock in the running transaction and checked it as BeforeStore would:
    // that check's own read is not sent again.
    void PostLocked();
    void Cancel();
    void Delete(); // throws DatabaseError
    // Posts when editing (navigation and refresh do this first).
    void CheckBrowseMode();

Q_SIGNALS:
    void stateChanged(zelko::DataState state);
    void currentChanged(int row); // scrolled to another record
    // Models follow these pairs: aboutToReset/dataReset (opened, closed or
    // re-read), aboutToInsertRow/rowInserted, aboutToRemoveRow/rowRemoved.
    void aboutToReset();
    void dataReset();
    void aboutToInsertRow(int row);
    void aboutToRemoveRow(int row);
    void rowChanged(int row);     // a value of one row changed
    void rowInserted(int row);
    void rowRemoved(int row);

private:
    void setState(DataState state);
    void setCurrent(int row, bool eof, bool bof);
    void load(); // the rows of the select (a detail: of its master's record)
    void readRows(const QString& sql, const QVariantMap& params, std::vector<FieldInfo>* fields,
                  RowStore* rows);
    void adoptFields(std::vector<FieldInfo> fields);
    // Windowed views (DatasetWindow.cpp).
    struct WindowKey {
        QVariant value; // of the order column
        qlonglong nr = 0;
    };
    enum class Side { After, AtOrAfter, Before };
    QStringList keyRanges(const WindowKey& key, Side side) const;
    QString orderClause(bool reversed) const;
    QString windowSql(const QStringList& ranges, bool reversed, int limit) const;
    WindowKey keyOfRow(const RowStore& rows, int row) const;
    std::optional<WindowKey> firstKeyWhere(const QStringList& ranges, const QString& also,
                                           bool reversed = false, qlonglong offset = 0);
    qlonglong estimateRows(const QStringList& ranges);
    bool locateWindowed(int idx, const QVariant& value, LocateOptions options);
    void loadWindowStart(bool atEnd);
    void loadWindowAround(const WindowKey& key, std::optional<qlonglong> rank = std::nullopt);
    void extendWindow(bool after);
    void replaceRows(RowStore rows, int current, bool eof, bool bof);
    int windowOrderIndex() const;
    bool loadRaw(const QString& sql, std::vector<FieldInfo>* fields, RowStore* rows);
    void loadQt(const QString& sql, const QVariantMap& params, std::vector<FieldInfo>* fields,
                RowStore* rows);
    void startNew(bool append);
    QVariant convert(int fieldIndex, const QVariant& value) const;
    QString effectiveSql(QVariantMap* params) const;
    void masterMoved();
    void followMaster();
    // Raises what a detail could not do while this dataset moved.
    void throwDetailFailure();
    int keyIndex() const;
    bool updatable() const;
    void rereadRow(int row);
    QHash<qlonglong, QVariantList> readStored(const QList<qlonglong>& keys);
    int rowOfKey(qlonglong nr) const;
    DbConnection& connection() const;
    void undoOnRollback(std::function<void(Dataset&)> undo);
    void cancelOnRollback();
    void restoreRow(qlonglong nr, const QVariantList& values, int position = -1);
    void forgetRow(qlonglong nr);
    void removeRow(int row);

    QString m_connection;
    QString m_name;
    QStringList m_sql;
    QString m_table;
    bool m_readOnly = false;
    bool m_held = false;
    qlonglong m_heldKey = 0; // the last key given to a record made while held
    void keepHeldRows(); // a held detail following its master
    // A guarded store runs in a transaction of its own: a store the server
    // refuses then stays in edit as an unguarded one does.
    bool m_keepEditOnRollback = false;
    void postRow();
    void deleteRow();
    void guarded(void (Dataset::*write)());
    DataState m_state = DataState::Inactive;
    std::vector<FieldInfo> m_fields;
    std::vector<CalcFn> m_calc; // parallel to m_fields (empty for data columns)
    int m_dataFieldCount = 0;
    RowStore m_rows;
    QVariantList m_buffer;        // edit buffer of the current row
    std::vector<bool> m_modified; // per field, while editing
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    int m_rowsAffected = 0;
    QVariant m_lastInsertId;
    Dataset* m_master = nullptr;
    QString m_detailField, m_masterField;
    QMetaObject::Connection m_masterConn, m_masterResetConn;
    QVariantMap m_params;
    QHash<QString, QString> m_titles;
    QSet<QString> m_readOnlyFields;
    QSet<QString> m_requiredFields;
    mutable QHash<QString, int> m_widths;
    // Row of each Nr, built on the first lookup and dropped whenever rows
    // come or go, so re-reading the 50 items of a sale costs 50 lookups, not
    // a walk through a million rows.
    std::optional<DatabaseError> m_detailFailure; // from a detail, raised after the move
    quint64 m_loads = 0; // rows read from the server so far: undo steps of older rows lapse
    QString m_orderColumn; // windowed when set
    bool m_orderDesc = false;
    bool m_moreBefore = false, m_moreAfter = false;
    WindowKey m_firstKey, m_lastKey; // of the first and last rows fetched
    qlonglong m_frontRank = 0;       // place of the first row held among all
    qlonglong m_total = 0;           // number of all rows (estimated until counted)
    bool m_totalCounted = false;
    mutable QHash<qlonglong, int> m_keyRows;
    mutable bool m_keyRowsValid = false;
    void keysChanged() const {
        m_keyRowsValid = false;
        m_keyRows.clear();
    }
};

} // namespace zelko

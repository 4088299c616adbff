// Dataset: editing and storing (append, insert, edit, post, cancel, delete),
// re-reading stored rows, and putting rows back when a transaction rolls back.

#include "core/Connection.h"
#include "core/Dataset.h"
#include "core/DatasetInternal.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using namespace zelko::datasetinternal;

namespace zelko {

void Dataset::SetValueAt(int fieldIndex, const QVariant& value) {
    if (!Editing()) throw DatabaseError(m_name + u": Dataset not in edit or insert mode"_s);
    if (fieldIndex < 0 || fieldIndex >= m_dataFieldCount)
        throw DatabaseError(m_name + u": Field cannot be modified"_s);
    m_buffer[fieldIndex] = convert(fieldIndex, value);
    m_modified[fieldIndex] = true;
    Q_EMIT rowChanged(m_cur);
}

void Dataset::SetValue(const QString& field, const QVariant& value) {
    const int idx = FieldIndex(field);
    if (idx < 0) throw DatabaseError(m_name + u": Field '"_s + field + u"' not found"_s);
    SetValueAt(idx, value);
}


// ---------------------------------------------------------------- editing

void Dataset::setState(DataState state) {
    if (m_state == state) return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

bool Dataset::Modified() const {
    return Editing() && std::find(m_modified.begin(), m_modified.end(), true) != m_modified.end();
}

void Dataset::CheckBrowseMode() {
    if (Editing()) Post();
}

void Dataset::startNew(bool append) {
    if (!Active())
        throw DatabaseError(m_name + u": Cannot perform this operation on a closed dataset"_s);
    if (!updatable()) throw DatabaseError(m_name + u": Cannot modify a read-only dataset"_s);
    CheckBrowseMode();
    const int at = append ? RecordCount() : std::max(m_cur, 0);
    QVariantList row;
    row.reserve(m_dataFieldCount);
    for (int i = 0; i < m_dataFieldCount; ++i)
        row.append(QVariant(QMetaType(m_fields[i].type)));
    Q_EMIT aboutToInsertRow(at);
    m_rows.insert(at, row);
    keysChanged();
    m_buffer = row;
    m_modified.assign(m_dataFieldCount, false);
    m_cur = at;
    m_eof = m_bof = false;
    setState(DataState::Insert);
    cancelOnRollback();
    Q_EMIT rowInserted(at);
    Q_EMIT currentChanged(m_cur);
    if (m_master) {
        const int link = FieldIndex(m_detailField);
        if (link >= 0 && m_master->Active() && !m_master->IsEmpty())
            SetValueAt(link, m_master->Value(m_masterField));
    }
    if (OnNewRecord) OnNewRecord(*this);
    throwDetailFailure();
}

void Dataset::Append() {
    startNew(true);
}

void Dataset::Insert() {
    startNew(false);
}

void Dataset::Edit() {
    if (Editing()) return;
    if (!Active())
        throw DatabaseError(m_name + u": Cannot perform this operation on a closed dataset"_s);
    if (m_rows.empty() || m_cur < 0)
        throw DatabaseError(m_name + u": Cannot edit an empty dataset"_s);
    if (!updatable()) throw DatabaseError(m_name + u": Cannot modify a read-only dataset"_s);
    m_buffer = m_rows.rowValues(m_cur);
    m_modified.assign(m_dataFieldCount, false);
    setState(DataState::Edit);
    cancelOnRollback();
}

// The stored values of the rows with these Nr values, converted to the
// dataset's columns, by Nr.
QHash<qlonglong, QVariantList> Dataset::readStored(const QList<qlonglong>& keys) {
    QStringList numbers, columns;
    for (qlonglong k : keys) numbers.append(QString::number(k));
    for (int i = 0; i < m_dataFieldCount; ++i) columns.append(backquoted(m_fields[i].name));
    const int key = keyIndex();
    QHash<qlonglong, QVariantList> fresh;
    const std::vector<Row> rows =
        Statement(connection(), u"select "_s + columns.join(u", "_s) + u" from "_s +
                                    backquoted(TableName()) + u" where Nr in ("_s + numbers.join(u',') + u')')
            .Rows();
    for (const Row& row : rows) {
        QVariantList values;
        values.reserve(m_dataFieldCount);
        for (int i = 0; i < m_dataFieldCount; ++i) {
            const QVariant& v = row.Value(i);
            values.append(v.isNull() ? QVariant(QMetaType(m_fields[i].type)) : convert(i, v));
        }
        fresh.insert(row.Long(key), std::move(values));
    }
    return fresh;
}

void Dataset::rereadRow(int row) {
    if (m_held) return;
    const qlonglong nr = m_rows.value(row, keyIndex()).toLongLong();
    QHash<qlonglong, QVariantList> fresh = readStored({nr});
    if (auto it = fresh.find(nr); it != fresh.end()) m_rows.setRow(row, std::move(*it));
}

void Dataset::RefreshRecord() {
    if (!Active() || m_cur < 0 || keyIndex() < 0) return;
    CheckBrowseMode();
    rereadRow(m_cur);
    Q_EMIT rowChanged(m_cur);
}

void Dataset::RefreshRecords(const QList<qlonglong>& keys) {
    const int key = keyIndex();
    if (!Active() || key < 0 || keys.isEmpty() || m_rows.empty()) return;
    CheckBrowseMode();
    if (m_held) return;
    QHash<qlonglong, QVariantList> fresh = readStored(keys);
    for (auto it = fresh.begin(); it != fresh.end(); ++it) {
        const qlonglong nr = it.key();
        const int row = rowOfKey(nr);
        if (row < 0) continue;
        // Read inside a transaction, the row goes back if the work is undone.
        undoOnRollback([nr, old = m_rows.rowValues(row)](Dataset& d) { d.restoreRow(nr, old); });
        m_rows.setRow(row, std::move(*it));
        Q_EMIT rowChanged(row);
    }
}

int Dataset::rowOfKey(qlonglong nr) const {
    const int key = keyIndex();
    if (key < 0) return -1;
    if (!m_keyRowsValid) {
        m_keyRows.reserve(RecordCount());
        qlonglong v = 0;
        for (int row = RecordCount() - 1; row >= 0; --row) // the first row of a key wins
            if (m_rows.integerAt(row, key, &v)) m_keyRows.insert(v, row);
        m_keyRowsValid = true;
    }
    return m_keyRows.value(nr, -1);
}

// Inside a transaction a dataset keeps what it needs to undo its own part
// in memory when the work is rolled back, so the rows shown match the
// database again; an edit begun or left unstored in the work is cancelled.
void Dataset::undoOnRollback(std::function<void(Dataset&)> undo) {
    DbConnection& c = connection();
    if (!c.InTransaction()) return;
    // Rows read again since (a detail that followed another master) are not
    // the rows this step knows: it lapses.
    c.OnRollback([self = QPointer<Dataset>(this), undo = std::move(undo), loads = m_loads] {
        if (self && self->Active() && self->m_loads == loads) undo(*self);
    });
}

void Dataset::cancelOnRollback() {
    undoOnRollback([](Dataset& d) { d.Cancel(); });
}

void Dataset::guarded(void (Dataset::*write)()) {
    if (!BeforeStore || m_held) return (this->*write)();
    const bool own = !connection().InTransaction();
    try {
        Transaction work(connection());
        BeforeStore(*this);
        m_keepEditOnRollback = own;
        (this->*write)();
        m_keepEditOnRollback = false;
        work.Commit();
    } catch (const StoreRefused&) {
        m_keepEditOnRollback = false;
        // The record as stored now, also on screen.
        if (Editing()) Cancel();
        RefreshRecord();
        throw;
    } catch (...) {
        m_keepEditOnRollback = false;
        throw;
    }
}

void Dataset::Post() {
    if (!Editing()) return;
    guarded(&Dataset::postRow);
}

void Dataset::PostLocked() {
    if (!Editing()) return;
    if (!m_held && !connection().InTransaction())
        throw DatabaseError(m_name + u": a record is stored without its check only inside a transaction"_s);
    postRow();
}

void Dataset::postRow() {
    if (!updatable()) throw DatabaseError(m_name + u": Cannot modify a read-only dataset"_s);
    const QString table = backquoted(TableName());
    const int key = keyIndex();
    const bool inserting = m_state == DataState::Insert;
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < m_dataFieldCount; ++i) {
        if (m_modified[i]) {
            columns.append(backquoted(m_fields[i].name));
            values.append(m_buffer[i]);
        }
    }
    try {
        if (m_held) {
            if (inserting && m_buffer[key].isNull()) m_buffer[key] = convert(key, --m_heldKey);
        } else if (inserting) {
            QString sql = u"insert into "_s + table;
            if (columns.isEmpty()) {
                sql += u" () values ()"_s;
            } else {
                QStringList marks(columns.size(), u"?"_s);
                sql += u" ("_s + columns.join(u", "_s) + u") values ("_s + marks.join(u", "_s) +
                       u')';
            }
            Statement insert(connection(), sql);
            for (const QVariant& v : values) insert.Bind(v);
            insert.Execute(); // an insert is never repeated after a lost connection
            const QVariant id = insert.LastInsertId();
            if (id.isValid() && id.toLongLong() != 0 && m_buffer[key].isNull())
                m_buffer[key] = convert(key, id);
        } else if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : columns) sets.append(c + u" = ?"_s);
            Statement update(connection(), u"update "_s + table + u" set "_s + sets.join(u", "_s) +
                                               u" where Nr = ?"_s);
            for (const QVariant& v : values) update.Bind(v);
            // Setting the same values twice changes nothing more: repeatable.
            update.Bind(m_rows.value(m_cur, key)).Execute(true);
        }
    } catch (const DatabaseError&) {
        if (!m_keepEditOnRollback) cancelOnRollback();
        throw;
    }
    const qlonglong nr = m_buffer[key].toLongLong();
    if (inserting) {
        undoOnRollback([nr](Dataset& d) { d.forgetRow(nr); });
    } else {
        undoOnRollback([nr, old = m_rows.rowValues(m_cur)](Dataset& d) { d.restoreRow(nr, old); });
    }
    const bool keyChanged = inserting || m_modified[key];
    m_rows.setRow(m_cur, m_buffer);
    if (keyChanged) keysChanged(); // a new row has its Nr only now
    m_buffer.clear();
    m_modified.clear();
    setState(DataState::Browse);
    // A new record is read back so the column defaults show.
    if (inserting) rereadRow(m_cur);
    Q_EMIT rowChanged(m_cur);
    // A new master record has its key only now: its details follow.
    if (inserting) Q_EMIT currentChanged(m_cur);
    throwDetailFailure();
}

void Dataset::restoreRow(qlonglong nr, const QVariantList& values, int position) {
    if (Editing()) Cancel();
    const int row = rowOfKey(nr);
    if (row >= 0) {
        m_rows.setRow(row, values);
        Q_EMIT rowChanged(row);
        return;
    }
    // A windowed view reads rows it no longer holds from the server again.
    if (Windowed() && position < 0) return;
    // A row deleted in the work comes back where it was.
    const int at = std::clamp(position < 0 ? m_cur : position, 0, RecordCount());
    Q_EMIT aboutToInsertRow(at);
    m_rows.insert(at, values);
    keysChanged();
    m_cur = at;
    m_eof = m_bof = false;
    Q_EMIT rowInserted(at);
    Q_EMIT currentChanged(m_cur);
    throwDetailFailure();
}

void Dataset::forgetRow(qlonglong nr) {
    if (Editing()) Cancel();
    const int row = rowOfKey(nr);
    if (row < 0) return;
    removeRow(row);
    Q_EMIT currentChanged(m_cur);
    throwDetailFailure();
}

// Takes a row out of memory; the cursor stays on its record, or on the row
// that took the removed one's place.
void Dataset::removeRow(int row) {
    Q_EMIT aboutToRemoveRow(row);
    m_rows.erase(row);
    keysChanged();
    if (m_cur > row) --m_cur;
    m_cur = m_rows.empty() ? -1 : std::min(m_cur, RecordCount() - 1);
    m_eof = m_bof = m_rows.empty();
    Q_EMIT rowRemoved(row);
}

void Dataset::Cancel() {
    if (!Editing()) return;
    const int row = m_cur;
    const bool inserting = m_state == DataState::Insert;
    m_buffer.clear();
    m_modified.clear();
    m_state = DataState::Browse; // signalled once the rows are consistent
    if (inserting) removeRow(row);
    Q_EMIT stateChanged(m_state);
    if (inserting)
        Q_EMIT currentChanged(m_cur);
    else
        Q_EMIT rowChanged(row);
    throwDetailFailure();
}

void Dataset::Delete() {
    if (m_state == DataState::Insert) {
        Cancel();
        return;
    }
    if (!Active() || m_rows.empty() || m_cur < 0)
        throw DatabaseError(m_name + u": Cannot perform this operation on an empty dataset"_s);
    if (!updatable()) throw DatabaseError(m_name + u": Cannot modify a read-only dataset"_s);
    if (m_state == DataState::Edit) Cancel();
    guarded(&Dataset::deleteRow);
}

void Dataset::deleteRow() {
    const QVariant nr = m_rows.value(m_cur, keyIndex());
    if (!m_held)
        Statement(connection(), u"delete from "_s + backquoted(TableName()) + u" where Nr = ?"_s)
        .Bind(nr)
        .Execute(true);
    undoOnRollback([nr = nr.toLongLong(), old = m_rows.rowValues(m_cur), at = m_cur](Dataset& d) {
        d.restoreRow(nr, old, at);
    });
    removeRow(m_cur);
    Q_EMIT currentChanged(m_cur);
    throwDetailFailure();
}

} // namespace zelko

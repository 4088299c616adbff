// Dataset: the master-detail link (a detail shows the rows of its master's
// current record and follows its moves).

#include "core/Dataset.h"

#include "core/Connection.h"
#include "core/DatasetInternal.h"

#include "core/Sql.h"

#include <optional>

using namespace Qt::StringLiterals;
using namespace zelko::datasetinternal;

namespace zelko {

// The detail's own select with the link to the master's current record as a
// bound condition, placed where the select can take it (before its order by),
// and ordered by Nr when the select has no order of its own.
QString Dataset::effectiveSql(QVariantMap* params) const {
    *params = m_params;
    if (!m_master) return Sql();
    // -1: no master record, so no lines.
    qlonglong link = -1;
    if (m_master->Active() && !m_master->IsEmpty() && !m_master->IsNull(m_masterField))
        link = m_master->Value(m_masterField).toLongLong();
    const QString name = QString::fromUtf16(kLinkParam);
    params->insert(name, link);
    return SqlWithCondition(Sql(), backquoted(m_detailField) + u" = :"_s + name, u"Nr"_s);
}

void Dataset::SetMaster(Dataset* master, const QString& detailField, const QString& masterField) {
    if (m_master) {
        disconnect(m_masterConn);
        disconnect(m_masterResetConn);
    }
    m_master = master;
    m_detailField = detailField;
    m_masterField = masterField;
    if (m_master) {
        m_masterConn = connect(m_master, &Dataset::currentChanged, this, &Dataset::masterMoved);
        m_masterResetConn = connect(m_master, &Dataset::dataReset, this, &Dataset::masterMoved);
    }
}

void Dataset::masterMoved() {
    if (!Active()) return;
    // A failure here is handed to the master, which raises it once its move
    // is complete: an exception never leaves through the master's signal,
    // where it would keep the master's other followers (a second detail,
    // the fields on screen) on the record left behind.
    try {
        followMaster();
    } catch (const DatabaseError& e) {
        if (m_master && !m_master->m_detailFailure) m_master->m_detailFailure.emplace(e);
    }
}

void Dataset::followMaster() {
    // A detail follows its master: a pending line edit is stored first, as
    // any move of the cursor would do. One the database refuses is undone
    // and reported; it is never dropped without a word.
    std::optional<DatabaseError> unstored;
    if (Editing()) {
        try {
            Post();
        } catch (const DatabaseError& e) {
            Cancel();
            unstored.emplace(u"The line being edited was not stored: "_s + e.message(), e.code());
        }
    }
    try {
        if (m_held)
            keepHeldRows();
        else
            load();
    } catch (const DatabaseError&) {
        // The lines of the record left behind are not shown under the new one.
        Q_EMIT aboutToReset();
        m_rows.clear();
        keysChanged();
        m_cur = -1;
        m_eof = m_bof = true;
        Q_EMIT dataReset();
        Q_EMIT currentChanged(m_cur);
        if (unstored) throw *unstored; // the lost line edit matters most
        throw;
    }
    m_cur = m_rows.empty() ? -1 : 0;
    m_eof = m_rows.empty();
    m_bof = true;
    Q_EMIT dataReset();
    Q_EMIT currentChanged(m_cur);
    throwDetailFailure(); // of this detail's own details
    if (unstored) throw *unstored;
}

void Dataset::keepHeldRows() {
    Q_EMIT aboutToReset();
    const int link = FieldIndex(m_detailField);
    const QVariant master = m_master && m_master->Active() && !m_master->IsEmpty()
                                ? m_master->Value(m_masterField)
                                : QVariant();
    for (int row = RecordCount() - 1; row >= 0; --row)
        if (master.isNull() || link < 0 || m_rows.value(row, link).toLongLong() != master.toLongLong())
            m_rows.erase(row);
    keysChanged();
}

void Dataset::throwDetailFailure() {
    if (!m_detailFailure) return;
    const DatabaseError e = *m_detailFailure;
    m_detailFailure.reset();
    throw e;
}

} // namespace zelko

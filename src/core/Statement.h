#pragma once
// One-off statements: every value bound to a "?" (escaped into the text by
// the driver, one round trip), rows read as typed values,
// a failure always a DatabaseError, and the connection's reconnect rules
// applied (DbConnection::Run). The windows' shared views are Datasets; a
// single read or write outside them is a Statement:
//
//     const int rights = Statement(data.Connection,
//                                  "select Rights from user_db where Nr = ?")
//                            .Bind(userNr).Value<int>(0);
//     Statement(data.Connection, "update stock_db set Qty = Qty - ? where Nr = ?")
//         .Bind(qty).Bind(nr).Execute();

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class QSqlDriver;
class QSqlQuery;

namespace zelko {

class DbConnection;

// The statement with each "?" outside quotes replaced by the next value as
// the driver writes it (text quoted and escaped, NULL for a null value).
// Throws DatabaseError when places and values do not match.
QString SqlWithValues(const QSqlDriver* driver, const QString& sql, const QVariantList& values);

// Throws the failure of a statement run or read on `q` that the driver did
// not report: a result whose rows were cut by a lost link reads as a
// shorter one (or as a statement without rows) otherwise.
void ThrowIfResultCut(const QSqlQuery& q);

// One row of a result.
class Row {
public:
    explicit Row(QVariantList values) : m_values(std::move(values)) {}
    int size() const { return int(m_values.size()); }
    // A column past the row reads as null.
    bool IsNull(int column) const { return cell(column).isNull(); }
    qlonglong Long(int column) const { return cell(column).toLongLong(); }
    int Int(int column) const { return cell(column).toInt(); }
    double Number(int column) const { return cell(column).toDouble(); }
    QString Text(int column) const { return cell(column).toString(); }
    const QVariant& Value(int column) const { return m_values.at(column); }

private:
    const QVariant& cell(int column) const {
        static const QVariant none;
        return column >= 0 && column < m_values.size() ? m_values.at(column) : none;
    }
    QVariantList m_values;
};

// A bounded result of thousands of rows kept as the server sent it: every
// cell's bytes in one buffer, decoded only when asked, instead of a value
// per cell. Whole or an error, as Statement::Rows.
class RawRows {
public:
    int size() const { return m_rows; }
    int columns() const { return m_columns; }
    bool IsNull(int row, int column) const { return m_null[cell(row, column)] != 0; }
    QByteArrayView Bytes(int row, int column) const {
        const std::size_t c = cell(row, column);
        return QByteArrayView(m_bytes.constData() + m_start[c], m_start[c + 1] - m_start[c]);
    }
    QString Text(int row, int column) const { return QString::fromUtf8(Bytes(row, column)); }
    qlonglong Long(int row, int column) const { return Bytes(row, column).toLongLong(); }
    // A decimal in hundredths, exactly ("22.80" gives 2280, "-0.5" gives
    // -50; further places rounded half away from zero); 0 for NULL.
    qint64 Hundredths(int row, int column) const;

private:
    friend class Statement;
    std::size_t cell(int row, int column) const { return std::size_t(row) * m_columns + column; }
    void add(const char* bytes, qsizetype length, bool null);
    int m_rows = 0, m_columns = 0;
    QByteArray m_bytes;
    std::vector<qsizetype> m_start{0}; // where each cell begins; one more for the end
    std::vector<char> m_null;
};

class Statement {
public:
    Statement(DbConnection& connection, QString sql);

    Statement& Bind(const QVariant& value);
    // A write. A change that counts up or down ("Qty = Qty - 1", an insert)
    // is not repeated after a lost connection; pass repeatable when running
    // it twice changes nothing more ("set InvClose = 'Close' where Nr = 7").
    // Returns the rows affected.
    int Execute(bool repeatable = false);
    QVariant LastInsertId() const { return m_lastInsertId; }
    // A read of a bounded result: every row.
    std::vector<Row> Rows();
    // The same, its cells kept as bytes (see RawRows).
    RawRows ReadRaw();
    // The first row, if there is one.
    std::optional<Row> First();
    // The first column of the first row; fallback when there is no row or it is NULL.
    template <class T>
    T Value(T fallback = T()) {
        const std::optional<Row> row = First();
        if (!row || row->size() == 0 || row->IsNull(0)) return fallback;
        return row->Value(0).value<T>();
    }

private:
    DbConnection& m_connection;
    QString m_sql;
    QVariantList m_binds;
    QVariant m_lastInsertId;
};

} // namespace zelko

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

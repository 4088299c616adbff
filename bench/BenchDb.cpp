/*
 * Creates, fills and keeps the benchmark databases on the test server, one per tag and per
 * process. Database() makes each one on first use, runs the caller's fill and opens a TDataForm2
 * connection to it. That form is cached in a static map, so every later call with the same tag
 * reuses both the data and the connection. DropAll() closes every cached form and drops its
 * database, so it must run after the last benchmark that uses them. The rest supports those
 * benchmarks: a bare MySQL client for floor timings, session counters for statements and handler
 * reads, and settings that point a till at a local cache or at a head office reached through one
 * relay per process.
 */
#include "BenchDb.h"

#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "pos/ItemCache.h"
#include "pos/OfflineTill.h"
#include "support/Relay.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QStringList>
#include <map>
#include <mysql.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace zelko::bench {

// Adding the process id keeps databases apart when two benchmark processes share one server. For
// example, pid 4242 with tag "cashup" gives "zb_4242_cashup".
QString DatabaseName(const QString& tag) {
    return u"zb_"_s + QString::number(QCoreApplication::applicationPid()) + u'_' + tag;
}

QString DatabaseName(int count) { return DatabaseName(QString::number(count)); }

namespace {

// Inserts stock rows 1..count, at most 2000 per statement. For example, count 4500 sends three
// statements: rows 1–2000, 2001–4000 and 4001–4500. Each barcode is "6001" followed by the row
// number padded to nine digits, which is the form NextStockBarcode produces.
void fillStock(const QString& db, int count) {
    const int batch = 2000;
    for (int from = 1; from <= count; from += batch) {
        QStringList rows;
        // The prices cycle every 500 rows. For row 1 the cost is 2.25 and the sales price is 3.50.
        for (int i = from; i < from + batch && i <= count; ++i)
            rows.append(
                u"(\"Item %1 description\", 20240101, 20240101, %2, %3, 0, \"6001%4\", %5, 1, "
                "\"False\", 0, \"IT%1\", \"N\", \"Group %6\", \"extra %1\", \"M%1\")"_s.arg(i)
                    .arg((i % 500) + 1.25, 0, 'f', 2)
                    .arg((i % 500) + 2.5, 0, 'f', 2)
                    .arg(i, 9, 10, QChar(u'0'))
                    .arg(i % 37)
                    .arg(i % 20));
        test::ExecOn(db,
                     u"insert into stock_db (Description, DateCreated, DateChanged, CostPrice, "
                     "SalesPrice, SalesPrice2, Barcode, Qty, AlertQty, NonStockItem, StartingQty, "
                     "LMStockNo, Changed, `Group`, ExtraDescr, ModelNo) values "_s +
                         rows.join(u','));
    }
}
} // namespace

namespace {
// Cache of open forms, keyed by tag. A function-local static gives it a single instance for the
// whole process.
std::map<QString, std::unique_ptr<TDataForm2>>& forms() {
    static std::map<QString, std::unique_ptr<TDataForm2>> all;
    return all;
}
} // namespace

int Size(const char* variable, int fallback) {
    // qEnvironmentVariableIntValue yields 0 when the variable is unset or not a number, so those
    // cases fall back, and so do zero and negatives.
    const int n = qEnvironmentVariableIntValue(variable);
    return n > 0 ? n : fallback;
}

int ItemCount() { return Size("ZELKO_BENCH_ITEMS", 10000); }

int SaleCount() { return Size("ZELKO_BENCH_SALES", 5000); }

BareClient::BareClient(const QString& database, const QString& host) {
    const test::ServerInfo s = test::TestServer();
    m_mysql = mysql_init(nullptr);
    // An empty host means the test server's own host. A non-empty one, such as a relay, replaces
    // only the host; user, password and database stay the same.
    if (!mysql_real_connect(m_mysql, (host.isEmpty() ? s.host : host).toUtf8().constData(),
                            s.user.toUtf8().constData(), s.password.toUtf8().constData(),
                            database.toUtf8().constData(), 3306, nullptr, 0))
        throw std::runtime_error(std::string("bare client: ") + mysql_error(m_mysql));
    Query("set names utf8mb4");
}

BareClient::~BareClient() {
    mysql_close(m_mysql);
}

// mysql_use_result streams the rows. They must all be fetched before the next statement can run on
// this connection, which is why the loop drains them even though only their count is returned.
// Statements that return no result set count 0.
long long BareClient::Query(const QByteArray& sql) {
    if (mysql_real_query(m_mysql, sql.constData(), sql.size()) != 0)
        throw std::runtime_error(std::string("bare client: ") + mysql_error(m_mysql));
    long long rows = 0;
    if (MYSQL_RES* res = mysql_use_result(m_mysql)) {
        while (mysql_fetch_row(res)) ++rows;
        mysql_free_result(res);
    }
    return rows;
}

long long BareClient::LastInsertId() const {
    return (long long)mysql_insert_id(m_mysql);
}

// Uses the form's Query4, which it closes before and after, so anything a caller had open in
// Query4 is lost.
qlonglong Questions(TDataForm2& data) {
    Dataset& q = data.Query4;
    q.Close();
    q.SetSql(u"show session status like 'Questions'"_s);
    q.Open();
    const qlonglong n = q.ValueAt(0, 1).toLongLong();
    q.Close();
    return n;
}

qlonglong HandlerReads(TDataForm2& data) {
    Dataset& q = data.Query4;
    q.Close();
    // The underscores are escaped so that LIKE matches them literally and not as single-character
    // wildcards.
    q.SetSql(u"show session status like 'Handler\\_read\\_%'"_s);
    q.Open();
    qlonglong n = 0;
    for (int row = 0; row < q.RecordCount(); ++row) n += q.ValueAt(row, 1).toLongLong();
    q.Close();
    return n;
}

void DropAll() {
    for (auto& [tag, form] : forms()) {
        // The form and its connection are destroyed before its database is dropped.
        form.reset();
        test::DropDatabase(DatabaseName(tag));
    }
    forms().clear();
}

TDataForm2& Database(const QString& tag, const std::function<void(const QString& db)>& fill) {
    // On a first call, operator[] inserts an empty pointer, and that empty pointer is what
    // triggers the creation below. The form is built only after fill returns.
    auto& form = forms()[tag];
    if (!form) {
        const QString db = DatabaseName(tag);
        test::CreateFreshDatabase(db);
        fill(db);
        form = std::make_unique<TDataForm2>(u"bench_"_s + tag);
        const test::ServerInfo s = test::TestServer();
        if (!form->Connection.Open(s.host, db, s.user, s.password))
            throw std::runtime_error(form->Connection.LastError().toStdString());
    }
    return *form;
}

QString NextStockBarcode(int& walk) {
    // walk stays within 0..ItemCount()-1, and the barcode uses walk+1 so that it matches rows
    // 1..count of fillStock. With 10,000 items, walk 0 becomes 13, giving "6001000000014".
    walk = int((qint64(walk) * 7919 + 13) % ItemCount()); // 64 bits: a million items overflow int
    return u"6001%1"_s.arg(walk + 1, 9, 10, QChar(u'0'));
}

void FillTillCache(TDataForm2& data, const QString& dir) {
    data.Settings->WriteString(u"Offline"_s, u"ItemCache"_s, dir + u"/ItemCache.db"_s);
    data.Settings->WriteString(u"Offline"_s, u"Journal"_s, dir + u"/OfflineSales.db"_s);
    data.Settings->WriteString(u"Offline"_s, u"Workstation"_s, u"BENCH"_s);
    ItemCache cache(ItemCachePath(data));
    // Follow is called until it returns false, so the cache holds everything the connection
    // offered up to that point.
    while (cache.Follow(data.Connection)) {}
}

TDataForm2& StockDatabase(int count) {
    return Database(QString::number(count), [count](const QString& db) { fillStock(db, count); });
}

test::Relay& HeadOfficeRelay() {
    // A loopback address of this process's own, as the test servers take theirs.
    const qint64 pid = QCoreApplication::applicationPid();
    // A last octet of 0 or 255 is replaced by 7. For example, pid 70000 gives 127.201.17.112.
    const qint64 last = (pid & 0xff) == 0 || (pid & 0xff) == 255 ? 7 : pid & 0xff;
    // Being static, the relay is built on the first call only; later calls return that same relay.
    static test::Relay relay(
        QStringLiteral("127.%1.%2.%3").arg(200 + (pid >> 16) % 50).arg((pid >> 8) & 0xff).arg(last),
        test::TestServer().host);
    return relay;
}

void PointAtHeadOffice(SettingsFile& s, const QString& hqDatabase) {
    const test::ServerInfo info = test::TestServer();
    s.WriteString(QStringLiteral("Login"), QStringLiteral("DataBase"), hqDatabase);
    s.WriteString(QStringLiteral("Login"), QStringLiteral("UserName"), info.user);
    s.WriteString(QStringLiteral("Login"), QStringLiteral("Password"),
                  EncodePassword(info.password));
    // The head office address is the relay's, so branch traffic to head office passes through the
    // relay.
    s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("HQAddress"),
                  HeadOfficeRelay().Host());
    s.WriteString(QStringLiteral("BranchSetup"), QStringLiteral("BranchNo"), QStringLiteral("3"));
}

} // namespace zelko::bench

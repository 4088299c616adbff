#include "core/BranchViews.h"

#include "core/Connection.h"
#include "core/DatabaseError.h"
#include "core/Statement.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

struct BranchView {
    const char16_t* name;
    // Over head office's database (%1) for branch %2.
    const char16_t* select;
    // What the branch's account may do with it.
    const char16_t* grant;
};

// Only what the branch's runs need: sending its documents, cash-ups and
// payments, fetching its orders, collecting its transfers, importing the
// users, the repair runs' look at its copies.
constexpr BranchView kViews[] = {
    {u"invoice_db", u"SELECT * FROM %1.invoice_db WHERE BranchNo = %2", u"SELECT, INSERT, UPDATE, DELETE"},
    {u"invoiceitem_db",
     u"SELECT * FROM %1.invoiceitem_db WHERE LinkId IN (SELECT Nr FROM %1.invoice_db WHERE BranchNo = %2)",
     u"SELECT, INSERT, UPDATE, DELETE"},
    {u"stock_db", u"SELECT * FROM %1.stock_db WHERE BranchNo = %2", u"SELECT, INSERT, UPDATE, DELETE"},
    {u"cashup_db", u"SELECT * FROM %1.cashup_db WHERE BranchNo = %2", u"SELECT, INSERT, UPDATE"},
    {u"trans_db", u"SELECT * FROM %1.trans_db WHERE BranchNo = %2", u"SELECT, INSERT, UPDATE"},
    {u"stocktrnsfer_db", u"SELECT * FROM %1.stocktrnsfer_db WHERE Branch_no = %2", u"SELECT, UPDATE (Sync)"},
    {u"stocktrnsferitem_db",
     u"SELECT * FROM %1.stocktrnsferitem_db WHERE LinkID IN (SELECT Nr FROM %1.stocktrnsfer_db WHERE "
     u"Branch_no = %2)",
     u"SELECT, UPDATE (Transfered)"},
    {u"branch_db", u"SELECT * FROM %1.branch_db WHERE Nr = %2", u"SELECT"},
    // Head office's own: read only.
    {u"headoffice_stock", u"SELECT * FROM %1.stock_db WHERE BranchNo IS NULL", u"SELECT"},
    {u"user_db", u"SELECT Nr, UserName, Password, Rights FROM %1.user_db WHERE UserName <> 'root'", u"SELECT"},
    {u"schema_version", u"SELECT * FROM %1.schema_version", u"SELECT"},
};

// A name made by the program from a database's name: letters, digits and
// "_" only, so it stands in a statement as it is.
const QString& plainName(const QString& name) {
    const bool plain = std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
    });
    if (name.isEmpty() || !plain || name.size() > 64)
        throw DatabaseError(u"The database name \""_s + name + u"\" cannot be used for branch accounts."_s);
    return name;
}

QString quoted(const QString& name) {
    return u'`' + plainName(name) + u'`';
}

QString hqDatabase(DbConnection& hq) {
    return Statement(hq, u"select database()"_s).Value<QString>();
}

} // namespace

QString BranchDatabaseName(const QString& hqDatabase, int branch) {
    return hqDatabase + u"_b"_s + QString::number(branch);
}

QString BranchAccountName(const QString& database) {
    return u'\'' + plainName(database) + u"'@'%'"_s;
}

std::vector<int> BranchesWithViews(DbConnection& hq) {
    const QString main = hqDatabase(hq);
    const QString prefix = main + u"_b"_s;
    std::vector<int> branches;
    for (const Row& r : Statement(hq, u"select SCHEMA_NAME from information_schema.SCHEMATA where "
                                      "left(SCHEMA_NAME, char_length(?)) = ? order by SCHEMA_NAME"_s)
                            .Bind(prefix)
                            .Bind(prefix)
                            .Rows()) {
        bool ok = false;
        const int branch = r.Text(0).mid(prefix.size()).toInt(&ok);
        if (ok && branch > 0 && BranchDatabaseName(main, branch) == r.Text(0))
            branches.push_back(branch);
    }
    return branches;
}

void InstallBranchViews(DbConnection& hq, int branch, const QString& account) {
    if (branch <= 0) throw DatabaseError(u"Head office (branch 0) has no branch account."_s);
    const QString main = hqDatabase(hq);
    const QString db = quoted(BranchDatabaseName(main, branch));
    const QString from = quoted(main);
    // Table changes commit on their own: each statement may simply run again.
    Statement(hq, u"create database if not exists "_s + db).Execute(true);
    for (const BranchView& v : kViews) {
        const QString select =
            QString::fromUtf16(v.select).replace(u"%1"_s, from).replace(u"%2"_s, QString::number(branch));
        // Head office's own views are read only; the branch's refuse a row of another branch.
        const bool own = QString::fromUtf16(v.grant) != u"SELECT"_s;
        Statement(hq, u"create or replace sql security definer view "_s + db + u'.' +
                          QString::fromUtf16(v.name) + u" as "_s + select +
                          (own ? u" with cascaded check option"_s : QString()))
            .Execute(true);
        if (!account.isEmpty())
            Statement(hq, u"grant "_s + QString::fromUtf16(v.grant) + u" on "_s + db + u'.' +
                              QString::fromUtf16(v.name) + u" to "_s + account)
                .Execute(true);
    }
}

void RefreshBranchViews(DbConnection& hq) {
    const QString main = hqDatabase(hq);
    // Head office's own items as its branches see them, with today's columns.
    Statement(hq, u"create or replace sql security invoker view headoffice_stock as select * from stock_db "
                  "where BranchNo is null"_s)
        .Execute(true);
    for (const int branch : BranchesWithViews(hq)) {
        const QString name = BranchDatabaseName(main, branch);
        const bool hasAccount =
            Statement(hq, u"select count(*) from mysql.global_priv where User = ? and Host = '%'"_s)
                .Bind(name)
                .Value<int>() > 0;
        InstallBranchViews(hq, branch, hasAccount ? BranchAccountName(name) : QString());
    }
}

} // namespace zelko

// zelko-books: the set of books on the command line, standing in for the
// accounting package's own screens.
//
//   zelko-books init DIR [USER ...]   make a set of books with a sample chart
//   zelko-books accounts DIR          the chart of accounts
//   zelko-books documents DIR         document headers with their line totals
//   zelko-books batches DIR           batches with their line counts and sums
//   zelko-books trial-balance DIR [CONTROL]
//                                     the actual totals per account, then the
//                                     sales documents waiting to be posted
//   zelko-books check DIR [CONTROL]   batches balance, documents add up,
//                                     totals equal their transactions
// CONTROL: --debtor-control ID and --creditor-control ID name the control
// accounts (LMDebCntrlAccID, LMCrdCntrlAccID): their totals move with every
// line on a debtor's (creditor's) account, not with lines of their own only.
#include "accounting/Books.h"
#include "core/DatabaseError.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

QString money(double v) { return QString::number(v, 'f', 2); }

// The sample chart: code, description, type (0 ledger, 1 debtor, 3 bank, 4 tax), income/expense.
struct SampleAccount {
    const char16_t* code;
    const char16_t* description;
    int type;
    bool incomeExpense;
};
const SampleAccount kChart[] = {
    {u"1000", u"Sales", 0, true},          {u"2000", u"Cost of Sales", 0, true},
    {u"6200", u"Stock Control", 0, false}, {u"8400", u"Bank", 3, false},
    {u"C001", u"Cash Debtor", 1, false},   {u"L001", u"Lay-Buy Debtor", 1, false},
    {u"9500", u"Output Tax", 4, false},    {u"9510", u"Input Tax", 4, false},
};

int init(const QString& dir, QStringList users) {
    Books::Create(dir);
    Books books(dir);
    // A run attaches at most ten files: the tables the sample fills.
    books.Attach({u"Account.DB"_s, u"Debtor.DB"_s, u"Tax.DB"_s, u"Totals.DB"_s, u"Periods.DB"_s,
                  u"BatTypes.DB"_s, u"User.db"_s, u"Groups.db"_s, u"Global.DB"_s});
    if (books.Value(u"select count(*) from Account.DB"_s).toInt() > 0) {
        err << "zelko-books: " << dir << " already holds a set of books\n";
        return 1;
    }
    if (users.isEmpty()) users = {u"Admin"_s};
    const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
    books.Begin();
    try {
        qlonglong id = 0;
        for (const SampleAccount& a : kChart) {
            ++id; // new books: the counters are set once the sample is in
            const QString code = QString::fromUtf16(a.code);
            books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, BIncomeExpense, "
                       "SMainAccountCode, SSubAccountCode, WAccountTypeID, BSubAccounts, DSysDate) "
                       "values (?, ?, ?, ?, ?, '000', ?, 0, ?)"_s,
                       {code, QString::fromUtf16(a.description), id, a.incomeExpense ? 1 : 0, code.left(3), a.type, now});
            if (a.type == 1)
                books.Exec(u"insert into Debtor.DB (WAccountID, SCode, BOpenItem, BDisabled, DSysDate) "
                           "values (?, ?, 0, 0, ?)"_s,
                           {id, code, now});
            if (a.type == 4) books.Exec(u"insert into Tax.DB (WAccountID) values (?)"_s, {id});
            // Per account: actual rows of periods 0 to 26, budget rows of 0 and 14 to 26.
            for (int period = 0; period <= 26; ++period) {
                books.Exec(u"insert into Totals.DB values (?, ?, 1, 0, ?)"_s, {id, period, now});
                if (period == 0 || period >= 14)
                    books.Exec(u"insert into Totals.DB values (?, ?, 0, 0, ?)"_s, {id, period, now});
            }
        }
        // Twelve periods of the financial year under way, from the 1st of March.
        const QDate today = QDate::currentDate();
        QDate start(today.month() >= 3 ? today.year() : today.year() - 1, 3, 1);
        for (int p = 1; p <= 12; ++p, start = start.addMonths(1))
            books.Exec(u"insert into Periods.DB values (?, ?, ?)"_s,
                       {p, start.toString(Qt::ISODate), start.addMonths(1).addDays(-1).toString(Qt::ISODate)});
        books.Exec(u"insert into BatTypes.DB values (1, 'POS Sales')"_s);
        int n = 0;
        for (const QString& user : users) {
            ++n;
            books.Exec(u"insert into User.db values (?, ?)"_s, {n, user});
            books.Exec(u"insert into Groups.db values (?, ?)"_s, {n, user});
        }
        books.Exec(u"update Global.DB set WNewAccountID = ?, WNewUserID = ?, WNewGroupID = ?, WNewBatchTypeID = 2"_s,
                   {id + 1, n + 1, n + 1});
        books.Commit();
    } catch (...) {
        books.Rollback();
        throw;
    }
    out << "zelko-books: a set of books in " << dir << "\n";
    return 0;
}

int accounts(Books& books) {
    books.Attach({u"Account.DB"_s});
    for (const Row& r : books.Rows(u"select SAccountCode, SDescription, WAccountTypeID, WAccountID from Account.DB "
                                   "order by SAccountCode"_s))
        out << r.Text(0).leftJustified(8) << r.Text(1).leftJustified(36) << " type " << r.Int(2) << "  id "
            << r.Long(3) << "\n";
    return 0;
}

int documents(Books& books) {
    books.Attach({u"DocHead.DB"_s, u"DocLine.DB"_s});
    for (const Row& r : books.Rows(u"select h.WDocID, h.SDocNo, h.WTypeID, h.DDate, h.FDocAmount, "
                                   "(select count(*) from DocLine.DB l where l.WDocID = h.WDocID), "
                                   "(select ifnull(sum(l.FInclusiveAmt), 0) from DocLine.DB l where l.WDocID = h.WDocID) "
                                   "from DocHead.DB h order by h.WDocID"_s))
        out << r.Long(0) << "  " << r.Text(1).leftJustified(16) << " type " << r.Int(2) << "  " << r.Text(3)
            << "  amount " << money(r.Number(4)) << "  lines " << r.Int(5) << " (" << money(r.Number(6)) << ")\n";
    return 0;
}

int batches(Books& books) {
    books.Attach({u"BatCon.DB"_s, u"TransAct.DB"_s});
    for (const Row& r : books.Rows(u"select b.WBatchID, b.SBatchNumber, b.WBatchTypeID, b.BPosted, "
                                   "(select count(*) from TransAct.DB t where t.WBatchID = b.WBatchID), "
                                   "(select ifnull(sum(t.FAmount), 0) from TransAct.DB t where t.WBatchID = b.WBatchID) "
                                   "from BatCon.DB b order by b.WBatchID"_s))
        out << r.Long(0) << "  " << r.Text(1).leftJustified(9) << " type " << r.Int(2)
            << (r.Int(3) ? "  posted" : "  open  ") << "  lines " << r.Int(4) << "  sum " << money(r.Number(5))
            << "\n";
    return 0;
}

// The control accounts named on the command line: account type (1 debtors,
// 2 creditors) by control account.
using Controls = QMap<qlonglong, int>;

int trialBalance(Books& books, const Controls& controls) {
    books.Attach({u"Account.DB"_s, u"Totals.DB"_s, u"DocHead.DB"_s});
    // In cents. A control account repeats its accounts' totals: shown, not added.
    qint64 total = 0;
    for (const Row& r : books.Rows(u"select a.SAccountCode, a.SDescription, ifnull(sum(t.FAmount), 0), a.WAccountID "
                                   "from Account.DB a left join Totals.DB t on t.WAccountID = a.WAccountID "
                                   "and t.BActual = 1 and (t.WPeriodID = 0 or t.WPeriodID >= 14) "
                                   "group by a.WAccountID order by a.SAccountCode"_s)) {
        // Period 0 holds periods 1 to 13 and the lines outside every period.
        const bool control = controls.contains(r.Long(3));
        out << r.Text(0).leftJustified(8) << r.Text(1).leftJustified(36) << money(r.Number(2)).rightJustified(14)
            << (control ? "  (control account, not added)" : "") << "\n";
        if (!control) total += qRound64(r.Number(2) * 100);
    }
    out << QString().leftJustified(44) << money(double(total) / 100.0).rightJustified(14) << "\n";
    // Sales documents the package has not posted yet: what posting them
    // will add (the customer's account, the sales and the tax).
    const std::vector<Row> waiting = books.Rows(
        u"select a.SAccountCode, a.SDescription, sum(h.FDocAmount), sum(h.FTaxAmount), count(*) from DocHead.DB h "
        "left join Account.DB a on a.WAccountID = h.WAccountID where h.WTypeID = 10 and not h.BPosted "
        "group by h.WAccountID order by a.SAccountCode"_s);
    if (waiting.empty()) return 0;
    qint64 amount = 0, tax = 0;
    int documents = 0;
    for (const Row& r : waiting) {
        amount += qRound64(r.Number(2) * 100);
        tax += qRound64(r.Number(3) * 100);
        documents += r.Int(4);
    }
    out << "\nsales documents not yet posted: " << documents << "\n";
    for (const Row& r : waiting)
        out << r.Text(0).leftJustified(8) << r.Text(1).leftJustified(36) << money(r.Number(2)).rightJustified(14)
            << "\n";
    out << QString().leftJustified(8) << u"Sales (without tax)"_s.leftJustified(36)
        << money(-double(amount - tax) / 100.0).rightJustified(14) << "\n";
    out << QString().leftJustified(8) << u"Tax"_s.leftJustified(36) << money(-double(tax) / 100.0).rightJustified(14)
        << "\n";
    return 0;
}

int check(Books& books, const Controls& controls) {
    books.Attach({u"BatCon.DB"_s, u"TransAct.DB"_s, u"DocHead.DB"_s, u"DocLine.DB"_s, u"Totals.DB"_s, u"Account.DB"_s});
    int faults = 0;
    for (const Row& r : books.Rows(u"select WBatchID, sum(FAmount) from TransAct.DB group by WBatchID "
                                   "having round(sum(FAmount), 2) <> 0"_s)) {
        out << "batch " << r.Long(0) << " does not balance: " << money(r.Number(1)) << "\n";
        ++faults;
    }
    for (const Row& r : books.Rows(u"select h.WDocID, h.FDocAmount, ifnull(sum(l.FInclusiveAmt), 0) "
                                   "from DocHead.DB h left join DocLine.DB l on l.WDocID = h.WDocID "
                                   "group by h.WDocID having round(h.FDocAmount - ifnull(sum(l.FInclusiveAmt), 0), 2) <> 0"_s)) {
        out << "document " << r.Long(0) << ": header " << money(r.Number(1)) << ", lines " << money(r.Number(2))
            << "\n";
        ++faults;
    }
    // What each account's totals must hold, in cents, by (account, period):
    // its own lines; a control account also its accounts' lines; period 0
    // the lines of periods 0 to 13 once each.
    QMap<QPair<qlonglong, int>, qint64> expected;
    for (const Row& r : books.Rows(u"select x.WAccountID, x.WPeriodID, ifnull(a.WAccountTypeID, -1), sum(x.FAmount) "
                                   "from TransAct.DB x left join Account.DB a on a.WAccountID = x.WAccountID "
                                   "group by x.WAccountID, x.WPeriodID"_s)) {
        const qint64 cents = qRound64(r.Number(3) * 100);
        QList<qlonglong> accounts{r.Long(0)};
        for (auto c = controls.begin(); c != controls.end(); ++c)
            if (c.value() == r.Int(2)) accounts << c.key();
        for (qlonglong account : accounts) {
            expected[{account, r.Int(1)}] += cents;
            if (r.Int(1) > 0 && r.Int(1) < 14) expected[{account, 0}] += cents;
        }
    }
    for (const Row& r : books.Rows(u"select WAccountID, WPeriodID, FAmount from Totals.DB where BActual = 1 "
                                   "order by WAccountID, WPeriodID, rowid"_s)) {
        // Lines move the first totals row of an account and period.
        const auto key = qMakePair(r.Long(0), r.Int(1));
        const qint64 want = expected.take(key);
        if (qRound64(r.Number(2) * 100) == want) continue;
        out << "account " << r.Long(0) << " period " << r.Int(1) << ": total " << money(r.Number(2))
            << ", transactions " << money(double(want) / 100.0) << "\n";
        ++faults;
    }
    // Lines whose account and period have no totals row at all.
    for (auto left = expected.begin(); left != expected.end(); ++left) {
        if (left.value() == 0) continue;
        out << "account " << left.key().first << " period " << left.key().second
            << ": no totals row, transactions " << money(double(left.value()) / 100.0) << "\n";
        ++faults;
    }
    out << (faults ? QString::number(faults) + u" faults"_s : u"the books are in order"_s) << "\n";
    return faults ? 1 : 0;
}

int usage() {
    err << "usage: zelko-books init DIR [USER ...] | accounts DIR | documents DIR | batches DIR | "
           "trial-balance DIR [CONTROL] | check DIR [CONTROL]\n"
           "CONTROL: --debtor-control ACCOUNTID --creditor-control ACCOUNTID\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) return usage();
    const QString command = args[0], dir = args[1];
    try {
        if (command == u"init") return init(dir, args.mid(2));
        Books books(dir);
        if (command == u"accounts") return accounts(books);
        if (command == u"documents") return documents(books);
        if (command == u"batches") return batches(books);
        Controls controls;
        if (args.size() % 2 != 0) return usage(); // an option without its account
        for (int i = 2; i + 1 < args.size(); i += 2) {
            bool ok = false;
            const qlonglong id = args[i + 1].toLongLong(&ok);
            if (!ok || (args[i] != u"--debtor-control" && args[i] != u"--creditor-control")) return usage();
            if (id != 0) controls.insert(id, args[i] == u"--debtor-control" ? 1 : 2);
        }
        if (command == u"trial-balance") return trialBalance(books, controls);
        if (command == u"check") return check(books, controls);
        return usage();
    } catch (const DatabaseError& e) {
        err << "zelko-books: " << e.message() << "\n";
        return 1;
    }
}

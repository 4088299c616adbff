/*
 * Posts closed sales and lay-buy payments, for one user or for all users, into the accounting
 * books and marks them as sent; it also sends purchase invoices. PerUser and AllUsers check
 * rights, refuse while a cash-up is unaccepted, ask for confirmation and collect the sale numbers.
 * run then checks the books path and the tax account, attaches the book files, and calls postSales
 * followed by postPayments. Both post through a ReceiptsBatch that is closed and restarted
 * whenever the accounting period changes, and records are marked only after their batch is closed.
 * The options (date range, fixed date) shape every selection and posting date, and m_log gathers
 * what was skipped so it can be saved at the end.
 */
#include "cashup/EndOfShift.h"

#include "accounting/Books.h"
#include "accounting/PurchaseDocument.h"
#include "accounting/ReceiptsBatch.h"
#include "accounting/SalesDocument.h"
#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QSet>
#include <optional>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
const QString kNotFinished = u"end of shift didn't finish, with an error, Please Try Again or contact support!"_s;
// Sales are read from the server this many at a time, with their lines.
constexpr std::size_t kReadChunk = 500;

} // namespace

// Gives the receipt a sale brings into the bank, or nothing. A cash debtor's sale receipts its
// whole total, and an on-account sale with nothing tendered receipts nothing. Overpayment is
// capped at the total: 120 tendered on 100 gives 100. Otherwise the receipt is the tendered amount
// plus the premium: 60 tendered with a premium of 5 gives 65.00.
std::optional<double> ReceiptOf(const SaleToPost& sale, const QString& cashDebtor) {
    if (sale.invClose != u"Close") return std::nullopt; // a paid-up lay-buy
    if (sale.glDebNo == cashDebtor) return sale.invTotal;
    if (Cents(sale.ammTendered) == 0) return std::nullopt;
    if (Cents(sale.ammTendered) > Cents(sale.invTotal)) return sale.invTotal;
    return double(Cents(sale.ammTendered) + Cents(sale.premium)) / 100.0;
}

EndOfShift::EndOfShift(TDataForm2& data, Prompts& prompts, Progress& progress)
    : m_data(data), m_prompts(prompts), m_progress(progress), m_options(DefaultOptions(QDate::currentDate())) {}

// The posting date is today, and the range covers today's whole month, from its 1st to its last
// day. For a day in a 30-day month, begin is the 1st and end is the 30th.
EndOfShiftOptions EndOfShift::DefaultOptions(const QDate& today) {
    EndOfShiftOptions o;
    o.date = today;
    o.begin = QDate(today.year(), today.month(), 1);
    o.end = QDate(today.year(), today.month(), today.daysInMonth());
    return o;
}

bool EndOfShift::SetRange(bool ticked) {
    // The range turns on only when the box is ticked and the rights allow it; Refused deals with a
    // refusal. The value returned tells the caller what the box should show.
    m_options.range = ticked && !Refused(m_prompts, Command::EnableEndOfShiftRange, m_data.Rights());
    return m_options.range;
}

QString EndOfShift::rangeClause() const {
    if (!m_options.range) return {};
    // Both bounds are inclusive and compared as yyyymmdd integers from DateToInt. With the range
    // off, nothing is added and every date qualifies.
    return u" and (InvDate >= "_s + QString::number(DateToInt(m_options.begin)) + u") and (InvDate <= "_s +
           QString::number(DateToInt(m_options.end)) + u')';
}

std::vector<EndOfShift::Payment> EndOfShift::payments(const std::optional<QString>& user) {
    std::vector<Payment> list;
    // With lay-buys disabled in settings, there are no payments at all.
    if (!m_data.Settings->ReadBool(u"LayBuySetup"_s, u"Enable"_s, false)) return list;
    Statement select(m_data.Connection, u"Select Nr, Ammount, `Date`, LinkID, PaymentBy from trans_db where ShiftSet "
                                        "is null"_s +
                                            (user ? u" and PaymentBy = ?"_s : QString()) +
                                            u" order by `Date`, Nr"_s);
    if (user) select.Bind(*user);
    for (const Row& r : select.Rows()) list.push_back({r.Long(0), r.Number(1), r.Int(2), r.Text(3), r.Text(4)});
    // The fees cancelled lay-buys kept (what was paid less what was
    // refunded), not yet in the books: by the day of the cancellation, the
    // user the one who refunded (else who sold the lay-buy).
    for (const Row& r :
         Statement(m_data.Connection,
                   u"select d.Nr, sum(t.Ammount), d.CancelDate, concat(ifnull(d.BranchNo, 0), '/', "
                   "d.InvNo), ifnull(max(case when t.Ammount < 0 then t.PaymentBy end), d.InvBy) from "
                   "invoice_db d join trans_db t on t.LinkID = d.InvNo and t.BranchNo <=> d.BranchNo "
                   "where d.InvClose = 'LaybX' and ifnull(d.ShiftSet, '') = '' group by d.Nr order by "
                   "d.CancelDate, d.Nr"_s)
             .Rows()) {
        // The user filter is applied here rather than in the query because this user is worked out
        // inside the select (the refunder, else the seller).
        if (user && r.Text(4) != *user) continue;
        list.push_back({r.Long(0), r.Number(1), r.Int(2), r.Text(3), r.Text(4), true});
    }
    // The two lists are merged by date only. Because the sort is stable, payments stay ahead of
    // fees on the same date, and each keeps its Nr order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Payment& a, const Payment& b) { return a.date < b.date; });
    return list;
}

void EndOfShift::PerUser(const QString& user, bool cashUpUnaccepted) {
    // Without this right, a user who still has a closed sale not cashed up (CUSet null) can't be
    // ended, and Refused reports it.
    if (!Allowed(Command::EndOfShiftPerUserNotCashedUp, m_data.Rights()) &&
        Statement(m_data.Connection, u"select CUSet from invoice_db where InvBy = ? and Invclose = 'Close' and CUSet "
                                     "is null limit 1"_s)
            .Bind(user)
            .First()) {
        Refused(m_prompts, Command::EndOfShiftPerUserNotCashedUp, m_data.Rights());
        return;
    }
    if (cashUpUnaccepted) {
        m_prompts.Message(u"Accept Cash Up First!"_s);
        return;
    }
    if (!m_prompts.YesNo(u"Are you sure you want to do a end of Shift for user "_s + user)) return;
    std::vector<qlonglong> sales;
    // Only sales not yet sent (empty ShiftSet) that are closed or paid-up lay-buys, within the
    // range when it is on, oldest first.
    for (const Row& r : Statement(m_data.Connection, u"select Nr from invoice_db where InvBy = ? and ShiftSet = '' and "
                                                     "(Invclose = 'Close' or InvClose = 'LaybC')"_s +
                                                         rangeClause() + u" Order by InvDate, Nr"_s)
                            .Bind(user)
                            .Rows())
        sales.push_back(r.Long(0));
    run(sales, payments(user));
}

void EndOfShift::AllUsers(bool cashUpUnaccepted) {
    // All users at once needs its own right; the same unaccepted cash-up check and confirmation
    // follow.
    if (Refused(m_prompts, Command::EndOfShiftAllUsers, m_data.Rights())) return;
    if (cashUpUnaccepted) {
        m_prompts.Message(u"Accept Cash Up First!"_s);
        return;
    }
    if (!m_prompts.YesNo(u"Are you sure you want to do a end of Shift for all users"_s)) return;
    std::vector<qlonglong> sales;
    for (const Row& r : Statement(m_data.Connection, u"select Nr from invoice_db where ShiftSet = '' and (Invclose = "
                                                     "'Close' or InvClose = 'LaybC')"_s +
                                                         rangeClause() + u" Order by InvDate, Nr"_s)
                            .Rows())
        sales.push_back(r.Long(0));
    // Payments of every user go along with the sales.
    run(sales, payments(std::nullopt));
}

void EndOfShift::run(const std::vector<qlonglong>& sales, const std::vector<Payment>& payments) {
    const SettingsFile& settings = *m_data.Settings;
    // A problem with the books path stops the run before the books are opened.
    if (const QString problem = Books::PathProblem(settings); !problem.isEmpty()) {
        m_prompts.Message(problem);
        return;
    }
    // With no sales the run stops here, so pending lay-buy payments are not posted either.
    if (sales.empty()) {
        m_prompts.Message(u"Nothing to end of Shift!"_s);
        return;
    }
    try {
        Books books(Books::Path(settings));
        m_log.Clear();
        // A missing LMTaxId reads as 0. The run goes on only when the ID is found in Tax.DB.
        const qlonglong taxId = settings.ReadString(u"LMSetup"_s, u"LMTaxId"_s, u"0"_s).toLongLong();
        if (books.Read(u"Tax.DB"_s, u"select WAccountID from Tax.DB where WAccountID = ?"_s, {taxId}).empty()) {
            m_prompts.Message(u"LM Tax ID not found run stopped?"_s);
            return;
        }
        // Ten files on one binding, so that a document and the receipt
        // batch it belongs to are one unit of work.
        books.HoldBatches();
        books.Attach(
            {u"DocHead.DB"_s, u"DocLine.DB"_s, u"message.DB"_s, u"TransAct.DB"_s, u"Totals.DB"_s});
        books.Attach({u"User.db"_s, u"Account.DB"_s, u"Groups.db"_s, u"Stock.DB"_s},
                     true); // only read
        m_log.Add(u"\"Inv No\",\"Description\""_s);
        postSales(books, sales);
        if (settings.ReadBool(u"LayBuySetup"_s, u"Enable"_s, false)) postPayments(books, payments);
    } catch (const DatabaseError& e) {
        // Any database error is rethrown with the unfinished message in front and its code kept.
        // The log is then neither saved nor is the finish message shown.
        throw DatabaseError(kNotFinished + u"\n\n"_s + e.message(), e.code());
    }
    m_log.SaveWithDialog(m_prompts);
    m_prompts.Message(u"Finished with End of Shift!"_s);
}

void EndOfShift::postSales(Books& books, const std::vector<qlonglong>& sales) {
    const SettingsFile& settings = *m_data.Settings;
    const QString cashDebtor = settings.ReadString(u"LMSetup"_s, u"LMCashDebNo"_s, QString());
    const SalesPosting posting(settings);
    // The batch starts with user 0; each posted sale sets its own user before its receipt is
    // added.
    ReceiptsBatch batch(books, settings, 0, [this](const QString& m) { m_prompts.Message(m); });
    // The sales posted in the open batch, marked once it is committed.
    std::vector<std::pair<qlonglong, QString>> posted;
    // Commits the batch and only then marks its sales as sent. If a run stops between the two, the
    // sales are in the books but unmarked, and a later run meets them as AlreadyThere and marks
    // them without posting again.
    auto close = [&](const QDate& date) {
        batch.Close(date);
        MarkSalesPosted(m_data.Connection, posted);
        posted.clear();
    };
    batch.Start();
    ProgressRun progress(m_progress, u"End of Shift Progress"_s, int(sales.size()));
    // The period of the sales in the open batch (none before the first).
    std::optional<int> previousPeriod;
    QDate previousDate;
    // Sale numbers are read in chunks of kReadChunk. For 1200 keys, that is reads of 500, 500 and
    // 200.
    for (std::size_t from = 0; from < sales.size(); from += kReadChunk) {
        const std::vector<qlonglong> keys(sales.begin() + from,
                                          sales.begin() + std::min(sales.size(), from + kReadChunk));
        const std::vector<SaleToPost> read = ReadSalesToPost(m_data.Connection, keys);
        auto next = read.begin();
        for (const qlonglong nr : keys) {
            // read is walked in step with keys, so it must come back in key order. A key with no
            // matching row is reported and skipped without advancing next.
            if (next == read.end() || next->nr != nr) {
                m_prompts.Message(u"Invoice not found?"_s);
                continue;
            }
            const SaleToPost& sale = *next++;
            QDate date;
            int period = 0;
            // A fixed date puts every sale on one date and one period, so the batch is never
            // split.
            if (m_options.fixedDate) {
                date = m_options.date;
                period = books.PeriodOf(date);
            } else {
                date = IntToDate(sale.invDate.toInt());
                period = books.PeriodOf(date);
                // A new accounting period closes the batch of the last one.
                if (previousPeriod && period != *previousPeriod && !posted.empty()) {
                    // The batch is closed under the period and last date of the sales it holds
                    // before the new period's batch starts.
                    batch.SetPeriod(*previousPeriod);
                    close(previousDate);
                    batch.Start();
                }
            }
            batch.SetPeriod(period);
            previousPeriod = period;
            previousDate = date;
            const QString number = SalesDocumentNumber(sale);
            qlonglong account = 0, user = 0;
            const SalePosting written =
                WriteSalesDocument(books, posting, m_data.Connection, sale, m_log, number, date, &account, &user);
            // A skipped sale neither joins the batch nor advances the progress.
            if (written == SalePosting::Skipped) continue;
            if (written == SalePosting::AlreadyThere) {
                // Its document and receipt went in with an earlier batch.
                MarkSalesPosted(m_data.Connection, {{sale.nr, number}});
                progress.Step();
                continue;
            }
            posted.emplace_back(sale.nr, number);
            batch.SetUser(user);
            // WriteSalesDocument fills in account and user. A sale that ReceiptOf gives no receipt
            // still has its document posted and is marked with the batch.
            if (const std::optional<double> receipt = ReceiptOf(sale, cashDebtor))
                batch.AddReceipt(QString(), account, *receipt, date);
            progress.Step();
        }
    }
    // A batch in which nothing was posted is given up: no bank line, no
    // control record (its number stays unused).
    if (!posted.empty()) close(previousDate);
}

void EndOfShift::postPayments(Books& books, const std::vector<Payment>& payments) {
    const SettingsFile& settings = *m_data.Settings;
    // The lay-buy account. Its 'LB' references already in TransAct.DB are read once below, so that
    // nothing is posted twice.
    const qlonglong account = settings.ReadString(u"LMSetup"_s, u"LMLayBuyCredAccNo"_s, QString()).toLongLong();
    // A cancelled lay-buy's fee becomes income: the lay-buy account gives it
    // up, the fee account and the output tax account take it, VAT included
    // at Setup's rate. The bank is not moved.
    const qlonglong feeAccount =
        settings.ReadString(u"LMSetup"_s, u"LMLayBuyFeeAccNo"_s, QString()).toLongLong();
    const qlonglong taxAccount = settings.ReadString(u"LMSetup"_s, u"LMTaxId"_s, QString()).toLongLong();
    const double vat = settings.ReadFloat(u"Settings"_s, u"Vat"_s, 14);
    // Payments whose lines a run stopped before marking them left in the
    // books: marked now, never posted twice.
    QSet<QString> inBooks;
    for (const Row& r : books.Rows(u"select SReference from TransAct.DB where WAccountID = ? and SReference like "
                                   "'LB%'"_s,
                                   {account}))
        inBooks.insert(r.Text(0));
    // The first book user is the fallback. A payment whose user isn't found keeps whichever user
    // the previous payment set.
    qlonglong user = books.Value(u"select WUserID from User.db order by rowid limit 1"_s, {}, 0).toLongLong();
    ReceiptsBatch batch(books, settings, user, [this](const QString& m) { m_prompts.Message(m); });
    const int today = DateToInt(QDate::currentDate());
    // Stamps the given trans_db rows with today's yyyymmdd as their ShiftSet, in a single update.
    auto mark = [&](const std::vector<qlonglong>& nrs) {
        if (nrs.empty()) return;
        QStringList keys;
        for (qlonglong nr : nrs) keys.append(QString::number(nr));
        Statement(m_data.Connection, u"update trans_db set ShiftSet = ? where nr in ("_s + keys.join(u',') + u')')
            .Bind(today)
            .Execute(true);
    };
    std::vector<qlonglong> posted; // in the open batch
    std::vector<std::pair<qlonglong, QString>> postedFees;
    // Commits the batch, then marks its payments and fees, the same order and reason as the sales'
    // close.
    auto close = [&](const QDate& date) {
        batch.Close(date);
        mark(posted);
        posted.clear();
        if (!postedFees.empty()) MarkSalesPosted(m_data.Connection, postedFees);
        postedFees.clear();
    };
    batch.Start();
    ProgressRun progress(m_progress, u"Payments End of Shift Progress"_s, int(payments.size()));
    const int begin = DateToInt(m_options.begin), end = DateToInt(m_options.end);
    std::optional<int> previousPeriod;
    QDate batchDate;
    for (const Payment& p : payments) {
        // Only payments strictly inside the range; the others wait.
        if (m_options.range && (p.date <= begin || p.date >= end)) continue;
        int period = 0;
        if (m_options.fixedDate) {
            period = books.PeriodOf(m_options.date);
            batchDate = m_options.date;
        } else {
            period = books.PeriodOf(IntToDate(p.date));
            // A new period closes the open batch when it holds either payments or fees.
            if (previousPeriod && period != *previousPeriod && (!posted.empty() || !postedFees.empty())) {
                batch.SetPeriod(*previousPeriod);
                close(batchDate);
                batch.Start();
            }
            batchDate = IntToDate(p.date);
        }
        batch.SetPeriod(period);
        previousPeriod = period;
        // Each payment is posted under the book user with the same user name as PaymentBy.
        const QVariant found = books.Value(u"select WUserID from User.db where SUserName = ?"_s, {p.by});
        if (found.isNull())
            m_prompts.Message(u"LM User Not Found!"_s);
        else
            user = found.toLongLong();
        batch.SetUser(user);
        if (p.fee) {
            const QString reference = u"LBX"_s + QString::number(p.nr);
            const qint64 fee = Cents(p.amount);
            // The fee's reference starts with LB, so a fee already in the books is found among the
            // references read above.
            if (fee <= 0 || inBooks.contains(reference)) {
                // Nothing kept, or in the books already: marked, not posted.
                MarkSalesPosted(m_data.Connection, {{p.nr, reference}});
            } else if (feeAccount == 0) {
                m_log.Add(Quoted(p.linkId) + u',' +
                          Quoted(u"Lay-buy cancellation fee not posted: no Lay Buy Fee Acc ID in "
                                 "Ledgermate Setup"_s) +
                          u',' + Quoted(p.by));
            } else {
                // The fee includes VAT, so the tax is its share scaled by vat over 100 + vat, both
                // in hundredths. At a rate of 15, a 115.00 fee gives 15.00 tax and 100.00 for the
                // fee account.
                const qint64 tax = ScaledCents(double(fee) / 100.0, qint64(std::llround(vat * 100)),
                                               qint64(std::llround((100 + vat) * 100)));
                const QDate when = IntToDate(p.date);
                // These lines sum to zero: the lay-buy account gives up the fee, and the fee and
                // tax accounts take it.
                batch.AddReceipt(reference, account, -double(fee) / 100.0, when);
                batch.AddReceipt(reference, feeAccount, double(fee - tax) / 100.0, when);
                if (tax != 0) batch.AddReceipt(reference, taxAccount, double(tax) / 100.0, when);
                postedFees.emplace_back(p.nr, reference);
            }
            progress.Step();
            continue;
        }
        // The lay-buy's number is the payment's link.
        const QString reference = u"LB"_s + QString::number(p.nr) + u'-' + p.linkId;
        // Only the first 15 characters of the reference are looked up among those read from the
        // books. A match is logged and marked at once, not posted again.
        if (inBooks.contains(reference.left(15))) {
            m_log.Add(Quoted(reference) + u',' + Quoted(u"Payment already in Ledgermate, marked as sent"_s) + u',' +
                      Quoted(p.by));
            mark({p.nr});
            progress.Step();
            continue;
        }
        // An ordinary payment is a single receipt line on the lay-buy account, dated on the
        // payment's day.
        batch.AddReceipt(reference, account, p.amount, IntToDate(p.date));
        posted.push_back(p.nr);
        progress.Step();
    }
    // As with sales, a batch that holds nothing is given up instead of closed.
    if (!posted.empty() || !postedFees.empty()) close(batchDate);
}

void EndOfShift::SendPurchases() {
    if (Refused(m_prompts, Command::SendPurchaseInvToLM, m_data.Rights())) return;
    // Without the books nothing can be sent: said before anything is selected.
    if (const QString problem = Books::PathProblem(*m_data.Settings); !problem.isEmpty()) {
        m_prompts.Message(problem);
        return;
    }
    if (!m_prompts.YesNo(
            u"Are you sure you want to Close all Purchase invoices! (NOT REVERSABLE)"_s))
        return;
    // Each invoice with how the log names it: branch/number and who made it.
    const std::vector<Row> purchases =
        Statement(m_data.Connection,
                  u"select Nr, ifnull(BranchNo, 0), InvNo, InvBy from invoice_db where InvClose = "
                  "'PurcC' and ((BranchNo = 0) or (BranchNo is null)) and ShiftSet = ''"_s +
                      rangeClause() + u" order by InvNo"_s)
            .Rows();
    // The books are opened only after the invoices are selected and the run is confirmed.
    Books books(Books::Path(*m_data.Settings));
    const PurchasePosting posting(*m_data.Settings);
    // Without the posting's input tax account in the books, nothing is sent.
    if (!HasInputTaxAccount(books, posting)) {
        m_prompts.Message(u"LM Tax ID nor found run stopped?"_s);
        return;
    }
    books.Attach(PurchaseSendFiles());
    m_log.Clear();
    m_log.Add(u"\"Inv No\",\"Description\""_s);
    {
        ProgressRun progress(m_progress, u"Closing Purchase orders"_s, int(purchases.size()));
        // Each invoice is sent on its own. NotFound and Skipped are logged, and a PurchaseRefused
        // is logged before the next invoice is tried; any other exception ends the run.
        for (const Row& purchase : purchases) {
            auto logged = [&](const QString& why) {
                m_log.Add(Quoted(purchase.Text(1) + u'/' + purchase.Text(2)) + u',' + Quoted(why) +
                          u',' + Quoted(purchase.Text(3)));
            };
            // One invoice the books refuse is logged, and the run goes on.
            try {
                const PurchaseSent sent = SendPurchaseInvoice(books, posting, m_data.Connection,
                                                              purchase.Long(0), m_log, false);
                if (sent == PurchaseSent::NotFound)
                    logged(u"Inv can't be found inv skipped"_s);
                else if (sent == PurchaseSent::Skipped)
                    logged(u"Something went wrong Purchase inv skipped"_s);
            } catch (const PurchaseRefused& e) {
                logged(e.message() + u" Purchase inv skipped"_s);
            }
            progress.Step();
        }
    }
    // The progress scope has already ended before the log's save dialog opens.
    m_log.SaveWithDialog(m_prompts);
}

} // namespace zelko

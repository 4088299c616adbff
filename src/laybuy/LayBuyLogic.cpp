/*
 * Runs the lay-buy window in two modes: Pos turns the sale just rung up at the till into a
 * lay-buy, and Main lists every lay-buy for payments, cancellation and statements. It works on the
 * shared InvoiceTable (the current lay-buy) and TransQuery (that lay-buy's trans_db rows, reloaded
 * by Refresh), and fills m_view for the window. Money is kept as whole cents in qint64 and becomes
 * a double only where rows are written. Accept, DoPayment and CancelLayBuy each reread the invoice
 * row under a row lock in one transaction, decide again on what is stored, write, commit, and only
 * then open the drawer and print through LayBuyWindows.
 */
#include "laybuy/LayBuyLogic.h"

#include "core/Connection.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "pos/InvoiceLogic.h"
#include "pos/Receipts.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace zelko {

// ChoosePaymentType accepts only these; the chosen text is stored as typed in trans_db's
// PaymentType.
const QStringList LayBuyLogic::kPaymentTypes = {u"Cash"_s, u"CreditCard"_s, u"Cheque"_s, u"Other"_s};
// Indexed by the list's column number in SortByColumn: column 0 sorts by InvNo, column 6 by
// InvClose.
const QStringList LayBuyLogic::kSortFields = {u"InvNo"_s,  u"ClientName"_s, u"ClientVatNo"_s,
                                              u"InvDate"_s, u"InvBy"_s,      u"InvTotal"_s,
                                              u"InvClose"_s};

namespace {
// Cents as a plain two-decimal number; for example, 12345 gives 123.45.
QString money(qint64 cents) { return QString::number(double(cents) / 100.0, 'f', 2); }
// Work another till may hold a lock on is done again as a whole.
constexpr int kAttempts = 4;
// The lay-buy's row is waited for a few seconds (for update wait 3), not
// for the server's lock timeout: another till is then changing it.
constexpr int kLockWaitTimeout = 1205;
const QString kChangedElsewhere =
    u"Another workstation is changing this lay-buy right now. Nothing was stored: try again in a moment."_s;

// The row read under lock; its lock waited for three seconds, then said so
// (not a lock error the work would wait out again).
std::optional<Row> lockedRow(DbConnection& connection, const QString& sql, const QVariant& nr) {
    // A lock wait that ran out (error code kLockWaitTimeout) becomes a DatabaseError with
    // kChangedElsewhere as its text, and every other error passes on unchanged. No row means the
    // Nr is no longer stored, and each caller checks for that.
    try {
        return Statement(connection, sql).Bind(nr).First();
    } catch (const DatabaseError& e) {
        if (e.code() == kLockWaitTimeout) throw DatabaseError(kChangedElsewhere);
        throw;
    }
}
// The same refusal is used before the lock and again under it, so the user sees the same words
// either way.
const QString kOnlyOpenLayBuys = u"Payments are taken only on an open lay-buy (\"LaybO\")."_s;
const QString kOnlyOpenCancelled = u"Only an open lay-buy (\"LaybO\") can be cancelled."_s;
// A deposit, payment or refund of a lay-buy (its number and branch): money
// the drawer took in or paid out.
void storeLayBuyMoney(DbConnection& connection, const QString& description, qint64 cents,
                      const QVariant& date, const QVariant& invNo, const QString& type,
                      const QString& user, const QVariant& branch) {
    // The amount is signed: a deposit or payment is positive and a refund negative, so summing a
    // lay-buy's rows gives what the shop holds for it.
    Statement(
        connection,
        u"insert into trans_db(Description,Ammount,Date,LinkID,PaymentType,PaymentBy,BranchNo) "
        "values (?, ?, ?, ?, ?, ?, ?)"_s)
        .Bind(description)
        .Bind(double(cents) / 100.0)
        .Bind(date)
        .Bind(invNo)
        .Bind(type)
        .Bind(user)
        .Bind(branch)
        .Execute();
}
// A receipt's line: caption left, amount right, 34 characters.
QString row(const QString& caption, qint64 cents) {
    const QString value = FormatMoney(double(cents) / 100.0);
    // The caption is padded or cut to leave room for a space and the amount. Example: an amount of
    // 8 characters leaves 25 for the caption, and 25 + 1 + 8 = 34.
    return caption.leftJustified(33 - value.size(), u' ', true) + u' ' + value;
}
} // namespace

// The TransQuery SQL is set once here; Refresh only changes its two parameters. The <=> operator
// also matches when both branch numbers are null.
LayBuyLogic::LayBuyLogic(TDataForm2& data, Prompts& prompts, LayBuyWindows& windows)
    : m_data(data), m_prompts(prompts), m_windows(windows) {
    // A lay-buy's deposit and payments: its number and its branch, as another
    // branch's lay-buy may carry the same number.
    m_data.TransQuery.SetSql(
        u"select * from trans_db where LinkID = :LinkID and BranchNo <=> :BranchNo order by Nr"_s);
}

// ---------------------------------------------------------------- opening

void LayBuyLogic::OpenPos(double saleTotal) {
    m_mode = Mode::Pos;
    // The sale is remembered by its Nr so that Accept finds it again even if the list has moved.
    // The total is kept in cents.
    m_saleNr = m_data.InvoiceTable.Value(u"Nr"_s);
    m_saleTotal = Cents(saleTotal);
    m_view.setupVisible = true;
    m_view.setupTotal = FormatMoney(saleTotal);
    m_view.setupPremium.clear();
    const SettingsFile& s = *m_data.Settings;
    // Term and deposit start from LayBuySetup in the settings. The deposit is that percent of the
    // sale, rounded by RoundBiased at -2 and shown with two decimals; for example, 10 percent of
    // 2000.00 gives 200.00.
    m_view.term = QString::number(s.ReadInteger(u"LayBuySetup"_s, u"Term"_s, 0));
    const double percent = s.ReadFloat(u"LayBuySetup"_s, u"Deposit"_s, 0);
    m_view.deposit = QString::number(RoundBiased(-2, percent * saleTotal / 100.0), 'f', 2);
    Refresh();
}

void LayBuyLogic::OpenMain() {
    m_mode = Mode::Main;
    m_view.setupVisible = false;
    // Main mode starts sorted by lay-buy number, ascending.
    m_order = u"InvNo"_s;
    loadList();
}

void LayBuyLogic::loadList() {
    Dataset& list = m_data.InvoiceTable;
    list.Close();
    list.SqlClear();
    // Only lay-buy rows are listed: open (LaybO), paid up (LaybC) and cancelled (LaybX), in
    // m_order, which may end in DESC.
    list.SqlAdd(
        u"select * from invoice_db where InvClose='LaybO' or InvClose='LaybC' or InvClose='LaybX' order by "_s +
        m_order);
    list.Open();
    if (!m_data.InvoiceItemTable.Active()) m_data.InvoiceItemTable.Open();
    Refresh();
}

void LayBuyLogic::Refresh() {
    Dataset& inv = m_data.InvoiceTable;
    Dataset& payments = m_data.TransQuery;
    const bool any = inv.Active() && !inv.IsEmpty();
    payments.Close();
    // The payments are reloaded for the current lay-buy. With none current, both parameters are 0.
    payments.SetParam(u"LinkID"_s, any ? inv.Value(u"InvNo"_s) : QVariant(0));
    payments.SetParam(u"BranchNo"_s, any ? inv.Value(u"BranchNo"_s) : QVariant(0));
    payments.Open();
    const qint64 total = any ? Cents(inv.Number(u"InvTotal"_s)) : 0;
    m_view.total = money(total);
    m_view.cancelled.clear();
    if (any && inv.Text(u"InvClose"_s) == u"LaybX") {
        // What came in, what went back, and the fee the shop kept; nothing
        // is owed on a cancelled lay-buy.
        const std::optional<Row> sums =
            Statement(m_data.Connection,
                      u"select sum(greatest(Ammount, 0)), -sum(least(Ammount, 0)) from trans_db "
                      "where LinkID = ? and BranchNo <=> ?"_s)
                .Bind(inv.Value(u"InvNo"_s))
                .Bind(inv.Value(u"BranchNo"_s))
                .First();
        // Example: a deposit of 100.00, a payment of 50.00 and a refund of -120.00 give paid
        // 150.00, refunded 120.00 and fee kept 30.00.
        const qint64 paid = sums ? Cents(sums->Number(0)) : 0;
        const qint64 refunded = sums ? Cents(sums->Number(1)) : 0;
        m_view.paid = money(paid);
        m_view.owing = money(0);
        m_view.cancelled = u"Cancelled "_s + IntToDateText(inv.Integer(u"CancelDate"_s)) +
                           u": refunded R "_s + money(refunded) + u", fee kept R "_s +
                           money(paid - refunded);
    } else {
        // Otherwise owing is the total minus the signed sum of the rows; for example, a 1200.00
        // total with 450.00 paid gives 750.00.
        const qint64 paid = any ? paidCents() : 0;
        m_view.paid = money(paid);
        m_view.owing = money(total - paid);
    }
    // The amount to pay starts as the monthly premium and the date as today. The payment type must
    // be chosen again after every refresh, so a type picked for one lay-buy is never used for
    // another.
    m_view.amountToPay = any ? money(Cents(inv.Number(u"Premium"_s))) : QString();
    m_view.paymentDate = QDate::currentDate();
    m_view.detailsEditable = false;
    m_typeChosen = false;
    m_view.paymentType.clear();
}

qint64 LayBuyLogic::paidCents() {
    const Dataset& inv = m_data.InvoiceTable;
    return PaidOnLayBuyCents(m_data.Connection, inv.Value(u"InvNo"_s), inv.Value(u"BranchNo"_s));
}

qint64 PaidOnLayBuyCents(DbConnection& connection, const QVariant& invNo,
                         const QVariant& branchNo) {
    // Sums deposits, payments and refunds, with their signs, for one lay-buy number on one branch.
    // 0.0 is the fallback passed to Value.
    return Cents(Statement(connection, u"SELECT Sum(Ammount) as Total FROM trans_db "
                                       "where LinkID = ? and BranchNo <=> ?"_s)
                     .Bind(invNo)
                     .Bind(branchNo)
                     .Value<double>(0.0));
}

// ---------------------------------------------------------------- set-up

void LayBuyLogic::ChoosePaymentType(const QString& type) {
    // Any other text leaves the earlier choice as it was.
    if (!kPaymentTypes.contains(type)) return;
    m_view.paymentType = type;
    m_typeChosen = true;
}

std::optional<qint64> LayBuyLogic::typedCents(const QString& text, const QString& what) {
    // A text that ParseCents refuses is reported with the field's name, and the caller stops.
    const std::optional<qint64> cents = ParseCents(text);
    if (!cents) {
        m_prompts.Message(u"'"_s + text + u"' is not a valid "_s + what + u"."_s);
        return std::nullopt;
    }
    return cents;
}

std::optional<int> LayBuyLogic::typedTerm() {
    bool ok = false;
    const int term = m_view.term.trimmed().toInt(&ok);
    // Example: 12 passes; 0, 121, 6.5 or an empty text is refused.
    if (!ok || term < 1 || term > 120) {
        m_prompts.Message(u"The term must be a whole number of months from 1 to 120."_s);
        return std::nullopt;
    }
    return term;
}

void LayBuyLogic::CalculatePremium() {
    const std::optional<int> term = typedTerm();
    if (!term) return;
    const std::optional<qint64> deposit = typedCents(m_view.deposit, u"deposit"_s);
    if (!deposit) return;
    // Only shows the premium, (total - deposit) / term; for example, 1200.00 with a 200.00 deposit
    // over 10 months shows 100.00. Nothing is stored.
    m_view.setupPremium = FormatMoney(RoundMoney(double(m_saleTotal - *deposit) / 100.0 / *term));
}

void LayBuyLogic::Accept() {
    if (!m_typeChosen) {
        m_prompts.Message(u"Choose Payment Type first!"_s);
        return;
    }
    // Nothing is written for input that gives no premium.
    const std::optional<int> term = typedTerm();
    if (!term) return;
    const std::optional<qint64> deposit = typedCents(m_view.deposit, u"deposit"_s);
    if (!deposit) return;
    // Example: on a 500.00 sale, a deposit of 500.00 is allowed and pays it up; 500.01 or -1.00 is
    // refused.
    if (*deposit < 0 || *deposit > m_saleTotal) {
        m_prompts.Message(u"The deposit must be from 0.00 to the lay-buy's total, "_s +
                          money(m_saleTotal) + u"."_s);
        return;
    }
    if (!m_prompts.YesNo(u"Are all the client detail filled out!"_s)) return;
    Dataset& inv = m_data.InvoiceTable;
    // The sale handed over by the till, whatever row the list shows now.
    if (!m_saleNr.isValid() || (inv.Value(u"Nr"_s) != m_saleNr && !inv.Locate(u"Nr"_s, m_saleNr)))
        throw DatabaseError(u"The sale is no longer stored."_s);
    // A sale already stored as an open lay-buy is left as it is, with no message.
    if (inv.StoredValue(u"InvClose"_s).toString() == u"LaybO") return;

    // The premium in cents, rounded to the nearest cent. Example: 100000 - 20000 over 12 months
    // gives 6667.
    const qint64 premium = std::llround(double(m_saleTotal - *deposit) / *term);
    const int settingTerm = m_data.Settings->ReadInteger(u"LayBuySetup"_s, u"Term"_s, 0);
    // A deposit of the whole total pays the lay-buy up at once.
    const bool paidUp = *deposit == m_saleTotal;
    // The whole transaction is tried up to kAttempts times. A retryable error waits through
    // WaitBeforeRetry and starts again from the locked read; any other error, or the last one, is
    // thrown.
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction work(m_data.Connection);
            // Decided on the row as stored, under lock: another till, or an
            // answer lost after a commit, never makes a lay-buy twice, and a
            // sale closed meanwhile never becomes one.
            const std::optional<Row> stored =
                lockedRow(m_data.Connection,
                          u"select InvClose, InvNo, InvDate, BranchNo from invoice_db "
                          "where Nr = ? for update wait 3"_s,
                          m_saleNr);
            if (!stored) throw DatabaseError(u"The sale is no longer stored."_s);
            // A sale that is no longer Open is not changed. The commit ends the transaction and
            // releases the lock, and the shown row is reloaded. A sale now stored as LaybO (by
            // another till or by an earlier try) passes with no message.
            if (stored->Text(0) != u"Open") {
                work.Commit();
                inv.RefreshRecord();
                if (stored->Text(0) != u"LaybO")
                    m_prompts.Message(
                        u"Only an open sale can become a lay-buy: this sale is stored as \""_s +
                        stored->Text(0) + u"\"."_s);
                return;
            }
            // A sale that already has a number keeps it; one with 0 takes the next sales number
            // inside this transaction.
            const qlonglong number = stored->Long(1) != 0 ? stored->Long(1) : NextSalesNumber(m_data);
            inv.Edit();
            inv.SetValue(u"InvNo"_s, number);
            inv.SetValue(u"InvClose"_s, paidUp ? u"LaybC"_s : u"LaybO"_s);
            if (paidUp) inv.SetValue(u"InvDate"_s, DateToInt(QDate::currentDate()));
            inv.SetValue(u"InvTotal"_s, double(m_saleTotal) / 100.0);
            inv.SetValue(u"AmmTendered"_s, double(m_saleTotal) / 100.0);
            inv.SetValue(u"TermMonths"_s, settingTerm);
            inv.SetValue(u"Premium"_s, double(premium) / 100.0);
            inv.SetValue(u"InvoiceType"_s, u"LayBuy"_s);
            inv.Post();
            // The deposit is booked under the lay-buy's number with the sale's stored date and
            // branch, even when it is 0.00.
            storeLayBuyMoney(m_data.Connection, u"Deposit"_s, *deposit, stored->Value(2), number,
                             m_view.paymentType, m_data.LoggedInUser, stored->Value(3));
            // Paid up: the goods leave the shop now.
            if (paidUp) StoreClosedSale(m_data);
            work.Commit();
            break;
        } catch (const DatabaseError& e) {
            // An edit left open by the failed try is dropped, so the next try or the user starts
            // from the row as stored.
            if (inv.Editing()) inv.Cancel(); // the sale as stored
            if (e.Retryable() && attempt < kAttempts) {
                WaitBeforeRetry(attempt);
                continue;
            }
            throw;
        }
    }
    // Only what is stored opens the drawer and prints.
    m_windows.OpenDrawer();
    // The sale is printed with the Other kind once, after the loop has stored it, and the window
    // is asked to close.
    m_windows.PrintSale(u"Other"_s);
    m_view.closeWindow = true;
}

// ---------------------------------------------------------------- payments

void LayBuyLogic::DoPayment() {
    Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty()) return;
    if (inv.StoredValue(u"InvClose"_s).toString() != u"LaybO") {
        m_prompts.Message(kOnlyOpenLayBuys);
        return;
    }
    const std::optional<qint64> amount = typedCents(m_view.amountToPay, u"amount"_s);
    if (!amount) return;
    if (*amount <= 0) {
        m_prompts.Message(u"A payment must be more than 0.00."_s);
        return;
    }
    // The first check uses the loaded row, before any lock; it is made again under lock below.
    if (*amount > Cents(inv.Number(u"InvTotal"_s)) - paidCents()) {
        m_prompts.Message(u"You paying of too much for this Lay Buy account!"_s);
        return;
    }
    if (!m_typeChosen) {
        m_prompts.Message(u"Choose Payment type first!"_s);
        return;
    }
    const QString type = m_view.paymentType;
    // An invalid payment date falls back to today. It is stored as a day number on the payment
    // row.
    const int date = DateToInt(m_view.paymentDate.isValid() ? m_view.paymentDate : QDate::currentDate());
    for (int attempt = 1;; ++attempt) {
        try {
            Transaction work(m_data.Connection);
            // The lay-buy's row under lock: two tills paying the same lay-buy
            // take turns, and each sees what the other paid.
            const std::optional<Row> stored = lockedRow(
                m_data.Connection,
                u"select InvClose, InvNo, InvTotal, BranchNo, Days30, Days60, Days90, Days120 "
                "from invoice_db where Nr = ? for update wait 3"_s,
                inv.Value(u"Nr"_s));
            if (!stored) throw DatabaseError(u"The lay-buy is no longer stored."_s);
            // Owing is worked out from what is stored now, so a payment taken at another till
            // since the window loaded is counted.
            const qint64 owing =
                Cents(stored->Number(2)) -
                PaidOnLayBuyCents(m_data.Connection, stored->Value(1), stored->Value(3));
            const QString refusal = stored->Text(0) != u"LaybO" ? kOnlyOpenLayBuys
                                    : *amount > owing
                                        ? u"You paying of too much for this Lay Buy account!"_s
                                        : QString();
            // A refusal under lock still commits, which ends the transaction. The row and the
            // payments are then reloaded, so the window shows what the other till did.
            if (!refusal.isEmpty()) {
                work.Commit();
                inv.RefreshRecord();
                Refresh();
                m_prompts.Message(refusal);
                return;
            }
            storeLayBuyMoney(m_data.Connection, u"Payment"_s, *amount, date, stored->Value(1), type,
                             m_data.LoggedInUser, stored->Value(3));
            // Paying exactly what is owed closes the lay-buy. Example: with 300.00 owing, a
            // payment of 300.00 sets LaybC and today's InvDate.
            const bool paidUp = *amount == owing;
            inv.Edit();
            if (paidUp) {
                // The goods leave the shop now.
                inv.SetValue(u"InvClose"_s, u"LaybC"_s);
                inv.SetValue(u"InvDate"_s, DateToInt(QDate::currentDate()));
            }
            // The oldest bucket that holds money is reduced (columns 7 to 4 of
            // the row read: Days120, Days90, Days60, Days30); Days30 may go below 0.
            int column = 4;
            // Example: with Days120 at 0, Days90 at 150.00 and Days60 at 100.00, column 6 is found
            // and Days90 becomes 150.00 minus the amount. When all three are 0 or below, Days30 is
            // reduced.
            for (int c = 7; c > 4; --c)
                if (Cents(stored->Number(c)) > 0) {
                    column = c;
                    break;
                }
            // Columns 4 to 7 give the names Days30 to Days120 through (column - 3) * 30; for
            // example, 6 gives Days90.
            inv.SetValue(u"Days"_s + QString::number((column - 3) * 30),
                         double(Cents(stored->Number(column)) - *amount) / 100.0);
            inv.Post();
            // The closed sale is stored in the same transaction as the payment that paid it up.
            if (paidUp) StoreClosedSale(m_data);
            work.Commit();
            break;
        } catch (const DatabaseError& e) {
            if (inv.Editing()) inv.Cancel();
            if (e.Retryable() && attempt < kAttempts) {
                WaitBeforeRetry(attempt);
                continue;
            }
            throw;
        }
    }
    // The view is reloaded from what was stored before the drawer opens and the receipt reads the
    // totals.
    Refresh();
    m_windows.OpenDrawer();
    // The instalment's receipt: what was paid now and in all, what is owed.
    QStringList lines = receiptHead(u"LAY-BUY PAYMENT"_s);
    const QString dash(34, u'-');
    // Paid to date and Owing are read again from trans_db after the commit, so they include this
    // payment.
    lines << dash << row(u"Paid now ("_s + type + u')', *amount)
          << row(u"Lay-buy total"_s, Cents(inv.Number(u"InvTotal"_s)))
          << row(u"Paid to date"_s, paidCents())
          << row(u"Owing"_s, Cents(inv.Number(u"InvTotal"_s)) - paidCents()) << dash;
    // This line is added only when this payment closed the lay-buy, as read from the reloaded
    // InvClose.
    if (inv.Text(u"InvClose"_s) == u"LaybC") lines << u"PAID UP: the goods may be collected"_s;
    printReceipt(u"Lay Buy Payment"_s, lines);
}

QStringList LayBuyLogic::receiptHead(const QString& title) const {
    const Dataset& inv = m_data.InvoiceTable;
    // The lines of client.txt head the receipt, followed by a blank line only when there are any.
    QStringList lines = TextFileLines(QDir(m_data.ProgramDir).filePath(u"client.txt"_s));
    if (!lines.isEmpty()) lines << QString();
    lines << title
          << u"Lay Buy No: "_s + QString::number(inv.Integer(u"BranchNo"_s)) + u" / "_s +
                 QString::number(inv.Integer(u"InvNo"_s))
          << u"Name: "_s + inv.Text(u"ClientName"_s)
          << u"Date: "_s + QDate::currentDate().toString(ShortDateFormat()) + u"  By: "_s +
                 m_data.LoggedInUser;
    return lines;
}

void LayBuyLogic::printReceipt(const QString& title, const QStringList& lines) {
    const SettingsFile& s = *m_data.Settings;
    // The receipt printer is set by Comport in ComportSection. When it is empty or 0 nothing is
    // printed, but the callers still open the drawer.
    const QString comport = s.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s).trimmed();
    if (comport.isEmpty() || comport == u"0") return; // no receipt printer here
    QStringList all = lines;
    // The lines of footer.txt follow a blank line at the end of every receipt.
    all << QString() << TextFileLines(QDir(m_data.ProgramDir).filePath(u"footer.txt"_s));
    PrintOnReceiptPrinter(
        s,
        [this](const QString& t, const std::function<void(PageWriter&)>& render) {
            // The pages go to the window's PrintPages, which does the printing.
            m_windows.PrintPages(t, render);
        },
        title, all);
}

void LayBuyLogic::CancelLayBuy() {
    Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty()) return;
    // Needs the LayBuyCancel right; when it is refused, nothing changes.
    if (Refused(m_prompts, Command::LayBuyCancel, m_data.Rights())) return;
    if (inv.StoredValue(u"InvClose"_s).toString() != u"LaybO") {
        m_prompts.Message(kOnlyOpenCancelled);
        return;
    }
    // The fee comes from CancelFee in LayBuySetup and must parse as 0.00 or more.
    const std::optional<qint64> fee =
        ParseCents(m_data.Settings->ReadString(u"LayBuySetup"_s, u"CancelFee"_s, u"0"_s));
    if (!fee || *fee < 0) {
        m_prompts.Message(u"The cancellation fee in Setup is no amount of 0.00 or more."_s);
        return;
    }
    const qint64 paid = paidCents();
    // The fee is kept out of what was paid. Example: paid 300.00 with a fee of 50.00 refunds
    // 250.00; paid 30.00 with a fee of 50.00 refunds 0.00, and the fee shown is 30.00.
    const qint64 refund = std::max<qint64>(0, paid - *fee);
    // A payment type is needed only when money goes back.
    if (refund > 0 && !m_typeChosen) {
        m_prompts.Message(u"Choose Payment type first!"_s);
        return;
    }
    const QString type = m_view.paymentType;
    const QString number = QString::number(inv.Integer(u"BranchNo"_s)) + u" / "_s +
                           QString::number(inv.Integer(u"InvNo"_s));
    if (!m_prompts.YesNo(u"Cancel lay-buy "_s + number + u" of "_s + inv.Text(u"ClientName"_s) +
                         u"? Paid "_s + money(paid) + u", cancellation fee "_s +
                         money(std::min(*fee, paid)) + u", refund "_s + money(refund) +
                         (refund > 0 ? u" in "_s + type : QString()) +
                         u". The goods stay in stock."_s))
        return;
    // RetryingLocks runs the lambda on m_data.Connection, and the lambda's bool becomes cancelled:
    // false when refused under lock.
    const bool cancelled = RetryingLocks(m_data.Connection, [&] {
        try {
            Transaction work(m_data.Connection);
            // Under lock: a payment or cancellation at another till meanwhile
            // is seen, and the refund is what the question said.
            const std::optional<Row> stored = lockedRow(
                m_data.Connection,
                u"select InvClose, InvNo, BranchNo from invoice_db where Nr = ? for update wait 3"_s,
                inv.Value(u"Nr"_s));
            if (!stored) throw DatabaseError(u"The lay-buy is no longer stored."_s);
            // The sum paid is compared with the sum the question showed, so the refund stored is
            // the one the user agreed to.
            const QString refusal =
                stored->Text(0) != u"LaybO" ? kOnlyOpenCancelled
                : PaidOnLayBuyCents(m_data.Connection, stored->Value(1), stored->Value(2)) != paid
                    ? u"A payment on this lay-buy was taken at another workstation meanwhile. "
                      u"Nothing was cancelled: look at it again."_s
                    : QString();
            if (!refusal.isEmpty()) {
                work.Commit();
                inv.RefreshRecord();
                Refresh();
                m_prompts.Message(refusal);
                return false;
            }
            // The refund is stored as a negative amount dated today; when there is no refund, no
            // trans_db row is added.
            if (refund > 0)
                storeLayBuyMoney(m_data.Connection, u"Refund"_s, -refund,
                                 DateToInt(QDate::currentDate()), stored->Value(1), type,
                                 m_data.LoggedInUser, stored->Value(2));
            inv.Edit();
            // LaybX with today's CancelDate marks the lay-buy cancelled; Refresh then shows paid,
            // refunded and fee from trans_db.
            inv.SetValue(u"InvClose"_s, u"LaybX"_s);
            inv.SetValue(u"CancelDate"_s, DateToInt(QDate::currentDate()));
            inv.SetValue(u"SyncHQ"_s, QVariant()); // head office learns of it with the next send
            inv.Post();
            work.Commit();
            return true;
        } catch (const DatabaseError&) {
            if (inv.Editing()) inv.Cancel(); // the lay-buy as stored
            throw;
        }
    });
    if (!cancelled) return;
    Refresh();
    // Only what is stored opens the drawer and prints.
    if (refund > 0) m_windows.OpenDrawer();
    const QString dash(34, u'-');
    // The receipt uses the values worked out before the lock, which the check under lock showed
    // still match.
    printReceipt(
        u"Lay Buy Cancelled"_s,
        receiptHead(u"LAY-BUY CANCELLED"_s)
            << dash << row(u"Paid"_s, paid) << row(u"Cancellation fee"_s, std::min(*fee, paid))
            << row(u"Refunded ("_s + (refund > 0 ? type : u"none"_s) + u')', refund) << dash);
}

void LayBuyLogic::PrintStatement() {
    const Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty()) return;
    // The statement is printed by the window with the LayBuy kind.
    m_windows.PrintSale(u"LayBuy"_s);
}

// ---------------------------------------------------------------- the list

void LayBuyLogic::SortByColumn(int column) {
    if (column < 0 || column >= kSortFields.size()) return;
    const QString& field = kSortFields[column];
    // Clicking the same column again makes the order descending; a third click, with m_order then
    // ending in DESC, goes back to ascending.
    m_order = m_order == field ? field + u" DESC"_s : field;
    loadList();
}

void LayBuyLogic::SearchFor(Search kind, const QString& text) {
    const QString field = kind == Search::InvNo ? u"InvNo"_s : kind == Search::Name ? u"ClientName"_s
                                                                                    : u"ClientVatNo"_s;
    // Locate is called with the options {true, true}; whatever row is current afterwards gets its
    // payments reloaded.
    m_data.InvoiceTable.Locate(field, text, {true, true});
    Refresh();
}

void LayBuyLogic::EditDetails() {
    m_view.detailsEditable = true;
}

void LayBuyLogic::SaveDetails() {
    Dataset& inv = m_data.InvoiceTable;
    m_view.detailsEditable = false;
    // Posts only when an edit is open, then rereads the row from the database.
    if (inv.Editing()) {
        inv.Post();
        inv.RefreshRecord();
    }
}

void LayBuyLogic::SetInvoiceDate(const QDate& date) {
    Dataset& inv = m_data.InvoiceTable;
    // An invalid date or 30 December 1899 is ignored, as is a call with no current lay-buy.
    if (!date.isValid() || date == QDate(1899, 12, 30) || !inv.Active() || inv.IsEmpty()) return;
    const int picked = DateToInt(date);
    // The row is put in edit only when the date differs; SaveDetails posts it later.
    if (inv.IsNull(u"InvDate"_s) || inv.Integer(u"InvDate"_s) != picked) {
        if (!inv.Editing()) inv.Edit();
        inv.SetValue(u"InvDate"_s, picked);
    }
}

void LayBuyLogic::Close() {
    // In mode "POS" the views stay open for the sale window.
    if (m_mode == Mode::Pos) return;
    // Main mode closes both views and sets the invoice SQL back to the whole table for whatever
    // uses it next.
    m_data.TransQuery.Close();
    m_data.InvoiceTable.Close();
    m_data.InvoiceTable.SetSql(u"select * from invoice_db"_s);
}

} // namespace zelko

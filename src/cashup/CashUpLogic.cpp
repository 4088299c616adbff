#include "cashup/CashUpLogic.h"

#include "cashup/CashUpSlip.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Sql.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "pos/OfflineJournal.h"

#include <QDateTime>
#include <QDir>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Stamps go out in batches of keys, each a short statement.
constexpr std::size_t kStampBatch = 1000;

// Stamps the rows of these keys still unstamped; returns how many it stamped.
// The update locks each row it stamps, so a row another cash-up stamped
// first is not counted here.
std::size_t stamp(TDataForm2& data, const QString& table, const QVariant& value,
                  const std::vector<qlonglong>& keys) {
    std::size_t stamped = 0;
    for (std::size_t from = 0; from < keys.size(); from += kStampBatch) {
        QStringList nrs;
        for (std::size_t i = from; i < std::min(keys.size(), from + kStampBatch); ++i)
            nrs.append(QString::number(keys[i]));
        stamped += std::size_t(
            Statement(data.Connection, u"update "_s + table +
                                           u" set CUSet = ? where CUSet is null and Nr in ("_s +
                                           nrs.join(u',') + u')')
                .Bind(value)
                .Execute(true));
    }
    return stamped;
}
} // namespace

QString CashUpLogic::ColumnPart(Tender tender) {
    switch (tender) {
    case Tender::Cash: return u"Cash"_s;
    case Tender::CreditCard: return u"CreditCard"_s;
    case Tender::Cheques: return u"Cheques"_s;
    case Tender::Other: return u"Other"_s;
    }
    return {};
}

CashUpLogic::CashUpLogic(TDataForm2& data, Prompts& prompts, CashUpWindows& windows)
    : m_data(data), m_prompts(prompts), m_windows(windows) {}

void CashUpLogic::Open() {
    const SettingsFile& s = *m_data.Settings;
    m_view.otherCaption = s.ReadString(u"Settings"_s, u"OtherDescr"_s, u"Other"_s);
    m_manager = !Refused(m_prompts, Command::CashUpOtherUsers, m_data.Rights()); // refused silently
    m_view.users.clear();
    if (m_manager) {
        for (const Row& row : Statement(m_data.Connection, u"SELECT UserName FROM user_db"_s).Rows())
            m_view.users.append(row.Text(0));
    } else {
        for (const Row& row : Statement(m_data.Connection, u"SELECT UserName FROM user_db Where UserName = ?"_s)
                                  .Bind(m_data.LoggedInUser)
                                  .Rows())
            m_view.users.append(row.Text(0));
    }
    SelectUser(m_view.users.contains(m_data.LoggedInUser) ? m_data.LoggedInUser : m_view.users.value(0));
    m_view.realVisible = m_manager;
    m_view.countVisible = m_manager;
    m_view.endOfShiftAllUsersEnabled = m_manager;
    const QString lmPath = s.ReadString(u"LMSetup"_s, u"LMPath"_s, QString());
    m_view.endOfShiftEnabled = !lmPath.isEmpty() && QDir(lmPath).exists();
}

void CashUpLogic::SelectUser(const QString& user) {
    // A cashier sees only their own; a cash-up being counted stays.
    if (Unaccepted() || !m_view.users.contains(user)) return;
    m_view.user = user;
    // The user's cash-ups, newest first, however many there are: the one
    // shown and printed is theirs.
    Dataset& cashUp = m_data.CashUpTable;
    cashUp.Close();
    cashUp.SetSql(u"select * from cashup_db where `User` = "_s + SqlQuote(user));
    cashUp.SetWindowOrder(u"Nr"_s, true);
    cashUp.Open();
}

bool CashUpLogic::Unaccepted() const {
    return m_data.CashUpTable.Editing();
}

void CashUpLogic::StartCashUp() {
    const QString user = m_view.user;
    if (user.isEmpty()) return;
    if (!m_prompts.YesNo(u"Are you sure you want to do cash up for user "_s + user)) return;
    // Sales this till made while the server was away are counted with the
    // rest: stored first, or the cash-up waits for them.
    if (const int waiting = StoreWaitingOfflineSales(m_data); waiting > 0) {
        m_prompts.Message(u"This till has "_s + QString::number(waiting) +
                          u" sales not yet stored on the server; they will be counted when it returns."_s);
        return;
    }
    Dataset& cashUp = m_data.CashUpTable;
    if (cashUp.Editing()) cashUp.Cancel(); // a cash-up started before and not accepted
    m_view.countVisible = true;
    m_windows.OpenDrawer();

    const QString other = m_data.Settings->ReadString(u"Settings"_s, u"OtherDescr"_s, u"Other"_s);
    ShiftFigures figures;
    std::vector<qlonglong> sales, payments, moves;
    {
        // One snapshot of the database for all the sums and the rows they
        // cover: a sale closed at another till meanwhile is in none of them.
        Transaction snapshot(m_data.Connection);
        figures = ReadShiftFigures(m_data.Connection, user, other);
        const std::pair<QString, std::vector<qlonglong>*> keys[] = {
            {u"SELECT Nr FROM invoice_db where (CUSet is null) and (InvBy = ?) and (Invclose = \"Close\")"_s,
             &sales},
            {u"SELECT Nr FROM trans_db where (CUSet is null) and (PaymentBy = ?)"_s, &payments},
            {u"select Nr from cashmove_db where CUSet is null and `User` = ?"_s, &moves}};
        for (const auto& [sql, into] : keys)
            for (const Row& row : Statement(m_data.Connection, sql).Bind(user).Rows())
                into->push_back(row.Long(0));
        snapshot.Commit();
    }
    // The takings by tender (the float is no takings); the drawer's cash
    // is counted against them with the float, paid in and paid out.
    const qint64 real[kTenders] = {figures.tenders[0], figures.tenders[1], figures.tenders[2],
                                   figures.tenders[3]};
    if (std::all_of(std::begin(real), std::end(real), [](qint64 c) { return c == 0; }) &&
        figures.floatTotal == 0 && figures.paidIns == 0 && figures.paidOuts == 0) {
        m_prompts.Message(u"There is nothing to cashup!"_s);
        return;
    }
    cashUp.Append();
    cashUp.SetValue(u"Date"_s, DateToInt(QDate::currentDate()));
    cashUp.SetValue(u"User"_s, user);
    for (int t = 0; t < kTenders; ++t)
        cashUp.SetValue(u"Real"_s + ColumnPart(Tender(t)) + u"Total"_s, double(real[t]) / 100.0);
    cashUp.SetValue(u"FloatTotal"_s, double(figures.floatTotal) / 100.0);
    cashUp.SetValue(u"PaidInTotal"_s, double(figures.paidIn) / 100.0);
    cashUp.SetValue(u"PaidOutTotal"_s, double(figures.paidOut) / 100.0);
    cashUp.SetValue(u"TotalInvoices"_s, qlonglong(sales.size()));
    m_sales = std::move(sales);
    m_payments = std::move(payments);
    m_moves = std::move(moves);
    m_figures = figures;
}

void CashUpLogic::SetCounted(Tender tender, const QString& text) {
    Dataset& cashUp = m_data.CashUpTable;
    if (!Unaccepted()) return;
    const QString column = u"Count"_s + ColumnPart(tender) + u"Total"_s;
    const QString caption = tender == Tender::Other ? m_view.otherCaption : ColumnPart(tender);
    if (text.trimmed().isEmpty()) {
        cashUp.SetValue(column, QVariant());
        if (tender == Tender::Cash) cashUp.SetValue(u"CashCount"_s, QVariant());
        return;
    }
    const std::optional<qint64> cents = ParseCents(text);
    if (!cents || *cents < 0) {
        m_prompts.Message(u"The counted "_s + caption + u" total must be an amount of 0.00 or more, not '"_s +
                          text + u"'."_s);
        return;
    }
    cashUp.SetValue(column, double(*cents) / 100.0);
    // A count by notes and coins stays only while it is what the cash says.
    if (tender == Tender::Cash && CashCountTotal(cashUp.Text(u"CashCount"_s)) != *cents)
        cashUp.SetValue(u"CashCount"_s, QVariant());
}

void CashUpLogic::AcceptCashUp() {
    Dataset& cashUp = m_data.CashUpTable;
    if (!Unaccepted()) return;
    cashUp.SetValue(u"TimeStamp"_s, QDateTime::currentDateTime().toString(ShortDateFormat() + u' ' + LongTimeFormat()));
    // What was typed, to put back on screen when the accept fails.
    QVariantList typed;
    for (const FieldInfo& f : cashUp.Fields())
        typed.append(cashUp.Value(f.name));
    // The record and the stamps together or not at all; stamped are exactly
    // the sales and payments the totals were made of. One that another
    // workstation's cash-up stamped meanwhile makes this one wrong: nothing
    // is stored and the cash-up is started again.
    bool counted = true;
    try {
        Transaction work(m_data.Connection);
        cashUp.Post();
        const QVariant nr = cashUp.Value(u"Nr"_s);
        counted = stamp(m_data, u"invoice_db"_s, nr, m_sales) == m_sales.size() &&
                  stamp(m_data, u"trans_db"_s, DateToInt(QDate::currentDate()), m_payments) ==
                      m_payments.size() &&
                  stamp(m_data, u"cashmove_db"_s, nr, m_moves) == m_moves.size();
        if (counted) {
            // The Z report is the figures this cash-up counted, kept with it.
            Statement(m_data.Connection, u"update cashup_db set ZReport = ? where Nr = ?"_s)
                .Bind(zReport(cashUp).join(u'\n'))
                .Bind(nr)
                .Execute(true);
            work.Commit();
        }
    } catch (const DatabaseError&) {
        // The counts stay on screen; Accept may be pressed again.
        if (cashUp.Editing()) cashUp.Cancel();
        cashUp.Append();
        for (std::size_t i = 0; i < cashUp.Fields().size(); ++i)
            if (const FieldInfo& f = cashUp.Fields()[i];
                !f.calculated && f.name != u"Nr" && !typed[int(i)].isNull())
                cashUp.SetValueAt(int(i), typed[int(i)]);
        throw;
    }
    m_sales.clear();
    m_payments.clear();
    m_moves.clear();
    if (!counted) {
        if (cashUp.Editing()) cashUp.Cancel();
        m_prompts.Message(
            u"Some of the sales or payments of this cash up were cashed up at another workstation "
            "meanwhile. Nothing was stored: start the cash up again."_s);
    }
}

void CashUpLogic::CountCash(const QStringList& counts) {
    if (!Unaccepted()) return;
    QString error;
    const std::optional<qint64> total = CountTotal(Denominations(*m_data.Settings), counts, &error);
    if (!total) {
        m_prompts.Message(error);
        return;
    }
    m_data.CashUpTable.SetValue(u"CountCashTotal"_s, double(*total) / 100.0);
    const QString count = StoredCashCount(Denominations(*m_data.Settings), counts);
    m_data.CashUpTable.SetValue(u"CashCount"_s, count.isEmpty() ? QVariant() : QVariant(count));
}

void CashUpLogic::PrintSlip() {
    const Dataset& cashUp = m_data.CashUpTable;
    if (!cashUp.Active() || cashUp.IsEmpty() || cashUp.Editing() || cashUp.Text(u"TimeStamp"_s).isEmpty() ||
        cashUp.Text(u"User"_s) != m_view.user) {
        m_prompts.Message(u"Accept the cash up first!"_s);
        return;
    }
    const CashUpSlip slip = SlipOf(cashUp, m_view.otherCaption, !m_manager);
    m_windows.PrintPages(u"Cash Up"_s, [slip](PageWriter& page) { PrintCashUpSlip(slip, page); });
}

QStringList CashUpLogic::zReport(const Dataset& cashUp) const {
    ShiftReportHead head;
    head.title = u"Z REPORT"_s;
    head.cashUpNr = cashUp.Integer(u"Nr"_s);
    head.user = cashUp.Text(u"User"_s);
    head.printedAt = cashUp.Text(u"TimeStamp"_s);
    head.otherCaption = m_view.otherCaption;
    head.client = TextFileLines(QDir(m_data.ProgramDir).filePath(u"client.txt"_s));
    head.counted = true;
    for (int t = 0; t < kTenders; ++t)
        head.count[t] = Cents(cashUp.Number(u"Count"_s + ColumnPart(Tender(t)) + u"Total"_s));
    head.cashCount = CashCountLines(cashUp.Text(u"CashCount"_s));
    head.vatPercent = m_data.Settings->ReadFloat(u"Settings"_s, u"Vat"_s, 14);
    return ShiftReportLines(head, m_figures);
}

void CashUpLogic::XReport() {
    if (m_view.user.isEmpty()) return;
    CashDrawer(m_data, m_prompts, m_windows).XReport(m_view.user);
}

void CashUpLogic::PrintZReport() {
    const Dataset& cashUp = m_data.CashUpTable;
    if (!cashUp.Active() || cashUp.IsEmpty() || cashUp.Editing() ||
        cashUp.Text(u"TimeStamp"_s).isEmpty()) {
        m_prompts.Message(u"Accept the cash up first!"_s);
        return;
    }
    PrintStoredZReport(m_data, m_prompts, m_windows, cashUp.Value(u"Nr"_s).toLongLong());
}

void PrintStoredZReport(TDataForm2& data, Prompts& prompts, DrawerWindows& windows,
                        qlonglong cashUpNr) {
    if (Refused(prompts, Command::ShiftReports, data.Rights())) return;
    const std::optional<Row> stored =
        Statement(data.Connection, u"select ZReport from cashup_db where Nr = ?"_s)
            .Bind(cashUpNr)
            .First();
    if (!stored || stored->IsNull(0)) {
        prompts.Message(
            u"This cash up has no Z report: it was made before the program kept them."_s);
        return;
    }
    PrintOnReceiptPrinter(*data.Settings, windows, u"Z Report"_s, stored->Text(0).split(u'\n'));
}

bool CashUpLogic::CloseQuery() {
    if (!Unaccepted()) return true;
    if (!m_prompts.YesNo(u"Do you want to exit without saving?"_s)) return false;
    m_data.CashUpTable.Cancel();
    return true;
}

void CashUpLogic::Close() {
    m_data.CashUpTable.Close();
}

} // namespace zelko

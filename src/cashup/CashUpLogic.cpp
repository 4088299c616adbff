#include "cashup/CashUpLogic.h"

#include "cashup/CashUpSlip.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Sql.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QDateTime>
#include <QDir>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// A sale's InvoiceType and a payment's PaymentType per tender (the other
// sale code is Settings/OtherDescr).
const char16_t* const kSaleCodes[] = {u"Cash", u"CreditCard", u"Cheques", nullptr};
const char16_t* const kPaymentCodes[] = {u"Cash", u"CreditCard", u"Cheque", u"Other"};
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
    Dataset& cashUp = m_data.CashUpTable;
    if (cashUp.Editing()) cashUp.Cancel(); // a cash-up started before and not accepted
    m_view.countVisible = true;
    m_windows.OpenDrawer();

    const QString other = m_data.Settings->ReadString(u"Settings"_s, u"OtherDescr"_s, u"Other"_s);
    qint64 real[kTenders] = {};
    qlonglong invoices = 0;
    std::vector<qlonglong> sales, payments;
    {
        // One snapshot of the database for all the sums and the rows they
        // cover: a sale closed at another till meanwhile is in none of them.
        Transaction snapshot(m_data.Connection);
        for (int t = 0; t < kTenders; ++t) {
            const QString saleCode = kSaleCodes[t] ? QString::fromUtf16(kSaleCodes[t]) : other;
            real[t] += Cents(Statement(m_data.Connection,
                                       u"SELECT Sum(InvTotal) as Total FROM invoice_db where (InvoiceType = ?) and "
                                       "(CUSet is null) and (InvBy = ?) and (Invclose = \"Close\")"_s)
                                 .Bind(saleCode)
                                 .Bind(user)
                                 .Value<double>(0.0));
            real[t] += Cents(Statement(m_data.Connection,
                                       u"SELECT Sum(Ammount) as Total FROM trans_db where (PaymentType = ?) and "
                                       "(CUSet is null) and (PaymentBy = ?)"_s)
                                 .Bind(QString::fromUtf16(kPaymentCodes[t]))
                                 .Bind(user)
                                 .Value<double>(0.0));
        }
        // Split tenders, and the sales this cash-up counts (their number
        // is the count of sales: the same rows).
        for (const Row& row : Statement(m_data.Connection,
                                        u"SELECT Nr, InvTotal, Premium, AmmTendered, InvoiceType FROM invoice_db "
                                        "where (CUSet is null) and (InvBy = ?) and (Invclose = \"Close\")"_s)
                                  .Bind(user)
                                  .Rows()) {
            sales.push_back(row.Long(0));
            const QString type = row.Text(4);
            if (!type.startsWith(u"Double"_s)) continue;
            const qint64 total = Cents(row.Number(1)), premium = Cents(row.Number(2)),
                         tendered = Cents(row.Number(3));
            const QChar first = type.size() > 6 ? type.at(6) : QChar(), second = type.size() > 7 ? type.at(7) : QChar();
            if (first == u'C') real[0] += total - premium; // the cash less the change
            if (first == u'R') real[1] += tendered;
            if (first == u'H') real[2] += tendered;
            if (second == u'R') real[1] += premium;
            if (second == u'H') real[2] += premium;
            if (second == u'O') real[3] += premium;
        }
        for (const Row& row : Statement(m_data.Connection, u"SELECT Nr FROM trans_db where (CUSet is null) and "
                                                           "(PaymentBy = ?)"_s)
                                  .Bind(user)
                                  .Rows())
            payments.push_back(row.Long(0));
        invoices = qlonglong(sales.size());
        snapshot.Commit();
    }
    if (std::all_of(std::begin(real), std::end(real), [](qint64 c) { return c == 0; })) {
        m_prompts.Message(u"There is nothing to cashup!"_s);
        return;
    }
    cashUp.Append();
    cashUp.SetValue(u"Date"_s, DateToInt(QDate::currentDate()));
    cashUp.SetValue(u"User"_s, user);
    for (int t = 0; t < kTenders; ++t)
        cashUp.SetValue(u"Real"_s + ColumnPart(Tender(t)) + u"Total"_s, double(real[t]) / 100.0);
    cashUp.SetValue(u"TotalInvoices"_s, invoices);
    m_sales = std::move(sales);
    m_payments = std::move(payments);
}

void CashUpLogic::SetCounted(Tender tender, const QString& text) {
    Dataset& cashUp = m_data.CashUpTable;
    if (!Unaccepted()) return;
    const QString column = u"Count"_s + ColumnPart(tender) + u"Total"_s;
    const QString caption = tender == Tender::Other ? m_view.otherCaption : ColumnPart(tender);
    if (text.trimmed().isEmpty()) {
        cashUp.SetValue(column, QVariant());
        return;
    }
    const std::optional<qint64> cents = ParseCents(text);
    if (!cents || *cents < 0) {
        m_prompts.Message(u"The counted "_s + caption + u" total must be an amount of 0.00 or more, not '"_s +
                          text + u"'."_s);
        return;
    }
    cashUp.SetValue(column, double(*cents) / 100.0);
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
                      m_payments.size();
        if (counted) work.Commit();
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

/*
 * Lists the book accounts of one kind, chosen by a mode string, so one can be picked, and copies
 * the picked account's name and contact details onto an invoice. Open must come first: it fills
 * the list from Account.DB with FilterOf's filter. The list stays sorted case-insensitively by
 * code or description, with ties broken by id. SortBy keeps the same account current across a
 * reorder. Jump relies on that order for a binary search, MoveTo and Current keep the index inside
 * the list, and ChosenValue gives the code in CashDebAcc mode and the id otherwise.
 */
#include "accounting/AccountSearch.h"

#include "accounting/Books.h"
#include "core/Dataset.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelko {

QString AccountSearch::FilterOf(const QString& mode) {
    // Each mode maps to fixed account types. Any other mode, including unknown ones, gets type 0.
    if (mode == u"CashDebAcc" || mode == u"LBdebAcc" || mode == u"InvDebAcc") return u"WAccountTypeID=1"_s;
    if (mode == u"OutputTax" || mode == u"InputTax") return u"WAccountTypeID=4"_s;
    if (mode == u"BankAcc") return u"WAccountTypeID=3 or WAccountTypeID=0"_s;
    if (mode == u"LBCredAcc") return u"WAccountTypeID = 1 or WAccountTypeID = 2"_s;
    if (mode == u"Purchases") return u"WAccountTypeID=2"_s;
    return u"WAccountTypeID=0"_s; // sales, cost of sales, stock control, control accounts
}

void AccountSearch::Open(Books& books, const QString& mode, const QString& current) {
    m_mode = mode;
    m_order = Order::Code;
    m_accounts.clear();
    // The filter is one of the fixed expressions above, never typed text.
    // Read in code order already; the list is sorted again only where the
    // server's order of letters differs from the program's.
    for (const Row& r : books.Rows(u"select SAccountCode, SDescription, WAccountID from Account.DB where "_s +
                                   FilterOf(mode) + u" order by SAccountCode collate nocase, WAccountID"_s))
        m_accounts.push_back({r.Text(0), r.Text(1), r.Long(2)});
    SortBy(Order::Code);
    // If nothing matches below, the first account stays current, or none when the list is empty.
    m_current = m_accounts.empty() ? -1 : 0;
    if (current.isEmpty()) return;
    for (int i = 0; i < int(m_accounts.size()); ++i) {
        // CashDebAcc matches the code exactly. Other modes match the id against the trimmed text,
        // so " 42" picks id 42.
        const bool found = mode == u"CashDebAcc" ? m_accounts[i].code == current
                                                 : QString::number(m_accounts[i].id) == current.trimmed();
        if (found) {
            m_current = i;
            break;
        }
    }
}

const AccountSearch::Account* AccountSearch::Current() const {
    return m_current >= 0 && m_current < int(m_accounts.size()) ? &m_accounts[m_current] : nullptr;
}

void AccountSearch::MoveTo(int row) {
    // Clamped into range: with 10 accounts, 15 becomes 9 and -3 becomes 0. On an empty list
    // nothing changes.
    if (!m_accounts.empty()) m_current = std::clamp(row, 0, int(m_accounts.size()) - 1);
}

void AccountSearch::SortBy(Order order) {
    // The current account is remembered by id and found again after sorting. Ids break ties, so
    // the order is total, and an already sorted list is left as it is.
    const qlonglong id = Current() ? Current()->id : -1;
    m_order = order;
    auto key = [order](const Account& a) -> const QString& { return order == Order::Code ? a.code : a.description; };
    const auto before = [&](const Account& a, const Account& b) {
        const int c = key(a).compare(key(b), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.id < b.id;
    };
    if (!std::is_sorted(m_accounts.begin(), m_accounts.end(), before))
        std::sort(m_accounts.begin(), m_accounts.end(), before);
    for (int i = 0; i < int(m_accounts.size()); ++i)
        if (m_accounts[i].id == id) m_current = i;
}

bool AccountSearch::Jump(const QString& prefix) {
    // The list is sorted by the search field in any case: the first that
    // starts with the prefix is where the prefix would go.
    auto key = [this](const Account& a) -> const QString& { return m_order == Order::Code ? a.code : a.description; };
    // Case-insensitive lower bound in the current order: with codes 1000, 2000 and 2100, prefix 21
    // lands on 2100. Prefix 3 reaches the end, so Jump returns false and the current account
    // stays.
    const auto it = std::lower_bound(m_accounts.begin(), m_accounts.end(), prefix, [&](const Account& a, const QString& p) {
        return key(a).compare(p, Qt::CaseInsensitive) < 0;
    });
    if (it == m_accounts.end() || !key(*it).startsWith(prefix, Qt::CaseInsensitive)) return false;
    m_current = int(it - m_accounts.begin());
    return true;
}

QString AccountSearch::ChosenValue() const {
    const Account* a = Current();
    if (!a) return {};
    return m_mode == u"CashDebAcc" ? a->code : QString::number(a->id);
}

bool AccountSearch::CopyDetails(Books& books, Dataset& invoice) const {
    const Account* a = Current();
    // Returns true only when the name had to be cut. It returns false, writing nothing, when no
    // account is current or the invoice is inactive or empty.
    if (!a || !invoice.Active() || invoice.IsEmpty()) return false;
    const bool supplier = m_mode == u"Purchases";
    // Purchases reads the creditor table; every other mode reads the debtor table.
    books.Attach({supplier ? u"creditor.DB"_s : u"Debtor.DB"_s}, true);
    const std::vector<Row> details =
        books.Rows(u"select STelephone1, STelephone2, SPostal1, SPostal2, SPostal3, SPostalCode, SReference, SEmail "
                   "from "_s + (supplier ? u"creditor.DB"_s : u"Debtor.DB"_s) + u" where WAccountID = ?"_s,
                   {a->id});
    if (!invoice.Editing()) invoice.Edit();
    // The books allow longer texts than the invoice holds: each is cut to
    // its column, never inside a character.
    auto copy = [&invoice](const QString& field, QString value) {
        const int width = invoice.FieldWidth(field);
        // A width of 0 or less leaves the text whole. A cut ending on a high surrogate drops it,
        // so width 10 with a pair at units 10 and 11 keeps 9.
        const bool cut = width > 0 && value.size() > width;
        if (cut) {
            value.truncate(width);
            if (value.back().isHighSurrogate()) value.chop(1);
        }
        // A field that already holds the value is not written again.
        if (invoice.Text(field) != value) invoice.SetValue(field, value);
        return cut;
    };
    const bool nameCut = copy(u"ClientName"_s, a->description);
    if (!details.empty()) {
        const Row& d = details.front();
        // The fields follow the order of the selected columns. With no details row they keep their
        // values.
        const char16_t* fields[] = {u"ClientTelW",  u"ClientTelC",  u"ClientAdr1", u"ClientAdr2",
                                    u"ClientAdr3",  u"ClientPCode", u"ClientVatNo", u"ClientEMail"};
        for (int i = 0; i < 8; ++i) copy(QString::fromUtf16(fields[i]), d.Text(i));
    }
    copy(u"GLDebNo"_s, a->code);
    return nameCut;
}

} // namespace zelko

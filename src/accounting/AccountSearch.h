#pragma once
// "Account Search" (TAccountSearchForm): the accounts of one kind in the
// set of books, ordered by code or description, found by typing, and the
// chosen one handed to the window that asked: a settings box, or the sale
// (a debtor) or purchase (a supplier) under way.

#include <QString>
#include <vector>

namespace zelko {

class Books;
class Dataset;

class AccountSearch {
public:
    struct Account {
        QString code, description;
        qlonglong id = 0;
    };
    enum class Order { Code, Description };

    // The accounts a mode offers: "CashDebAcc", "OutputTax", "BankAcc", …,
    // "InvDebAcc" (debtors for a sale), "Purchases" (creditors).
    static QString FilterOf(const QString& mode);

    // Reads the accounts of the mode from "Account.DB" (attached to books),
    // ordered by code; the current one is the account with this WAccountID
    // (or, for "CashDebAcc", this SAccountCode) when there is one.
    void Open(Books& books, const QString& mode, const QString& current);
    const QString& Mode() const { return m_mode; }
    const std::vector<Account>& Accounts() const { return m_accounts; }
    int CurrentRow() const { return m_current; }
    const Account* Current() const;
    void MoveTo(int row);

    // Title "Account Code" or "Description": the order, and the search field.
    void SortBy(Order order);
    Order SortOrder() const { return m_order; }
    // A typed character: the first account whose search field starts with
    // it, in any case. Also for longer prefixes.
    bool Jump(const QString& prefix);
    // What a settings box receives: the code for "CashDebAcc", WAccountID otherwise.
    QString ChosenValue() const;
    // "InvDebAcc" and "Purchases": the account's details copied into the
    // current invoice (values that differ only), GLDebNo set; the detail
    // table is "Debtor.DB" or "creditor.DB". The invoice is left in editing.
    // A value longer than its invoice column is cut to the column's width;
    // returns whether the name was cut.
    bool CopyDetails(Books& books, Dataset& invoice) const;

private:
    std::vector<Account> m_accounts;
    QString m_mode;
    Order m_order = Order::Code;
    int m_current = -1;
};

} // namespace zelko

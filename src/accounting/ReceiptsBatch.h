#pragma once
// A receipts batch in the books: one "TransAct.DB" line per receipt that
// credits its account, a bank line with the batch total, and the "BatCon.DB"
// control record; every line also moves the account totals ("Totals.DB")
// of its period (and of period 0 below 14), a debtor's or creditor's also
// those of its control account. The whole batch (lines, totals, control
// record) is one transaction: a batch that fails halfway leaves nothing.

#include <QDate>
#include <QString>
#include <functional>

namespace zelko {

class Books;
class SettingsFile;

class ReceiptsBatch {
public:
    // "BatCon.DB" (held by the run), "Totals.DB", "TransAct.DB",
    // "Account.DB" and "message.DB" attached ("BatTypes.DB" and
    // "Periods.DB" are read whether attached or not). A batch started
    // inside a unit of work of the binding is part of it.
    // notice shows "Ammount not added to Account Totals".
    ReceiptsBatch(Books& books, const SettingsFile& settings, qlonglong postingUser,
                  std::function<void(const QString&)> notice);
    ~ReceiptsBatch(); // a batch not closed is rolled back

    // Takes the next batch number and starts the batch's work.
    void Start();
    qlonglong Number() const { return m_number; }
    void SetPeriod(int period) { m_period = period; }
    // The posting user of the lines from now on and of the control record.
    void SetUser(qlonglong user) { m_user = user; }
    int Period() const { return m_period; }
    // One receipt: FAmount = -amount against the account.
    void AddReceipt(const QString& reference, qlonglong account, double amount, const QDate& date);
    // The bank line with the batch total and the control record; committed.
    void Close(const QDate& date);
    double Total() const { return m_total; }

    // The totals of an account (and its control account) for the current
    // period; false when the account's own row of the period is missing.
    bool AddToAccountTotals(qlonglong account, double amount);

private:
    void addLine(const QString& reference, qlonglong account, double amount, const QDate& date);
    bool addTotals(qlonglong account, double amount);
    QString batchTypeName(qlonglong type);

    Books& m_books;
    // The settings the lines need, read once.
    qlonglong m_bank, m_batchType, m_debtorControl, m_creditorControl;
    QString m_dateFormat;
    qlonglong m_user;
    std::function<void(const QString&)> m_notice;
    qlonglong m_number = 0;
    int m_period = 0;
    double m_total = 0;
    bool m_open = false;
};

} // namespace zelko

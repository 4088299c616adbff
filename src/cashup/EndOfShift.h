#pragma once
// The end of shift into the accounting package, from the cash-up window's
// group "End of Shift to Ledgermate": one user's or everybody's closed
// sales and paid-up lay-buys become sales documents, the money received
// for them receipt lines of a receipts batch per accounting period, and,
// with lay-buys in use, the deposits and payments not yet carried a second
// batch. What is carried is marked so that it is never carried twice.
//
// How the books stay whole: a batch, with every document posted in it, its
// receipt lines, the account totals they move, the bank line and the
// control record, is one unit of work in the books, committed when the
// batch closes; each document inside it is a unit of its own, so a sale
// that cannot be posted takes only itself back. The sales and payments of
// a batch are marked after that commit. A run stopped anywhere leaves
// either a whole batch or nothing of it; a stop between the commit and the
// marks is met on the next run by the "already exists" rule for a sale and
// by the payment's line found in the books for a payment.

#include "core/ExtractBuffer.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace zelko {

class Books;
class Progress;
class Prompts;
class TDataForm2;
struct SaleToPost;

struct EndOfShiftOptions {
    bool fixedDate = false; // EnableEndofShiftDate: every document on `date`
    QDate date;             // EndOfShiftDate
    bool range = false;     // RangeCheck: only sales from `begin` to `end`
    QDate begin, end;       // RangeBegin, RangeEnd
};

// The receipt line of a posted sale; none for an account customer who paid
// nothing and for a paid-up lay-buy (its money is in the payments batch).
std::optional<double> ReceiptOf(const SaleToPost& sale, const QString& cashDebtor);

class EndOfShift {
public:
    EndOfShift(TDataForm2& data, Prompts& prompts, Progress& progress);

    // The options as the window opens: today, this month's first and last day.
    static EndOfShiftOptions DefaultOptions(const QDate& today);
    EndOfShiftOptions& Options() { return m_options; }
    // Ticking "Enable End of Shift Range": Rights 5 or more, otherwise the
    // refusal is shown and the tick stays off. Returns the tick's state.
    bool SetRange(bool ticked);

    // "End of Shift to LM per User" and "End of Shift All Users";
    // cashUpUnaccepted: a cash-up is being counted in the window.
    void PerUser(const QString& user, bool cashUpUnaccepted);
    void AllUsers(bool cashUpUnaccepted);

    // "Send Purchase Inv to LM": every closed purchase invoice of head office
    // not yet in the books (within the range when it is ticked), in number
    // order, each its own document with its creditor and stock records made
    // where missing; marked (ShiftSet "P<InvNo>") once it is in the books.
    void SendPurchases();

    // The error log of the last run (its lines stay until the next run).
    const ExtractBuffer& Log() const { return m_log; }

private:
    // A lay-buy payment, or the fee a cancelled lay-buy kept (`fee`: nr is
    // then the lay-buy's invoice_db Nr, amount the fee, date its
    // cancellation's, linkId its branch/number).
    struct Payment {
        qlonglong nr;
        double amount;
        int date;
        QString linkId, by;
        bool fee = false;
    };
    QString rangeClause() const;
    void run(const std::vector<qlonglong>& sales, const std::vector<Payment>& payments);
    void postSales(Books& books, const std::vector<qlonglong>& sales);
    void postPayments(Books& books, const std::vector<Payment>& payments);
    // The waiting payments of one user, or of everybody without one.
    std::vector<Payment> payments(const std::optional<QString>& user);

    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
    EndOfShiftOptions m_options;
    ExtractBuffer m_log;
};

} // namespace zelko

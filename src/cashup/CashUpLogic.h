#pragma once
// "Cash Up / End of Shift" (TCashUpForm): one user's till reconciled at the
// end of a shift. "Start Cash Up" adds up, per tender, the user's uncounted
// closed sales and lay-buy payments; the counted totals are typed; "Accept
// Cash Up" stores the cash-up (cashup_db, the shared CashUpTable) and
// stamps exactly the sales and payments it counted.

#include "cashup/CashDrawer.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace zelko {

class Dataset;
class TDataForm2;
class Prompts;

// The cash drawer, opened when a cash-up starts, and the printed slip and
// reports.
using CashUpWindows = DrawerWindows;

class CashUpLogic {
public:
    enum class Tender { Cash, CreditCard, Cheques, Other };
    static constexpr int kTenders = 4;

    struct View {
        QStringList users;       // "Select User:"
        QString user;            // the one selected
        QString otherCaption;    // "Other" or Settings/OtherDescr
        bool realVisible = true; // the system totals and the differences
        bool countVisible = true;
        bool endOfShiftAllUsersEnabled = true;
        bool endOfShiftEnabled = false; // the accounting link's buttons
    };

    CashUpLogic(TDataForm2& data, Prompts& prompts, CashUpWindows& windows);
    View& view() { return m_view; }

    void Open();
    // "Select User:": the window shows that user's newest cash-up.
    void SelectUser(const QString& user);
    void StartCashUp();
    // A counted total typed: money, not below 0; refused with a message.
    void SetCounted(Tender tender, const QString& text);
    void AcceptCashUp();
    // "Count…": the counted cash from the number of each note and coin.
    void CountCash(const QStringList& counts);
    // "Print": the slip of the accepted cash-up on screen; a cashier's
    // leaves out the system totals and differences.
    void PrintSlip();
    // "X Report": the selected user's shift so far on the receipt printer.
    void XReport();
    // "Z Report": the report the shown cash-up was accepted with.
    void PrintZReport();
    // A cash-up is being counted and not yet accepted.
    bool Unaccepted() const;
    // True when the window may close (an unaccepted cash-up is given up on Yes).
    bool CloseQuery();
    void Close();
    // "Real"/"Count" + this + "Total" name the tender's columns.
    static QString ColumnPart(Tender tender);

private:
    QStringList zReport(const Dataset& cashUp) const;

    TDataForm2& m_data;
    Prompts& m_prompts;
    CashUpWindows& m_windows;
    View m_view;
    bool m_manager = false;
    // What the started cash-up counted: accepted, exactly these are stamped.
    std::vector<qlonglong> m_sales, m_payments, m_moves;
    ShiftFigures m_figures;
};

// Prints the Z report kept with a cash-up (the cash-up window and the
// cash-up list); one made before reports were kept is said to have none.
void PrintStoredZReport(TDataForm2& data, Prompts& prompts, DrawerWindows& windows,
                        qlonglong cashUpNr);

} // namespace zelko

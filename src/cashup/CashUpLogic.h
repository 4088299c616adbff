#pragma once
// "Cash Up / End of Shift" (TCashUpForm): one user's till reconciled at the
// end of a shift. "Start Cash Up" adds up, per tender, the user's uncounted
// closed sales and lay-buy payments; the counted totals are typed; "Accept
// Cash Up" stores the cash-up (cashup_db, the shared CashUpTable) and
// stamps exactly the sales and payments it counted.

#include <QString>
#include <QStringList>
#include <vector>

namespace zelko {

class TDataForm2;
class Prompts;

// The cash drawer, opened when a cash-up starts.
class CashUpDevices {
public:
    virtual ~CashUpDevices() = default;
    virtual void OpenDrawer() = 0;
};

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
        bool closeWindow = false;
    };

    CashUpLogic(TDataForm2& data, Prompts& prompts, CashUpDevices& devices);
    View& view() { return m_view; }

    void Open();
    void StartCashUp();
    // A counted total typed: money, not below 0; refused with a message.
    void SetCounted(Tender tender, const QString& text);
    void AcceptCashUp();
    // True when the window may close (an unaccepted cash-up is given up on Yes).
    bool CloseQuery();
    void Close();
    // "Real"/"Count" + this + "Total" name the tender's columns.
    static QString ColumnPart(Tender tender);

private:
    bool unaccepted() const;

    TDataForm2& m_data;
    Prompts& m_prompts;
    CashUpDevices& m_devices;
    View m_view;
    bool m_manager = false;
    // What the started cash-up counted: accepted, exactly these are stamped.
    std::vector<qlonglong> m_sales, m_payments;
    QString m_countedUser;
};

} // namespace zelko

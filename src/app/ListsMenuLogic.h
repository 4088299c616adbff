#pragma once
// "To do Menu" (TListsMenu): the hub of a shop's periodic work: cash-up,
// lists, stock reports, stock from the accounting package or head office,
// sending the day to head office, the lay-buy aging run, and the repair
// runs of its two menus. The widget shows View and forwards presses here.

#include "core/Rights.h"

#include <QString>
#include <vector>

namespace zelko {

class TDataForm2;
class Prompts;
class Progress;

// The windows the To do Menu opens; tests record them.
class ListsWindows {
public:
    virtual ~ListsWindows() = default;
    virtual void OpenCashUp() = 0;
    virtual void OpenInvoiceLists() = 0;
    virtual void OpenCashupLists() = 0;
    virtual void OpenStockReports() = 0;
};

class ListsMenuLogic {
public:
    struct Button {
        Command command;
        const char* name; // component name
    };
    // The eight buttons, in the window's order.
    static const std::vector<Button>& Buttons();
    // "Extra Runs" (a column break after the fourth) and "One Time Fixes".
    static const std::vector<Command>& ExtraRuns();
    static const std::vector<Command>& OneTimeFixes();

    struct View {
        bool stockFromLMEnabled = true;
        bool hqEnabled = true; // "Stock from HQ" and "Send Transactions to HQ"
        QString status;        // one line under the buttons
    };

    ListsMenuLogic(TDataForm2& data, Prompts& prompts, Progress& progress, ListsWindows& windows);
    View& view() { return m_view; }

    // The enabling rules, each time the window is shown.
    void Show();
    // A button or menu command: its rights, then its window or run.
    void Press(Command command);

private:
    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
    ListsWindows& m_windows;
    View m_view;
};

} // namespace zelko

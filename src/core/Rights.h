#pragma once
// The program's complete table of rights thresholds, as data. Every window
// asks it; nothing else decides who may do what.
//
// Levels: 3 "POS", 4 "POS Manager", 5 "Everything"; 1 and 2 can only log in.

#include <QString>
#include <optional>
#include <span>

namespace zelko {

enum class Command {
    // main window
    PointOfSale,
    LayBuy,
    VariousLists,
    PurchasePanel,
    PurchaseInv,
    Orders,
    Requisitions,
    StockAdmin,
    BranchAdmin,
    HousingPlugin,
    Setup,
    Backup,
    Restore,
    RebuildTables,
    ClearProgram,
    // invoice window
    InvPrevious,
    InvNext,
    InvFind,
    InvDelete,
    InvMarkNotShifted,
    InvClearAll,
    InvEditClosedDetails,
    InvDebtorSearch,
    InvBarcodeLabels,
    InvPriceEditable,
    InvDiscountEditable,
    InvListOtherUsers,
    InvSellBeyondStock,
    InvSupervisorLogin,
    // stock
    StockFullBarcodeList,
    StockUpdateToLM,
    StockDelete,
    StockClearAll,
    StockClearHQ,
    StockList,
    OutOfStockList,
    AverageSalesPerMonth,
    ImportStockRDP,
    // cash-up and end of shift
    CashUpOtherUsers,
    EndOfShiftPerUserNotCashedUp,
    EndOfShiftAllUsers,
    EnableEndOfShiftRange,
    SendPurchaseInvToLM,
    // To do Menu
    ListsCashUp,
    ListsStockFromHQ,
    ListsSendTransactions,
    ListsInvoiceLists,
    ListsCashupLists,
    ListsStockReports,
    ListsStockFromLM,
    ListsAgingRun,
    ListsRemoveOpenInvoices,
    ListsRemoveOpenPurchaseInvoices,
    ListsCompareInvoicesToHQ,
    ListsFixStockAtHQ,
    ListsMarkPOSNotSent,
    ListsMarkPurchasesNotSent,
    ListsMarkLayBuyNotSent,
    ListsMarkTransfersNotTransfered,
    ListsOpenAllPurchaseInvoices,
    ListsSpecialPurchFix,
    ListsSpecialLayBuyFix,
    // purchasing and transfers
    PurchaseDeleteSelected,
    PurchaseFromLM,
    TransferDeleteClosed,
    TransferPrintBarcodes,
    // the drawer and the shift's reports
    ShiftReports,
    LayBuyCancel,
};

inline const QString kPermission = QStringLiteral("You don't have permission to go in here!");
inline const QString kPermision = QStringLiteral("You don't have permision to go in here!");

struct RightsRule {
    Command command;
    const char16_t* window;  // "main", "invoice", ...
    const char16_t* caption; // the command as the user sees it
    int level;               // lowest level allowed
    bool needsLogin;         // main-window commands also need somebody logged in
    bool supervisorLifts;    // the invoice window's supervisor mode lifts the check
    const char16_t* message; // shown when refused; empty: refused silently
};

std::span<const RightsRule> RightsTable();
const RightsRule& RuleFor(Command command);

struct RightsContext {
    int rights = 0;          // Rights of the logged-in user's row, read now
    bool loggedIn = false;   // LoggedInRights is not 0
    bool supervisor = false; // invoice window supervisor mode
};

// The refusal message when the command is not allowed (possibly empty for a
// silent refusal); nothing when it is allowed.
std::optional<QString> Refusal(Command command, const RightsContext& context);
inline bool Allowed(Command command, const RightsContext& context) {
    return !Refusal(command, context).has_value();
}
class Prompts;
// Shows the refusal of a command the user may not run (a silent refusal
// shows nothing); true when refused.
bool Refused(Prompts& prompts, Command command, const RightsContext& context);

} // namespace zelko

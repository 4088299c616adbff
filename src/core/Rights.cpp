/*
 * Holds every command's rights rule in one constant table and answers whether a user may run a
 * command. RuleFor finds a command's row, Refusal checks that row against the caller's
 * RightsContext and gives the refusal text or nothing, and Refused shows a non-empty refusal
 * through Prompts. Each table row reads, in order: command, window, caption, lowest level, needs
 * login, lifted by supervisor mode, refusal text; only the main window's rows need a login, and
 * only some invoice rows are lifted by supervisor mode.
 */
#include "core/Rights.h"

#include "core/Prompts.h"

#include <array>
#include <stdexcept>

namespace zelko {

namespace {
// P and p are the two permission texts a row may name; whichever a row uses is exactly the text
// its refusal shows, matching the two texts Rights.h keeps as kPermission and kPermision.
constexpr const char16_t* P = u"You don't have permission to go in here!";
constexpr const char16_t* p = u"You don't have permision to go in here!";
// A row with this empty message is still refused, but Refused shows nothing, as for the price and
// discount columns of the invoice window.
constexpr const char16_t* NONE = u"";
using C = Command;

// clang-format off
constexpr RightsRule kRules[] = {
    {C::PointOfSale,    u"main", u"Point of Sale",          3, true, false, p},
    {C::LayBuy,         u"main", u"Lay Buy",                3, true, false, p},
    {C::VariousLists,   u"main", u"Various Lists or Runs",  3, true, false, p},
    {C::PurchasePanel,  u"main", u"Purchase Invoices",      4, true, false, P},
    {C::PurchaseInv,    u"main", u"Purchase Inv",           4, true, false, p},
    {C::Orders,         u"main", u"Orders",                 4, true, false, p},
    {C::Requisitions,   u"main", u"Requisitions",           4, true, false, p},
    {C::StockAdmin,     u"main", u"Stock Admin",            4, true, false, p},
    {C::BranchAdmin,    u"main", u"Branch Admin",           4, true, false, p},
    {C::HousingPlugin,  u"main", u"Housing Plugin",         4, true, false, p},
    {C::Setup,          u"main", u"Setup",                  5, true, false, P},
    {C::Backup,         u"main", u"Backup",                 3, true, false, p},
    {C::Restore,        u"main", u"Restore",                5, true, false, p},
    {C::RebuildTables,  u"main", u"Rebuild Tables",         5, true, false, p},
    {C::ClearProgram,   u"main", u"Clear Program",          5, true, false, p},

    {C::InvPrevious,          u"invoice", u"Previous Invoice", 3, false, true, p},
    {C::InvNext,              u"invoice", u"Next Invoice",     3, false, true, p},
    {C::InvFind,              u"invoice", u"Find Invoice",     4, false, true, p},
    {C::InvDelete,            u"invoice", u"Delete Invoice",   5, false, true, P},
    {C::InvMarkNotShifted,    u"invoice", u"Mark Current Invoice as not end of Shifted", 5, false, true, P},
    {C::InvClearAll,          u"invoice", u"Clear all invoices", 5, false, false, P},
    {C::InvEditClosedDetails, u"invoice", u"Edit Invoice Details", 5, false, true, u"Invoice already closed"},
    {C::InvDebtorSearch,      u"invoice", u"debtor account search", 3, false, false, p},
    {C::InvBarcodeLabels,     u"invoice", u"barcode labels of the invoice's items", 3, false, false, P},
    {C::InvPriceEditable,     u"invoice", u"price column editable", 4, false, true, NONE},
    {C::InvDiscountEditable,  u"invoice", u"discount column editable", 4, false, true, NONE},
    {C::InvListOtherUsers,    u"invoice", u"invoice list shows other users' invoices", 4, false, false, NONE},
    {C::InvSellBeyondStock,   u"invoice", u"selling more than the stock on hand", 5, false, true, u"Trying to sell a zero Qty Stock Item!"},
    {C::InvSupervisorLogin,   u"invoice", u"supervisor login", 5, false, false, u"Wrong Password"},

    {C::StockFullBarcodeList, u"stock", u"Full Barcode List",  3, false, false, P},
    {C::StockUpdateToLM,      u"stock", u"Update to LM",       4, false, false, P},
    {C::StockDelete,          u"stock", u"Delete Stock Item",  5, false, false, P},
    {C::StockClearAll,        u"stock", u"Clear All Stock",    5, false, false, P},
    {C::StockClearHQ,         u"stock", u"Clear all HQ Stock", 5, false, false, P},
    {C::StockList,            u"stock reports", u"Stock List", 4, false, false, p},
    {C::OutOfStockList,       u"stock reports", u"Out of Stock List", 4, false, false, p},
    {C::AverageSalesPerMonth, u"stock reports", u"Print Average sales per month", 4, false, false, p},
    {C::ImportStockRDP,       u"stock import", u"Import Stock RDP", 5, false, false, p},

    {C::CashUpOtherUsers,             u"cash-up", u"seeing other users in the cash-up window", 4, false, false, NONE},
    {C::EndOfShiftPerUserNotCashedUp, u"cash-up", u"End of Shift to LM per User", 4, false, false, u"Cash up first!"},
    {C::EndOfShiftAllUsers,           u"cash-up", u"End of Shift All Users", 4, false, false, u"Manager should End Shift!"},
    {C::EnableEndOfShiftRange,        u"cash-up", u"Enable End of Shift Range", 5, false, false, p},
    {C::SendPurchaseInvToLM,          u"cash-up", u"Send Purchase Inv to LM", 5, false, false, p},

    {C::ListsCashUp,              u"lists", u"Cash Up / End of Shift", 3, false, false, p},
    {C::ListsStockFromHQ,         u"lists", u"Stock from HQ", 3, false, false, p},
    {C::ListsSendTransactions,    u"lists", u"Send Transactions to HQ", 3, false, false, p},
    {C::ListsInvoiceLists,        u"lists", u"Invoice Lists", 4, false, false, p},
    {C::ListsCashupLists,         u"lists", u"Cashup Lists", 4, false, false, p},
    {C::ListsStockReports,        u"lists", u"Stock Reports", 4, false, false, p},
    {C::ListsStockFromLM,         u"lists", u"Stock from Ledgermate", 4, false, false, p},
    {C::ListsAgingRun,            u"lists", u"Aging Run", 5, false, false, p},
    {C::ListsRemoveOpenInvoices,  u"lists", u"Remove all open Invoices", 5, false, false, p},
    {C::ListsRemoveOpenPurchaseInvoices, u"lists", u"Remove all open Purchase Invoices", 5, false, false, p},
    {C::ListsCompareInvoicesToHQ, u"lists", u"Compare Invoice's to HQ", 5, false, false, p},
    {C::ListsFixStockAtHQ,        u"lists", u"Fix Stock at HQ", 5, false, false, p},
    {C::ListsMarkPOSNotSent,      u"lists", u"Mark POS Invoices as not sent to Ledgermate", 5, false, false, p},
    {C::ListsMarkPurchasesNotSent, u"lists", u"Mark Purchases  as not sent to Ledgermate", 5, false, false, p},
    {C::ListsMarkLayBuyNotSent,   u"lists", u"Mark Lay Buy transactions as not sent to Ledgermate", 5, false, false, p},
    {C::ListsMarkTransfersNotTransfered, u"lists", u"Mark all Branch transfers as not transfered and open them", 5, false, false, p},
    {C::ListsOpenAllPurchaseInvoices, u"lists", u"Open all purchase Invoices", 5, false, false, p},
    {C::ListsSpecialPurchFix,     u"lists", u"Special Purch Fix", 5, false, false, p},
    {C::ListsSpecialLayBuyFix,    u"lists", u"Special Lay Buy Fix", 5, false, false, p},

    {C::PurchaseDeleteSelected, u"purchase", u"Delete selected Purchase Inv", 5, false, false, P},
    {C::PurchaseFromLM,         u"purchase", u"Purchase invoices from Ledgermate", 5, false, false, NONE},
    {C::TransferDeleteClosed,   u"transfer", u"Delete Open Transfer", 5, false, false, u"Transfer already closed call Manager!"},
    {C::TransferPrintBarcodes,  u"transfer", u"Print Barcodes", 3, false, false, P},

    {C::ShiftReports,           u"cash-up", u"X and Z reports", 4, false, false, P},
    {C::LayBuyCancel,           u"lay-buy", u"Cancel Lay Buy", 4, false, false, P},
};
// clang-format on
} // namespace

// Gives the whole table in its written order, the same rows RuleFor and Refusal read.
std::span<const RightsRule> RightsTable() {
    return kRules;
}

// Walks the table from the top, so if a command had two rows only the first would count.
const RightsRule& RuleFor(Command command) {
    for (const RightsRule& rule : kRules)
        if (rule.command == command) return rule;
    // Reached when a Command has no row in kRules: every enumerator added to Command needs a row
    // before anything asks about it.
    throw std::logic_error("command without a rights rule");
}

// Checks in a fixed order: supervisor mode, then login, then level. Example: InvDelete (level 5,
// lifted by supervisor) for a level-4 user is refused with P outside supervisor mode and allowed
// in it. PointOfSale (level 3, needs login) for a level-5 user who is not logged in is refused
// with p, because the login check comes before the level.
std::optional<QString> Refusal(Command command, const RightsContext& context) {
    const RightsRule& rule = RuleFor(command);
    // The lift comes first, so a supervisor passes a lifted rule even when the login or level
    // check would fail.
    if (rule.supervisorLifts && context.supervisor) return std::nullopt;
    if (rule.needsLogin && !context.loggedIn) return QString::fromUtf16(rule.message);
    // Levels compare as plain integers; every row's level is 3 to 5, so a default RightsContext
    // (rights 0, no supervisor) is refused every command.
    if (context.rights < rule.level) return QString::fromUtf16(rule.message);
    return std::nullopt;
}

bool Refused(Prompts& prompts, Command command, const RightsContext& context) {
    const std::optional<QString> refusal = Refusal(command, context);
    // An empty refusal still counts as refused without a message; example: InvListOtherUsers for a
    // level-3 user returns true and shows nothing.
    if (refusal && !refusal->isEmpty()) prompts.Message(*refusal);
    return refusal.has_value();
}

} // namespace zelko

/*
 * Holds the menu's command tables and the decision behind every press, with no widgets of its own.
 * Show reads the settings to enable or disable the LM and HQ buttons. Press first clears the
 * status. Three runs check rights themselves; every other command must pass Refused and then
 * either opens a window through ListsWindows or runs a job, whose summary goes into m_view.status.
 * The tables are function-local statics built on first use.
 */
#include "app/ListsMenuLogic.h"

#include "accounting/StockFromBooks.h"
#include "core/DataForm2.h"
#include "hq/RepairRuns.h"
#include "hq/SendToHq.h"
#include "hq/StockFromHq.h"
#include "laybuy/LayBuyAging.h"

#include <QDir>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace zelko {

const std::vector<ListsMenuLogic::Button>& ListsMenuLogic::Buttons() {
    // name becomes each button's object name, and the vector's order sets each button's grid
    // position.
    static const std::vector<Button> buttons = {
        {Command::ListsCashUp, "JvBitBtn5"},        {Command::ListsInvoiceLists, "JvBitBtn4"},
        {Command::ListsCashupLists, "JvBitBtn6"},   {Command::ListsStockReports, "JvBitBtn2"},
        {Command::ListsStockFromLM, "JvBitBtn7"},   {Command::ListsStockFromHQ, "JvBitBtn1"},
        {Command::ListsSendTransactions, "JvBitBtn8"}, {Command::ListsAgingRun, "JvBitBtn3"}};
    return buttons;
}

const std::vector<Command>& ListsMenuLogic::ExtraRuns() {
    static const std::vector<Command> runs = {
        Command::ListsRemoveOpenInvoices,   Command::ListsRemoveOpenPurchaseInvoices,
        Command::ListsCompareInvoicesToHQ,  Command::ListsFixStockAtHQ,
        Command::ListsMarkPOSNotSent,       Command::ListsMarkPurchasesNotSent,
        Command::ListsMarkLayBuyNotSent,    Command::ListsMarkTransfersNotTransfered,
        Command::ListsOpenAllPurchaseInvoices};
    return runs;
}

const std::vector<Command>& ListsMenuLogic::OneTimeFixes() {
    static const std::vector<Command> fixes = {Command::ListsSpecialPurchFix, Command::ListsSpecialLayBuyFix};
    return fixes;
}

ListsMenuLogic::ListsMenuLogic(TDataForm2& data, Prompts& prompts, Progress& progress, ListsWindows& windows)
    : m_data(data), m_prompts(prompts), m_progress(progress), m_windows(windows) {}

void ListsMenuLogic::Show() {
    const QString lmPath = m_data.Settings->ReadString(u"LMSetup"_s, u"LMPath"_s, QString());
    // Enabled only when LMPath is set and names an existing directory; an empty path disables it.
    m_view.stockFromLMEnabled = !lmPath.isEmpty() && QDir(lmPath).exists();
    // Only the presence of an HQAddress is checked, not whether head office can be reached.
    m_view.hqEnabled = !m_data.Settings->ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).isEmpty();
    m_view.status.clear();
}

void ListsMenuLogic::Press(Command command) {
    m_view.status.clear();
    if (command == Command::ListsAgingRun) {
        // The run checks the rights itself, then asks.
        const int aged = AgingRun(m_data, m_prompts, m_progress);
        // When nothing was aged, the status stays empty.
        if (aged > 0) m_view.status = QString::number(aged) + u" lay-buys aged."_s;
        return;
    }
    if (command == Command::ListsSendTransactions) {
        // The run checks the sales waiting for a cash-up first, then the rights.
        const HqSendCounts sent = SendToHq(m_data, m_prompts, m_progress).Run();
        // A status appears only when something was sent. For example, 3 invoices, 1 cash-up and 0
        // payments give "3 documents, 1 cash-ups and 0 payments sent to head office."
        if (sent.invoices + sent.cashUps + sent.payments > 0)
            m_view.status = QString::number(sent.invoices) + u" documents, "_s +
                            QString::number(sent.cashUps) + u" cash-ups and "_s +
                            QString::number(sent.payments) + u" payments sent to head office."_s;
        return;
    }
    if (command == Command::ListsStockFromHQ) {
        const StockFromHqCounts got = StockFromHq(m_data, m_prompts, m_progress).Run();
        if (got.lines + got.transfers > 0)
            m_view.status = QString::number(got.lines) + u" transfer lines taken into stock."_s;
        return;
    }
    // When Refused returns true, the press ends here with an empty status.
    if (Refused(m_prompts, command, m_data.Rights())) return;
    // Each window command returns the void call directly and leaves the status empty.
    if (command == Command::ListsCashUp) return m_windows.OpenCashUp();
    if (command == Command::ListsInvoiceLists) return m_windows.OpenInvoiceLists();
    if (command == Command::ListsCashupLists) return m_windows.OpenCashupLists();
    if (command == Command::ListsStockReports) return m_windows.OpenStockReports();
    if (command == Command::ListsStockFromLM) {
        const StockSyncCounts done = StockFromBooks(m_data, m_prompts, m_progress);
        // The status is set only when the books gave at least one record.
        if (done.read > 0)
            m_view.status = QString::number(done.created) + u" items made, "_s +
                            QString::number(done.changed) +
                            u" brought up to date from the books."_s;
        return;
    }
    const auto& extra = ExtraRuns();
    const auto& fixes = OneTimeFixes();
    // Commands from either menu go to RepairRuns, and the text it returns becomes the status.
    if (std::find(extra.begin(), extra.end(), command) != extra.end() ||
        std::find(fixes.begin(), fixes.end(), command) != fixes.end()) {
        m_view.status = RepairRuns(m_data, m_prompts, m_progress).Run(command);
        return;
    }
    // Any command not handled above only produces this note.
    m_view.status = QString::fromUtf16(RuleFor(command).caption) + u" is not part of this release yet."_s;
}

} // namespace zelko

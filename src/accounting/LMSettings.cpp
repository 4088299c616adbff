/*
 * Keeps the fixed table of [LMSetup] keys the Ledgermate settings window shows: each key with its
 * caption, control name, pick-list mode and whether it is a check box. Reads and writes go through
 * the shared SettingsFile under that one section. Find matches a key without regard to case, and
 * Change and SetFlag write only keys that Find knows.
 */
#include "accounting/LMSettings.h"

#include "core/SettingsFile.h"

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
const QString kSection = u"LMSetup"_s;
} // namespace

// A function-local static built on the first call, so the pointers Find returns stay valid for the
// rest of the program.
const std::vector<LMSettings::Key>& LMSettings::Keys() {
    static const std::vector<Key> keys = {
        {u"LMPath", u"Path to Ledgermate \"Set of Books\" Data Files:", u"JvDirectoryEdit1", u"", false},
        {u"LMCashDebNo", u"Cash Deb. Acc No:", u"Edit1", u"CashDebAcc", false},
        {u"LMTaxId", u"Output Tax ID:", u"Edit2", u"OutputTax", false},
        {u"LMBankNo", u"Bank Acc ID:", u"Edit3", u"BankAcc", false},
        {u"LMDateFormat", u"LM Date Format:", u"Edit4", u"", false},
        {u"LMInputTaxId", u"Input Tax ID:", u"Edit7", u"InputTax", false},
        {u"LMSalesAccountID", u"Sales Acc ID:", u"Edit8", u"SalesAccount", false},
        {u"LMCostofSalesId", u"Cost of Sales ID:", u"Edit9", u"CostofSales", false},
        {u"LMStockControlId", u"Stock Control ID:", u"Edit10", u"StockControl", false},
        {u"LMLayBuyCredAccNo", u"Lay Buy Cred Acc ID:", u"Edit14", u"LBCredAcc", false},
        {u"LMLayBuyDebAccNo", u"Lay Buy Deb Acc ID:", u"Edit15", u"LBdebAcc", false},
        {u"LMLayBuyFeeAccNo", u"Lay Buy Fee Acc ID:", u"Edit20", u"LBFeeAcc", false},
        {u"LMBatchTypeID", u"Batch Type ID:", u"Edit16", u"BatchType", false},
        {u"LMDebCntrlAccID", u"Deb Cntrl Acc:", u"Edit17", u"DebCntrlAcc", false},
        {u"LMCrdCntrlAccID", u"Crd Cntrl Acc:", u"Edit19", u"CrdCntrlAcc", false},
        {u"LMStockEnable", u"LM Stock Management", u"CheckBox2", u"", true},
        {u"LMStockNoBarcode", u"LMStockNo for Barcode", u"CheckBox1", u"", true},
    };
    return keys;
}

const LMSettings::Key* LMSettings::Find(const QString& key) {
    // Case is ignored, so "lmpath" finds the "LMPath" entry; the first match is returned, and
    // nullptr when no entry matches.
    for (const Key& k : Keys())
        if (key.compare(QString::fromUtf16(k.key), Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

QString LMSettings::Text(const QString& key) const {
    // A key that is absent reads as empty text.
    return m_settings.ReadString(kSection, key, QString());
}

bool LMSettings::Flag(const QString& key) const {
    // A key that is absent reads as false.
    return m_settings.ReadBool(kSection, key, false);
}

void LMSettings::Change(const QString& key, const QString& text) {
    if (!Find(key)) return; // only the keys of the window
    // The text is written under the key as the caller spelled it, not as the table spells it.
    m_settings.WriteString(kSection, key, text);
}

void LMSettings::SetFlag(const QString& key, bool ticked) {
    if (!Find(key)) return;
    // Stored as text, "-1" for ticked and "0" for not, as Key::flag describes.
    m_settings.WriteString(kSection, key, ticked ? u"-1"_s : u"0"_s);
}

} // namespace zelko

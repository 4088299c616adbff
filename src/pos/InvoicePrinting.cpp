// The sale window's printing: the receipt question and the drawer after a
// sale closes, the print dispatch, and "Print Quote".

#include "pos/InvoiceLogic.h"

#include "core/DataForm2.h"
#include "core/Prompts.h"
#include "devices/Ports.h"
#include "pos/Receipts.h"
#include "print/PageWriter.h"

using namespace Qt::StringLiterals;

namespace zelko {

SaleDoc InvoiceLogic::Sale() {
    SaleDoc sale = ReadSale(m_data);
    sale.firstTender = FirstTender;
    sale.secondTender = SecondTender;
    sale.invoiceTotal = InvoiceTotal;
    sale.printKind = PrintKind;
    sale.quoteMode = QuoteMode;
    return sale;
}

void InvoiceLogic::ReceiptAndDrawer() {
    const SettingsFile& s = *m_data.Settings;
    const QString comport = s.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s);
    const bool serialDrawer = s.ReadString(u"ComportSection"_s, u"Printer"_s, u"0"_s) == u"Serial Drawer";
    const bool driver = comport == u"Driver Receipt" || comport == u"Driver A4";
    const bool print = m_prompts.ConfirmDefaultNo(u"Do you want to print the Receipt?"_s);
    // The sale is closed whatever happens here; a receipt that fails can be
    // printed again with "Close Inv".
    try {
        if (!print) {
            if (!driver || serialDrawer) KickDrawer(s);
        } else if (!driver) {
            KickDrawer(s); // the drawer opens before the receipt prints
            const SaleDoc sale = Sale();
            if (comport.startsWith(u"COM"_s))
                PrintReceiptCom(s, sale);
            else
                PrintReceiptLpt(s, sale);
        } else {
            if (serialDrawer) KickDrawer(s);
            ReceiptPrinting();
        }
    } catch (const PortError& e) {
        m_prompts.Message(e.message());
    }
}

void InvoiceLogic::ReceiptPrinting() {
    const SaleDoc sale = Sale();
    const SettingsFile& s = *m_data.Settings;
    const bool narrow =
        QuoteMode != u"Quote" && s.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s) == u"Driver Receipt";
    if (narrow) {
        m_windows.PrintPages(u"POS Invoice"_s, [sale](PageWriter& page) { PrintNarrowReceipt(sale, page); });
    } else {
        const A4Layout layout = A4Layout::FromSettings(s);
        m_windows.PrintPages(u"POS Invoice"_s,
                             [sale, layout](PageWriter& page) { PrintA4Invoice(sale, layout, page); });
    }
    QuoteMode.clear();
}

void InvoiceLogic::PrintQuote() {
    if (!Save()) return;
    Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty()) return;
    if (!PostInvoiceItem()) return;
    ShowTotals();
    if (inv.Integer(u"InvNo"_s) == 0) {
        // A quote takes its number from the sales sequence and stays open.
        try {
            inv.Edit();
            inv.SetValue(u"InvNo"_s, NextSalesNumber(m_data));
        } catch (const DatabaseError& e) {
            m_prompts.Message(e.message());
            return;
        }
        if (!Save()) return;
    }
    QuoteMode = u"Quote"_s;
    ReceiptPrinting();
}

} // namespace zelko

// The sale window's printing: the receipt question and the drawer after a
// sale closes, the print dispatch, and "Print Quote".

#include "pos/InvoiceLogic.h"

#include "core/DataForm2.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "core/UserAction.h"
#include "devices/Ports.h"
#include "pos/Receipts.h"
#include "print/PageWriter.h"

using namespace Qt::StringLiterals;

namespace zelko {

SaleDoc InvoiceLogic::Sale() {
    SaleDoc sale = ReadSale(m_data);
    sale.firstTender = m_firstTender;
    sale.secondTender = m_secondTender;
    sale.invoiceTotal = m_invoiceTotal;
    sale.printKind = m_printKind;
    sale.quoteMode = m_quoteMode;
    return sale;
}

void InvoiceLogic::ReceiptAndDrawer() {
    const SettingsFile& s = *m_data.Settings;
    const QString comport = s.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s);
    const bool serialDrawer = s.ReadString(u"ComportSection"_s, u"Printer"_s, u"0"_s) == u"Serial Drawer";
    const bool driver = comport == u"Driver Receipt" || comport == u"Driver A4";
    const bool print = m_prompts.ConfirmDefaultNo(u"Do you want to print the Receipt?"_s);
    // The sale is closed whatever happens here: a port or printer that fails
    // is reported, and the receipt can be printed again with "Close Inv".
    RunAction(m_prompts, [&] {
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
    });
}

void InvoiceLogic::ReceiptPrinting() {
    const SaleDoc sale = Sale();
    const SettingsFile& s = *m_data.Settings;
    const bool narrow =
        m_quoteMode != u"Quote" && s.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s) == u"Driver Receipt";
    if (narrow) {
        m_windows.PrintPages(u"POS Invoice"_s, [sale](PageWriter& page) { PrintNarrowReceipt(sale, page); });
    } else {
        const A4Layout layout = A4Layout::FromSettings(s);
        m_windows.PrintPages(u"POS Invoice"_s,
                             [sale, layout](PageWriter& page) { PrintA4Invoice(sale, layout, page); });
    }
    m_quoteMode.clear();
}

void InvoiceLogic::PrintCurrentAs(const QString& printKind) {
    ShowTotals(); // the totals of the invoice as it stands
    m_printKind = printKind;
    ReceiptPrinting();
}

void InvoiceLogic::PrintQuote() {
    if (refusedOffline(u"A quote"_s)) return;
    Save();
    Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty()) return;
    PostInvoiceItem();
    ShowTotals();
    if (inv.Integer(u"InvNo"_s) == 0) {
        // A quote takes its number from the sales sequence and stays open;
        // the number is taken and stored together or not at all.
        try {
            Transaction work(m_data.Connection);
            // Read under lock: a number given already (an answer lost on the
            // way) is kept, never replaced by a second one.
            const qlonglong stored =
                Statement(m_data.Connection, u"select InvNo from invoice_db where Nr = ? for update"_s)
                    .Bind(inv.Value(u"Nr"_s))
                    .Value<qlonglong>(0);
            inv.Edit();
            inv.SetValue(u"InvNo"_s, stored != 0 ? stored : NextSalesNumber(m_data));
            inv.Post();
            work.Commit();
        } catch (const DatabaseError&) {
            if (inv.Editing()) inv.Cancel();
            throw;
        }
        ShowInvoiceHeader();
    }
    m_quoteMode = u"Quote"_s;
    ReceiptPrinting();
}

} // namespace zelko

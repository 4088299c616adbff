/*
 * Prints a purchase document in two steps. ReadPurchaseDoc gathers the header row, the lines, the
 * total, and the program directory's client, footer and logo files into a PurchaseDoc value.
 * PurchasePrintLayout reads the VAT rate and page measures from settings. PrintPurchaseDocument
 * then writes heading, lines, totals and footer through a PageWriter, with positions in inches.
 * The kind changes only the labels.
 */
#include "purchasing/PurchasePrint.h"

#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "print/DocumentHeading.h"
#include "print/PageWriter.h"
#include "purchasing/PurchaseDocuments.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Line cells show two decimals with no currency, while totals use FormatMoney.
QString fixed(double v) {
    return QString::number(v, 'f', 2);
}
struct Labels {
    QString title, by, date, number, total;
};
// PurchaseInvoice and any unlisted value get the purchase invoice labels.
Labels labelsOf(PurchaseKind kind) {
    switch (kind) {
    case PurchaseKind::Order:
        return {u"ORDER"_s, u"Order By:"_s, u"Order Date:"_s, u"Order No:"_s, u"Order Total: "_s};
    case PurchaseKind::Requisition:
        return {u"REQUISITION"_s, u"Request By:"_s, u"Request Date:"_s, u"Request No:"_s, u"Request Total: "_s};
    case PurchaseKind::PurchaseInvoice:
        break;
    }
    return {u"PURCHASE INVOICE"_s, u"Purchase Inv By:"_s, u"Purchase Inv Date:"_s, u"Purchase Inv No:"_s,
            u"Purchase Inv Total: "_s};
}
// The line columns: start of the first, then each after the previous.
const double kWidths[] = {1.5, 1.0, 0.7, 0.8, 0.8, 0.78, 0.8};
} // namespace

// Orders come first, so "orders" at a branch is an Order; "" at a branch or "hqrecq" is a
// Requisition, and "GRN" at head office is a PurchaseInvoice.
PurchaseKind PurchaseKindOf(const QString& mode, bool branch) {
    if (mode == u"orders") return PurchaseKind::Order;
    if (branch || mode == u"hqrecq") return PurchaseKind::Requisition;
    return PurchaseKind::PurchaseInvoice;
}

PurchasePrintLayout PurchasePrintLayout::FromSettings(const SettingsFile& s) {
    PurchasePrintLayout l;
    // Defaults apply when a key is absent: 14% VAT, 27 lines, totals at 8.5, footer font 10.
    l.vat = s.ReadFloat(u"Settings"_s, u"Vat"_s, 14);
    l.lineCount = s.ReadInteger(u"Settings"_s, u"A4InvLineCount"_s, 27);
    l.bottomStart = s.ReadFloat(u"Settings"_s, u"A4InvBottomStart"_s, 8.5);
    l.footerFontSize = s.ReadInteger(u"Settings"_s, u"FooterFontSize"_s, 10);
    return l;
}

PurchaseDoc ReadPurchaseDoc(TDataForm2& data, qlonglong nr) {
    const std::optional<Row> r =
        Statement(data.Connection, u"select InvNo, BranchNo, InvDate, ClientName, ClientVatNo, ClientAdr1, ClientAdr2, "
                                   "ClientAdr3, ClientPCode, ClientTelW, ClientTelC, InvBy from invoice_db where Nr = ?"_s)
            .Bind(nr)
            .First();
    // Thrown when no invoice_db row has this Nr.
    if (!r) throw DatabaseError(u"The purchase document is not there any more."_s);
    PurchaseDoc d;
    d.invNo = r->Int(0);
    d.branchNo = r->Int(1);
    d.invDate = r->Int(2);
    d.clientName = r->Text(3);
    d.clientVatNo = r->Text(4);
    d.clientAdr1 = r->Text(5);
    d.clientAdr2 = r->Text(6);
    d.clientAdr3 = r->Text(7);
    d.clientPCode = r->Text(8);
    d.clientTelW = r->Text(9);
    d.clientTelC = r->Text(10);
    d.invBy = r->Text(11);
    // Lines print in Nr order.
    for (const Row& l : Statement(data.Connection, u"select Description, LMStockNo, Qty, CostPrice from invoiceitem_db "
                                                   "where LinkId = ? order by Nr"_s)
                            .Bind(nr)
                            .Rows())
        d.lines.push_back({l.Text(0), l.Text(1), l.Number(2), l.Number(3)});
    d.total = PurchaseTotal(data.Connection, nr);
    const QDir dir(data.ProgramDir);
    d.client = TextFileLines(dir.filePath(u"client.txt"_s));
    d.footer = TextFileLines(dir.filePath(u"footer.txt"_s));
    // A failed load leaves the image null, and the heading then leaves out the logo.
    d.logo.load(dir.filePath(u"logo.bmp"_s));
    return d;
}

void PrintPurchaseDocument(const PurchaseDoc& d, PurchaseKind kind, const PurchasePrintLayout& l, PageWriter& p) {
    const Labels labels = labelsOf(kind);
    // Seven tabs start at 0.3, each beginning where the previous ended: 0.3, 1.8, 2.8, 3.5, 4.3,
    // 5.1, 5.88. The first two columns use firstTwo, and the others are right-aligned when framed
    // and centred for titles.
    auto lineTabs = [&p](bool framed, PageAlign firstTwo) {
        p.ClearTabs();
        double x = 0.3;
        for (int i = 0; i < 7; ++i) {
            p.SetTab(x, kWidths[i], i < 2 ? firstTwo : (framed ? PageAlign::Right : PageAlign::Center), framed);
            x += kWidths[i];
        }
    };
    auto heading = [&] {
        if (!d.logo.isNull()) {
            // The logo keeps its shape in the top-left corner, clear of the
            // title column at 4.75 inches.
            const double w = d.logo.width(), h = d.logo.height();
            // The smaller ratio fits the logo inside 3.75 by 2.5 with its shape kept: 300 by 100
            // pixels gives min(0.0125, 0.025), so it prints 3.75 by 1.25.
            const double scale = std::min(3.75 / w, 2.5 / h);
            p.PrintBitmapRect(0.75, 0.5, 0.75 + w * scale, 0.5 + h * scale, d.logo);
        }
        p.SetMargins(0.25, 0.5);
        p.GotoXY(0.25, 0.5);
        p.SetFont(u"Arial"_s, 14, true, true);
        p.PrintLeft(labels.title, 4.75);
        p.NewLine();
        PrintDocumentParty(p, {d.client, d.clientName, d.clientVatNo, d.clientAdr1, d.clientAdr2, d.clientAdr3,
                               d.clientPCode, d.clientTelW, d.clientTelC, labels.by, d.invBy, labels.date,
                               IntToDateText(d.invDate), labels.number,
                               QString::number(d.branchNo) + u" / "_s + QString::number(d.invNo)});
        p.SetFont(u"Arial"_s, 10);
        p.NewLine();
        p.SetBold(true);
        p.GotoXY(0.25, 3.4);
        p.NewLine();
        p.PrintCenter(QString(83, u'-'), 4.25);
        p.NewLine();
        p.SetFont(u"Arial"_s, 8, true);
        lineTabs(false, PageAlign::Center);
        QStringList titles{u"Description"_s, u"LM Stock No"_s, u"Qty"_s, u"Unit Cost"_s};
        // With zero VAT the titles end in a single Cost column.
        if (l.vat != 0)
            titles << u"Cost Excl"_s << u"VAT"_s << u"Cost Incl"_s;
        else
            titles << u"Cost"_s;
        for (const QString& t : titles) p.PrintTab(t);
        p.SetBold(false);
        p.SetFont(u"Arial"_s, 8);
        lineTabs(true, PageAlign::Center);
    };

    heading();
    int counter = 0;
    for (const PurchaseDoc::Line& line : d.lines) {
        p.NewLine();
        // counter counts lines since the heading; with the default 27 the first page takes 28
        // lines and the 29th starts a new page after a fresh heading.
        if (counter > l.lineCount) {
            p.NewPage();
            heading();
            p.NewLine();
            counter = 0;
        } else {
            ++counter;
        }
        // The amount is quantity × cost with no discount, and VAT is taken from it at l.vat
        // percent: 100 at 14 gives 14.00 and 114.00.
        const double amount = line.qty * line.costPrice;
        for (const QString& cell : {line.description, line.lmStockNo, fixed(line.qty), fixed(line.costPrice),
                                    fixed(amount), fixed(amount * l.vat / 100), fixed(amount * (1 + l.vat / 100))})
            p.PrintTab(cell);
    }

    p.SetFont(u"Arial"_s, 10);
    p.NewLine();
    p.NewLine();
    p.SetBold(true);
    // The totals block starts at the fixed height bottomStart, however many lines were printed.
    p.GotoXY(0.25, l.bottomStart);
    p.NewLine();
    p.PrintCenter(QString(83, u'-'), 4.25);
    p.NewLine();
    // The total is PurchaseTotal's, and its VAT uses the settings rate.
    p.PrintLeft(labels.total + FormatMoney(d.total) + u"   VAT: "_s + FormatMoney(d.total * l.vat / 100), 0.5);
    p.NewLine();
    p.NewLine();
    p.SetFont(u"Arial"_s, l.footerFontSize, true);
    for (const QString& line : d.footer) {
        p.PrintLeft(line, 0.5);
        p.NewLine();
    }
    p.SetBold(false);
}

} // namespace zelko

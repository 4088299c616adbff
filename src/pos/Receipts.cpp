/*
 * Builds the printed forms of a sale. ReadSale gathers a SaleDoc from the sale window's invoice
 * and line views, asks the server (or the held lines) for the total and any lay-buy payments, and
 * reads client.txt, footer.txt and logo.bmp from the program directory. receiptLines turns a
 * SaleDoc into receipt text. That text is sent raw as Latin-1 with CRLF endings to a port, or
 * drawn narrow through a PageWriter. A4Page draws a full invoice or quote with column tabs, page
 * breaks, category subtotals and totals. The port helpers choose the port and bytes from the
 * [ComportSection] settings.
 */
#include "pos/Receipts.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "devices/Ports.h"
#include "pos/InvoiceLogic.h"
#include "pos/OfflineJournal.h"
#include "print/DocumentHeading.h"
#include "print/PageWriter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// A plain number with 2 decimals.
QString fixed(double v) {
    // Rounds first, then prints exactly two decimals; 2.5 gives "2.50".
    return QString::number(RoundMoney(v), 'f', 2);
}

// The lines of a text file as a list shows them (no empty last line for a
// file that ends with a line end); a missing file has no lines.
double scalar(Dataset& q, const QString& line1, const QString& line2) {
    // Reuses the shared dataset q and leaves it closed whether or not a row came back. The two
    // strings are joined as one statement. An empty result gives 0; otherwise the first column of
    // the first row is returned.
    q.Close();
    q.SqlClear();
    q.SqlAdd(line1);
    q.SqlAdd(line2);
    q.Open();
    const double v = q.IsEmpty() ? 0 : q.ValueAt(0, 0).toDouble();
    q.Close();
    return v;
}

// The receipt's own lines, steps shared by the raw and the narrow receipt.
QStringList receiptLines(const SaleDoc& s, bool narrow) {
    // The narrow form differs only by one empty line before "Invoice By".
    const QString dash30(30, u'-'), dash34(34, u'-');
    QStringList out = s.client;
    out << QString() << u"RETAIN AS PROOF OF PAYMENT"_s << dash30 << u"Name: "_s + s.clientName;
    // An empty value drops its whole line, caption included. The second and third address lines
    // carry no caption.
    auto optional = [&out](const QString& caption, const QString& value) {
        if (!value.isEmpty()) out << caption + value;
    };
    optional(u"Vat No: "_s, s.clientVatNo);
    optional(u"Address: "_s, s.clientAdr1);
    optional(QString(), s.clientAdr2);
    optional(QString(), s.clientAdr3);
    optional(u"Postal Code: "_s, s.clientPCode);
    optional(u"Tel (W): "_s, s.clientTelW);
    optional(u"Tel (C): "_s, s.clientTelC);
    if (narrow) out << QString();
    out << u"Invoice By: "_s + s.invBy << dash30;
    // For price 10.00, qty 3 and a 10 % discount, the line still shows "Tot R 30.00".
    for (const SaleDoc::Line& l : s.lines) {
        out << l.description;
        // The line amount of a receipt ignores the discount.
        out << u"Prc R "_s + fixed(l.price) + u" Qty "_s + fixed(l.qty) + u" Tot R "_s + fixed(l.price * l.qty);
    }
    // For a total of 114.00 the VAT line shows 14.00. Paid is the sum of both tenders.
    const double paid = s.firstTender + s.secondTender;
    out << dash34 << u"Total: "_s + FormatMoney(s.total)
        // Receipts always show 14 % VAT, whatever the VAT setting.
        << u"VAT: "_s + FormatMoney(s.total * 14 / 114) << u"Paid: "_s + FormatMoney(paid)
        << u"Change: "_s + FormatMoney(paid - s.invoiceTotal) << dash34 << QString()
        << u"Inv Date: "_s + IntToDateText(s.invDate) + u"  Inv No: "_s + s.NumberText();
    // Only an offline sale gets this notice under its provisional number.
    if (!s.offlineId.isEmpty()) out << u"Numbered when the server returns."_s;
    out << QString();
    out << s.footer;
    return out;
}

} // namespace

// Branch 2 with InvNo 1501 gives "2 / 1501". An offline id "TILL1-7" gives "Offline TILL1-7".
QString SaleDoc::NumberText() const {
    return offlineId.isEmpty() ? QString::number(branchNo) + u" / "_s + QString::number(invNo)
                               : OfflineJournal::ProvisionalNumber(offlineId);
}

// Reads the current row of the invoice view and all rows of the line view.
SaleDoc ReadSale(TDataForm2& data) {
    SaleDoc s;
    const Dataset& inv = data.InvoiceTable;
    s.nr = inv.Integer(u"Nr"_s);
    s.invNo = inv.Integer(u"InvNo"_s);
    s.branchNo = inv.Integer(u"BranchNo"_s);
    s.invDate = inv.Integer(u"InvDate"_s);
    s.clientName = inv.Text(u"ClientName"_s);
    s.clientVatNo = inv.Text(u"ClientVatNo"_s);
    s.clientAdr1 = inv.Text(u"ClientAdr1"_s);
    s.clientAdr2 = inv.Text(u"ClientAdr2"_s);
    s.clientAdr3 = inv.Text(u"ClientAdr3"_s);
    s.clientPCode = inv.Text(u"ClientPCode"_s);
    s.clientTelW = inv.Text(u"ClientTelW"_s);
    s.clientTelC = inv.Text(u"ClientTelC"_s);
    s.invBy = inv.Text(u"InvBy"_s);
    s.invoiceType = inv.Text(u"InvoiceType"_s);
    s.invTotal = inv.Number(u"InvTotal"_s);
    s.ammTendered = inv.Number(u"AmmTendered"_s);
    s.premium = inv.Number(u"Premium"_s);
    // With LMCashDebNo unset, a sale whose GLDebNo is empty counts as a cash sale.
    s.cashDebtor = inv.Text(u"GLDebNo"_s) ==
                   data.Settings->ReadString(u"LMSetup"_s, u"LMCashDebNo"_s, QString());

    const Dataset& lines = data.InvoiceItemTable;
    // An inactive line view yields no lines.
    for (int row = 0; lines.Active() && row < lines.RecordCount(); ++row) {
        SaleDoc::Line l;
        l.description = lines.ValueAt(row, u"Description"_s).toString();
        l.lmStockNo = lines.ValueAt(row, u"LMStockNo"_s).toString();
        l.comment = lines.ValueAt(row, u"Comment"_s).toString();
        l.modelNo = lines.ValueAt(row, u"ModelNo"_s).toString();
        l.price = lines.ValueAt(row, u"Price"_s).toDouble();
        l.qty = lines.ValueAt(row, u"Qty"_s).toDouble();
        l.discount = lines.ValueAt(row, u"Discount"_s).toDouble();
        s.lines.push_back(l);
    }
    // Only a sale still without a server number and with an OfflineId column gets an offline id.
    // Below, the server total treats Discount as a percent: price 10, qty 3, discount 10 gives 30
    // − 3 = 27.
    if (s.invNo == 0 && inv.HasField(u"OfflineId"_s)) s.offlineId = inv.Text(u"OfflineId"_s);
    // A sale held on the till while the server is away is summed where it is.
    s.total = lines.Held() ? HeldLinesTotal(lines, false)
                           : scalar(data.Query1,
                                    u"SELECT SUM(Price * Qty - (Price * Qty * (Discount / 100))) as Total FROM invoiceitem_db"_s,
                                    u"where LinkId = "_s + QString::number(s.nr));
    // Payments are matched by InvNo and BranchNo. MySQL's <=> makes a NULL branch match NULL. They
    // come in Nr order.
    if (s.invoiceType == u"LayBuy") {
        // The lay-buy's deposit and payments: its number and its branch.
        qint64 paid = 0, refunded = 0;
        // An InvClose of "LaybX" marks the lay-buy as cancelled.
        s.cancelledLayBuy = inv.Text(u"InvClose"_s) == u"LaybX";
        for (const Row& r :
             Statement(data.Connection, u"Select Description, Date, Ammount, Nr from trans_db "
                                        "where LinkID = ? and BranchNo <=> ? order by Nr"_s)
                 .Bind(inv.Value(u"InvNo"_s))
                 .Bind(inv.Value(u"BranchNo"_s))
                 .Rows()) {
            // Sums are kept in whole cents. For a cancelled lay-buy with payments 100, 50 and
            // −120, paid becomes 15000 and refunded 12000. An uncancelled lay-buy adds negatives
            // into paid.
            s.payments.push_back({r.Text(0), r.Int(1), r.Number(2), r.Int(3)});
            // A cancelled lay-buy's refund is no payment: it is shown apart.
            if (s.cancelledLayBuy && Cents(r.Number(2)) < 0)
                refunded -= Cents(r.Number(2));
            else
                paid += Cents(r.Number(2));
        }
        s.paidOnLayBuy = double(paid) / 100.0;
        s.refundedOnLayBuy = double(refunded) / 100.0;
    }
    // An image that fails to load stays null, and header() then skips it.
    const QDir dir(data.ProgramDir);
    s.client = TextFileLines(dir.filePath(u"client.txt"_s));
    s.footer = TextFileLines(dir.filePath(u"footer.txt"_s));
    s.logo.load(dir.filePath(u"logo.bmp"_s));
    return s;
}

// Takes the lines by value so the blank feed lines can be appended. toLatin1 turns characters
// outside Latin-1 into '?'.
QByteArray RawText(QStringList lines, bool parallel) {
    for (int i = 0; i < (parallel ? 6 : 3); ++i) lines << QString(); // past the cutter
    QByteArray out;
    for (const QString& l : lines) out += l.toLatin1() + "\r\n";
    return out;
}

// Each line is printed at 0.25 inch in 9 pt Arial, one NewLine per entry, empty ones included.
void PrintNarrowText(const QStringList& lines, PageWriter& page) {
    page.SetMargins(0.25, 0.25);
    page.SetFont(u"Arial"_s, 9);
    for (const QString& l : lines) {
        page.PrintLeft(l, 0.25);
        page.NewLine();
    }
}

// The raw receipt uses the wide form, with no blank line before "Invoice By".
QByteArray RawReceipt(const SaleDoc& sale, bool parallel) {
    return RawText(receiptLines(sale, false), parallel);
}

void PrintNarrowReceipt(const SaleDoc& sale, PageWriter& page) {
    PrintNarrowText(receiptLines(sale, true), page);
}

// ------------------------------------------------------------ the A4 page

A4Layout A4Layout::FromSettings(const SettingsFile& s) {
    // Missing keys give Standard items, a "Comment" title, 14 % VAT, 27 rows, totals at 8.5 inches
    // and a 10 pt footer.
    A4Layout l;
    l.invoiceItems = s.ReadString(u"Settings"_s, u"InvoiceItems"_s, u"Standard"_s);
    l.commentTitle = s.ReadString(u"Settings"_s, u"CommentDescr"_s, u"Comment"_s);
    l.vat = s.ReadFloat(u"Settings"_s, u"Vat"_s, 14);
    l.lineCount = s.ReadInteger(u"Settings"_s, u"A4InvLineCount"_s, 27);
    l.bottomStart = s.ReadFloat(u"Settings"_s, u"A4InvBottomStart"_s, 8.5);
    l.footerFontSize = s.ReadInteger(u"Settings"_s, u"FooterFontSize"_s, 10);
    return l;
}

namespace {

// Holds references only, so it must not outlive its sale, layout or page. PrintA4Invoice uses it
// as a temporary.
class A4Page {
public:
    A4Page(const SaleDoc& sale, const A4Layout& layout, PageWriter& page)
        : s(sale), l(layout), p(page), quote(sale.quoteMode == u"Quote"),
          standard(layout.invoiceItems == u"Standard") {}

    // header sets the value tabs that the line rows print into. layBuyPayments puts them back
    // after its own four columns. totals then jumps to the layout's bottomStart.
    void print() {
        header();
        if (standard)
            standardLines();
        else
            categoryLines();
        layBuyPayments();
        totals();
        signature();
        footer();
    }

private:
    struct Column {
        QString title;
        double width;
        PageAlign align;
    };

    // The order here must match the PrintTab calls in standardLines, categoryLines and
    // subtotalRow. Standard gives 9 columns with VAT or 7 without; the category layout gives 8 or
    // 6.
    std::vector<Column> columns() const {
        const auto r = PageAlign::Right, c = PageAlign::Center;
        std::vector<Column> cols;
        if (standard)
            cols = {{u"Description"_s, 1.5, c}, {u"LM Stock No"_s, 1.0, c}, {u"Qty"_s, 0.7, r},
                    {u"Price"_s, 0.8, r}, {u"% Disc"_s, 0.6, r}};
        else
            cols = {{l.commentTitle, 1.5, c}, {u"Description"_s, 1.7, c}, {u"Qty"_s, 0.6, r},
                    {u"Unit"_s, 0.9, c}, {u"Price"_s, 0.8, r}};
        if (l.vat != 0)
            cols.insert(cols.end(), {{u"Amm Excl"_s, 0.8, r}, {u"VAT"_s, 0.78, r}, {u"Amm Incl"_s, 0.8, r}});
        else
            cols.push_back({u"Amount"_s, 0.8, r});
        if (standard) cols.push_back({l.commentTitle, 0.9, r});
        return cols;
    }

    void header() {
        if (!s.logo.isNull()) {
            // The logo keeps its shape inside the top-left corner, clear of the
            // title column at 4.75 inches and of the lines' block.
            const double w = s.logo.width(), h = s.logo.height();
            // The logo is fitted into a 3.75 × 2.5 inch box. A 750 × 250 image gets scale
            // min(0.005, 0.01) = 0.005 and prints 3.75 × 1.25 inches.
            const double scale = std::min(3.75 / w, 2.5 / h);
            p.PrintBitmapRect(0.75, 0.5, 0.75 + w * scale, 0.5 + h * scale, s.logo);
        }
        p.SetMargins(0.25, 0.5);
        p.GotoXY(0.25, 0.5);
        p.SetFont(u"Arial"_s, 14, true, true);
        // Quote is tested first, then a lay-buy print kind, then a non-cash debtor.
        p.PrintLeft(quote                           ? u"QUOTATION"_s
                    : s.printKind == u"LayBuy"      ? u"INVOICE / STATEMENT"_s
                    : !s.cashDebtor                 ? u"DEBTOR INVOICE"_s
                                                    : u"INVOICE"_s,
                    4.75);
        p.NewLine();
        // Each header restarts the row count, so every page counts its rows from zero.
        counter = 0;
        PrintDocumentParty(p, {s.client, s.clientName, s.clientVatNo, s.clientAdr1, s.clientAdr2, s.clientAdr3,
                               s.clientPCode, s.clientTelW, s.clientTelC, quote ? u"Quote By:"_s : u"Invoice By:"_s,
                               s.invBy, quote ? u"Quote Date:"_s : u"Invoice Date:"_s, IntToDateText(s.invDate),
                               quote ? u"Quote No:"_s : u"Invoice No:"_s,
                               s.NumberText()});
        p.SetFont(u"Arial"_s, 10, true);
        p.GotoXY(0.25, 3.4);
        p.NewLine();
        p.PrintCenter(QString(83, u'-'), 4.25);
        p.NewLine();
        p.SetFont(u"Arial"_s, 8, true);
        p.ClearTabs();
        // Titles are printed centred in every column; valueTabs then switches to each column's own
        // alignment.
        for (const Column& c : columns()) p.SetTab(-1, c.width, PageAlign::Center, false);
        for (const Column& c : columns()) p.PrintTab(c.title);
        p.SetBold(false);
        valueTabs();
    }

    void valueTabs() {
        p.ClearTabs();
        for (const Column& c : columns()) p.SetTab(-1, c.width, c.align, true);
    }

    // Before every row: a full page starts the next one with the header again.
    void pageBreak() {
        // With the default 27, the first page takes 28 rows, and the 29th row starts a new page.
        if (counter > l.lineCount) {
            p.NewPage();
            header();
            p.NewLine();
        } else {
            ++counter;
        }
    }

    // The amount is taken as VAT-inclusive, and the discount is not applied. 114.00 at 14 % splits
    // into 100.00 and 14.00.
    void amounts(double qty, double price) {
        const double amount = qty * price;
        if (l.vat != 0) {
            p.PrintTab(fixed(amount * 100 / (l.vat + 100)));
            p.PrintTab(fixed(amount * l.vat / (l.vat + 100)));
        }
        p.PrintTab(fixed(amount));
    }

    void standardLines() {
        for (const SaleDoc::Line& line : s.lines) {
            p.NewLine();
            pageBreak();
            p.PrintTab(line.description);
            p.PrintTab(line.lmStockNo);
            p.PrintTab(fixed(line.qty));
            p.PrintTab(fixed(line.price));
            p.PrintTab(fixed(line.discount));
            amounts(line.qty, line.price);
            p.PrintTab(line.comment);
        }
    }

    void subtotalRow(double subtotal) {
        pageBreak();
        p.PrintTab(QString());
        p.PrintTab(u"Sub Total"_s, true);
        // The blanks cover Qty, Unit and Price, plus Amm Excl and VAT when VAT is set. The
        // subtotal then lands in the last amount column.
        for (int i = 0; i < 3; ++i) p.PrintTab(QString());
        if (l.vat != 0) {
            p.PrintTab(QString());
            p.PrintTab(QString());
        }
        p.PrintTab(fixed(subtotal));
    }

    // The marker means no category yet. A line with an empty comment stays in the current
    // category. Comments A, A, B print A, A, a subtotal, B, and a final subtotal. Subtotals, like
    // the amounts, ignore the discount.
    void categoryLines() {
        const QString marker = u"000000"_s;
        QString category = marker;
        double subtotal = 0;
        for (const SaleDoc::Line& line : s.lines) {
            p.NewLine();
            if (!line.comment.isEmpty() && line.comment != category && category != marker) {
                subtotalRow(subtotal);
                p.NewLine();
                category = line.comment;
                subtotal = 0;
            }
            if (category == marker) category = line.comment;
            subtotal += line.qty * line.price;
            pageBreak();
            p.PrintTab(line.comment, true);
            p.PrintTab(line.description);
            p.PrintTab(fixed(line.qty));
            p.PrintTab(line.modelNo);
            p.PrintTab(fixed(line.price));
            amounts(line.qty, line.price);
        }
        p.NewLine();
        subtotalRow(subtotal);
        p.NewLine();
    }

    void layBuyPayments() {
        // The font is set before the lay-buy test, so totals prints in 10 pt for every sale.
        p.SetFont(u"Arial"_s, 10);
        if (s.invoiceType != u"LayBuy") return;
        const double widths[4] = {2.0, 0.9, 0.9, 0.9};
        p.NewLine();
        pageBreak();
        p.ClearTabs();
        for (double w : widths) p.SetTab(-1, w, PageAlign::Center, false);
        p.NewLine();
        pageBreak();
        for (const QString& t : {u"Description"_s, u"Date"_s, u"Amount"_s, u"Nr"_s}) p.PrintTab(t);
        p.ClearTabs();
        const PageAlign aligns[4] = {PageAlign::Left, PageAlign::Left, PageAlign::Right, PageAlign::Right};
        for (int i = 0; i < 4; ++i) p.SetTab(-1, widths[i], aligns[i], true);
        for (const SaleDoc::Payment& pay : s.payments) {
            p.NewLine();
            pageBreak();
            p.PrintTab(pay.description);
            p.PrintTab(IntToDateText(pay.date));
            p.PrintTab(fixed(pay.amount));
            p.PrintTab(QString::number(pay.nr));
        }
        valueTabs();
    }

    void totals() {
        p.NewLine();
        p.NewLine();
        p.SetBold(true);
        p.GotoXY(0.25, l.bottomStart);
        p.NewLine();
        p.PrintCenter(QString(83, u'-'), 4.25);
        p.NewLine();
        // A total of 228.00 at 14 % shows "VAT: 28.00". With VAT 0 the VAT part is left off.
        const QString vatPart =
            l.vat != 0 ? u"   VAT: "_s + FormatMoney(s.total * l.vat / (l.vat + 100)) : QString();
        auto headline = [&](const QString& caption, const QString& accepted) {
            p.PrintLeft(caption + FormatMoney(s.total) + vatPart, 0.5);
            p.PrintLeft(accepted, 5.25);
            p.NewLine();
        };
        // What was tendered includes the premium.
        const double tendered = s.ammTendered + s.premium;
        // A lay-buy's statement shows what was paid and what is owed, for a
        // debtor too.
        if (!quote && s.invoiceType == u"LayBuy" && (s.printKind == u"LayBuy" || s.cashDebtor)) {
            headline(u"Invoice Total: "_s, u"Invoice Accepted"_s);
            p.PrintLeft(u"Payed: "_s + FormatMoney(s.paidOnLayBuy), 0.5);
            p.NewLine();
            if (s.cancelledLayBuy) {
                p.PrintLeft(u"Cancelled, refunded: "_s + FormatMoney(s.refundedOnLayBuy), 0.5);
                p.NewLine();
                // The fee is paid minus refunded in cents; 150.00 paid and 120.00 refunded give
                // 30.00.
                p.PrintLeft(u"Cancellation fee: "_s +
                                FormatMoney(double(Cents(s.paidOnLayBuy) - Cents(s.refundedOnLayBuy)) / 100.0),
                            0.5);
            } else {
                p.PrintLeft(u"Owing: "_s + FormatMoney(s.total - s.paidOnLayBuy), 0.5);
            }
        } else if (!s.cashDebtor && !quote) {
            headline(u"Debtor Invoice Total: "_s, u"Invoice Accepted"_s);
            // "Payed", with the change or owing under it, appears only when something was
            // tendered.
            if (s.ammTendered != 0) {
                p.PrintLeft(u"Payed: "_s + FormatMoney(s.ammTendered), 0.5);
                p.NewLine();
                if (s.invTotal < tendered)
                    p.PrintLeft(u"Change: "_s + FormatMoney(tendered - s.invoiceTotal), 0.5);
                else
                    p.PrintLeft(u"Owing: "_s + FormatMoney(s.total - s.ammTendered - s.premium), 0.5);
                p.NewLine();
            }
        } else if (!s.cashDebtor) {
            headline(u"Debtor Quote Total: "_s, u"Quote Accepted"_s);
            p.NewLine();
        } else if (!quote) {
            headline(u"Invoice Total: "_s, u"Invoice Accepted"_s);
            p.PrintLeft(u"Cash Tendered: "_s + FormatMoney(s.firstTender + s.secondTender), 0.5);
            p.NewLine();
            p.PrintLeft(u"Change: "_s + FormatMoney(tendered - s.invoiceTotal), 0.5);
        } else {
            headline(u"Quote Total: "_s, u"Quote Accepted"_s);
        }
    }

    void signature() {
        // Each caption goes at 5.25 inches with a 21-character rule at 6.25 inches.
        const QString line(21, u'_');
        auto sign = [&](const QString& caption) {
            p.PrintLeft(caption, 5.25);
            p.PrintLeft(line, 6.25);
        };
        sign(u"Name:"_s);
        p.NewLine();
        sign(u"Date:"_s);
        p.NewLine();
        p.NewLine();
        sign(u"Signature:"_s);
        p.NewLine();
        p.NewLine();
    }

    void footer() {
        // Footer lines print bold at the configured size; bold is turned off afterwards.
        p.SetFont(u"Arial"_s, l.footerFontSize, true);
        for (const QString& line : s.footer) {
            p.PrintLeft(line, 0.5);
            p.NewLine();
        }
        p.SetBold(false);
    }

    const SaleDoc& s;
    const A4Layout& l;
    PageWriter& p;
    const bool quote, standard;
    int counter = 0;
};

} // namespace

void PrintA4Invoice(const SaleDoc& sale, const A4Layout& layout, PageWriter& page) {
    A4Page(sale, layout, page).print();
}

// ------------------------------------------------------------ ports

namespace {
bool isPortName(const QString& name) {
    // The name is trimmed and upper-cased first, so " com3 " matches, while "COM" alone or
    // "USB001" does not.
    static const QRegularExpression port(uR"(^(COM|LPT)\d+$)"_s);
    return port.match(name.trimmed().toUpper()).hasMatch();
}

void send(const SettingsFile& settings, const QString& portName, const QByteArray& bytes) {
    // The port is opened from the settings anew for each send and closed right after writing.
    std::unique_ptr<Port> port = OpenPort(settings, portName);
    port->Write(bytes);
    port->Close();
}
} // namespace

void KickDrawer(const SettingsFile& settings) {
    // Both settings default to "0", which neither matches "Serial Drawer" or "EPSON" nor passes
    // isPortName.
    const QString comport = settings.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s);
    const QString printer = settings.ReadString(u"ComportSection"_s, u"Printer"_s, u"0"_s);
    if (printer == u"Serial Drawer") {
        // A serial drawer has its own port in SerialCom, apart from the receipt printer's Comport.
        send(settings, settings.ReadString(u"ComportSection"_s, u"SerialCom"_s, u"0"_s), kSerialDrawerKick);
        return;
    }
    // A drawer on the receipt printer: only a receipt printer on a port can
    // take the command; with a printer driver (or no port set) there is none.
    if (printer == u"EPSON" && isPortName(comport)) send(settings, comport, kEpsonKick);
}

void PrintOnReceiptPrinter(const SettingsFile& settings, const DriverPages& driver,
                           const QString& title, const QStringList& lines) {
    const QString comport = settings.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s);
    if (comport == u"Driver Receipt" || comport == u"Driver A4") {
        // The lambda holds its own copy of the lines, so it stays valid for as long as the driver
        // keeps it.
        driver(title, [lines](PageWriter& page) { PrintNarrowText(lines, page); });
        return;
    }
    // Any port name not starting with upper-case "COM" counts as parallel and gets 6 feed lines,
    // "com1" included.
    SendToReceiptPort(settings, RawText(lines, !comport.startsWith(u"COM"_s)));
}

void SendToReceiptPort(const SettingsFile& settings, const QByteArray& bytes) {
    send(settings, settings.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s), bytes);
}

void PrintReceiptCom(const SettingsFile& settings, const SaleDoc& sale) {
    // Both COM and LPT receipts go to the same Comport setting; only the feed differs, with 3
    // lines for COM and 6 for LPT.
    send(settings, settings.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s), RawReceipt(sale, false));
}

void PrintReceiptLpt(const SettingsFile& settings, const SaleDoc& sale) {
    send(settings, settings.ReadString(u"ComportSection"_s, u"Comport"_s, u"0"_s), RawReceipt(sale, true));
}

} // namespace zelko

// What a closed sale prints and where: the raw receipt bytes, the drawer
// and receipt on serial and parallel printers, the narrow receipt, the A4
// invoice and quotation pages, and a PDF file written for real.

#include "core/Helpers.h"
#include "pos/PosFixture.h"
#include "pos/Receipts.h"
#include "support/Pty.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPainter>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Kept word for word, because the fixture's standing "no" and each test's ExpectConfirm both
// answer the prompt by this text.
const QString kPrintQuestion = u"Do you want to print the Receipt?"_s;

// Adds to the till fixture a header file, a footer file, a VAT setting of 15 and one stock item at
// barcode "1" selling for 57, with the Item defaults of cost 5 and quantity 10.
class ReceiptTest : public test::PosFixture {
protected:
    void SetUp() override {
        PosFixture::SetUp();
        // The header is written with CRLF endings and the footer with a bare LF, yet
        // expectedReceipt ends both with CRLF, so the receipt's line endings do not come from
        // these bytes.
        writeFile(u"client.txt"_s, "Zelko Corner Shop\r\nMain Road 1\r\n");
        writeFile(u"footer.txt"_s, "Thank you!\n");
        // The 15 shows on the A4 and narrow pages (VAT 14.87 on 114.00), while the raw receipt
        // keeps 14.00 whatever this says.
        data->Settings->WriteFloat(u"Settings"_s, u"Vat"_s, 15);
        addStock({u"Tea 100 bags"_s, u"1"_s, 57});
    }
    // Files go into the program directory, whose client.txt and footer.txt text the expected
    // receipt shows as its first and last lines.
    void writeFile(const QString& name, const QByteArray& bytes) {
        QFile f(QDir(data->ProgramDir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A port name such as COM3 or LPT1 is looked up under PortDevices to find the device the test
    // points it at. serialCom names the drawer's own port and stays "0" except in the
    // parallel-printer test, where it is COM2.
    void setPorts(const QString& comport, const QString& printer, const QString& serialCom = u"0"_s) {
        data->Settings->WriteString(u"ComportSection"_s, u"Comport"_s, comport);
        data->Settings->WriteString(u"ComportSection"_s, u"Printer"_s, printer);
        data->Settings->WriteString(u"ComportSection"_s, u"SerialCom"_s, serialCom);
    }
    // Two teas (114.00) paid with 120 cash; the receipt question answered.
    void sellTwoTeas(bool printReceipt, const QString& portMessage = {}) {
        // The scan adds one tea. Its quantity is then edited to 2 and committed with GridEnter,
        // which makes 2 × 57 = 114.00 before any tender.
        openWithNewInvoice();
        scan(u"1"_s);
        data->InvoiceItemTable.Edit();
        data->InvoiceItemTable.SetValue(u"Qty"_s, 2);
        logic->GridEnter();
        // Queued before pay because the sale closes inside TenderReturn, where 120 covers 114.00
        // with 6.00 change. The receipt question comes during that close, and an expected port
        // message follows the answer.
        prompts.ExpectConfirm(kPrintQuestion, printReceipt);
        if (!portMessage.isEmpty()) prompts.ExpectMessageStartingWith(portMessage);
        pay(Tender::Cash, u"120"_s);
        ASSERT_EQ(status(), u"Close"_s);
    }
    // feedLines is the number of blank CRLF lines at the end: 3 for the form RawReceipt gives with
    // false and 6 for the form it gives with true, which is also what reaches a parallel port.
    QByteArray expectedReceipt(int feedLines) const {
        QByteArray r = "Zelko Corner Shop\r\nMain Road 1\r\n\r\nRETAIN AS PROOF OF PAYMENT\r\n"
                       "------------------------------\r\nName: Cash\r\nInvoice By: anna\r\n"
                       "------------------------------\r\nTea 100 bags\r\n"
                       "Prc R 57.00 Qty 2.00 Tot R 114.00\r\n----------------------------------\r\n"
                       "Total: R 114.00\r\nVAT: R 14.00\r\nPaid: R 120.00\r\nChange: R 6.00\r\n"
                       "----------------------------------\r\n\r\nInv Date: ";
        // The date is built with the same conversion helpers at run time, so the expectation holds
        // on any day.
        r += IntToDateText(DateToInt(QDate::currentDate())).toLatin1();
        r += "  Inv No: 0 / 1\r\n\r\nThank you!\r\n";
        for (int i = 0; i < feedLines; ++i) r += "\r\n";
        return r;
    }
    // Only valid after at least one print was recorded, because back() on an empty vector is
    // undefined.
    const RecordingCanvas& lastPrint() { return *windows.printed.back(); }
};

// 114.00 less 114.00 / 1.14 (100.00) gives the 14.00 VAT, whereas the 15 setting would give 14.87.
// The two calls differ only in their trailing feed lines.
TEST_F(ReceiptTest, RawReceiptTextWithFourteenPercentVatWhateverTheSetting) {
    sellTwoTeas(false);
    const SaleDoc sale = logic->Sale();
    EXPECT_EQ(RawReceipt(sale, false), expectedReceipt(3));
    EXPECT_EQ(RawReceipt(sale, true), expectedReceipt(6));
}

// com3's device() path is what COM3 maps to, and its read() gives back what the till wrote there:
// the drawer kick first, then the receipt with three feed lines.
TEST_F(ReceiptTest, ASerialEpsonPrinterOpensTheDrawerBeforeTheReceipt) {
    test::Pty com3;
    ASSERT_TRUE(com3.ok());
    data->Settings->WriteString(u"PortDevices"_s, u"COM3"_s, com3.device());
    setPorts(u"COM3"_s, u"EPSON"_s);
    sellTwoTeas(true);
    // Each read is expected to hold only what arrived since the one before, as the last read of
    // the kick alone shows.
    EXPECT_EQ(com3.read(), kEpsonKick + expectedReceipt(3));
    // "Close Inv" on the closed sale offers the receipt again.
    prompts.ExpectConfirm(kPrintQuestion, true);
    logic->CloseInv();
    EXPECT_EQ(com3.read(), kEpsonKick + expectedReceipt(3));
    // Without a receipt the drawer still opens.
    prompts.ExpectConfirm(kPrintQuestion, false);
    logic->CloseInv();
    EXPECT_EQ(com3.read(), kEpsonKick);
}

// LPT1 is mapped to a plain file in the program directory and the drawer to COM2. The kick alone
// goes to the serial port, and the receipt with six feed lines goes to the file.
TEST_F(ReceiptTest, AParallelPrinterWithADrawerOnItsOwnSerialPort) {
    test::Pty com2;
    ASSERT_TRUE(com2.ok());
    const QString lpt1 = QDir(data->ProgramDir).filePath(u"lp0"_s);
    data->Settings->WriteString(u"PortDevices"_s, u"COM2"_s, com2.device());
    data->Settings->WriteString(u"PortDevices"_s, u"LPT1"_s, lpt1);
    setPorts(u"LPT1"_s, u"Serial Drawer"_s, u"COM2"_s);
    sellTwoTeas(true);
    EXPECT_EQ(com2.read(), kSerialDrawerKick);
    QFile printed(lpt1);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_EQ(printed.readAll(), expectedReceipt(6));
}

// COM7 maps to a device that does not exist. Only the start of the message is fixed, because the
// rest is the system's error text.
TEST_F(ReceiptTest, APortThatCannotBeOpenedIsReportedAndTheSaleStaysClosed) {
    data->Settings->WriteString(u"PortDevices"_s, u"COM7"_s, u"/dev/ttyNONE7"_s);
    setPorts(u"COM7"_s, u"EPSON"_s);
    sellTwoTeas(true, u"Cannot open COM7 (/dev/ttyNONE7): "_s);
    // Read from the database rather than the open table, so the stored row is shown to be closed
    // even after the port failure.
    EXPECT_EQ(scalar(u"select InvClose from invoice_db"_s).toString(), u"Close"_s);
}

// Driver outputs go through PrintPages. The check for a file named after the setting shows that
// the setting is not used as a path.
TEST_F(ReceiptTest, DriverOutputsPrintPagesAndNeverAStrayFile) {
    setPorts(u"Driver A4"_s, u"EPSON"_s);
    sellTwoTeas(false); // no receipt: no drawer, no pages
    EXPECT_TRUE(windows.printed.empty());
    EXPECT_FALSE(QFile::exists(u"Driver A4"_s));

    prompts.ExpectConfirm(kPrintQuestion, true);
    logic->CloseInv();
    ASSERT_EQ(windows.printed.size(), 1u);
    EXPECT_EQ(windows.titles.last(), u"POS Invoice"_s);
    const RecordingCanvas::Mark* title = lastPrint().Find(u"INVOICE"_s);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, u"INVOICE"_s);
    // 4.75 is the title's left edge. The logo test requires the logo to end to the left of it.
    EXPECT_DOUBLE_EQ(title->box.x(), 4.75);
    EXPECT_TRUE(title->font.bold && title->font.italic);
    EXPECT_EQ(title->font.points, 14);
    const QStringList texts = lastPrint().Texts();
    // 114.00 / 1.15 = 99.13 without VAT, so the VAT is 14.87 at the 15 setting, unlike the raw
    // receipt's 14.00.
    EXPECT_TRUE(texts.contains(u"Invoice Total: R 114.00   VAT: R 14.87"_s));
    EXPECT_TRUE(texts.contains(u"Cash Tendered: R 120.00"_s));
    EXPECT_TRUE(texts.contains(u"Change: R 6.00"_s));
    // The line: qty, price, discount, amount without VAT, VAT, amount with VAT.
    for (const QString& cell : {u"2.00"_s, u"57.00"_s, u"0.00"_s, u"99.13"_s, u"14.87"_s, u"114.00"_s})
        EXPECT_TRUE(texts.contains(cell)) << cell.toStdString();

    // The narrow receipt page repeats the raw receipt's VAT figure of 14.00, not the A4 figure.
    setPorts(u"Driver Receipt"_s, u"EPSON"_s);
    prompts.ExpectConfirm(kPrintQuestion, true);
    logic->CloseInv();
    const RecordingCanvas::Mark* proof = lastPrint().Find(u"RETAIN AS PROOF OF PAYMENT"_s);
    ASSERT_NE(proof, nullptr);
    EXPECT_EQ(proof->font.points, 9);
    EXPECT_DOUBLE_EQ(proof->box.x(), 0.25);
    EXPECT_TRUE(lastPrint().Texts().contains(u"VAT: R 14.00"_s));
}

// The Driver Receipt setting is chosen to show that a quote still prints on A4 pages.
TEST_F(ReceiptTest, QuotesTakeANumberOnceStayOpenAndAlwaysPrintOnA4) {
    setPorts(u"Driver Receipt"_s, u"EPSON"_s);
    openWithNewInvoice();
    scan(u"1"_s);
    logic->PrintQuote();
    EXPECT_EQ(status(), u"Open"_s);
    // The first PrintQuote gives the open sale invoice number 1 while it stays open, and quote
    // mode is cleared afterwards.
    EXPECT_EQ(scalar(u"select InvNo from invoice_db"_s).toInt(), 1);
    EXPECT_TRUE(logic->QuoteMode().isEmpty());
    ASSERT_EQ(windows.printed.size(), 1u);
    const QStringList texts = lastPrint().Texts();
    // 57.00 / 1.15 = 49.57 without VAT, which gives VAT of 7.43 on the one tea.
    for (const QString& t : {u"QUOTATION"_s, u"Quote By:"_s, u"Quote No:"_s, u"0 / 1"_s, u"Quote Accepted"_s,
                             u"Quote Total: R 57.00   VAT: R 7.43"_s})
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    // A second print reuses number 1, and neither the row nor the global counter moves.
    logic->PrintQuote();
    EXPECT_EQ(scalar(u"select InvNo from invoice_db"_s).toInt(), 1);
    EXPECT_EQ(scalar(u"select InvNo from global_db"_s).toInt(), 1);
}

TEST_F(ReceiptTest, CommentCategoriesGetSubtotalsAndLongInvoicesRepeatTheHeader) {
    // Comment Cat groups lines by their Comment and ends each run with a subtotal. A count of 27
    // lines per page keeps all four lines on one page.
    data->Settings->WriteString(u"Settings"_s, u"InvoiceItems"_s, u"Comment Cat"_s);
    data->Settings->WriteInteger(u"Settings"_s, u"A4InvLineCount"_s, 27);
    openWithNewInvoice();
    for (const QString& comment : {u"A"_s, u"A"_s, u"B"_s, u"A"_s}) {
        scan(u"1"_s);
        data->InvoiceItemTable.Edit();
        data->InvoiceItemTable.SetValue(u"Comment"_s, comment);
        logic->GridEnter();
    }
    // A copy of the sale. The long-invoice part below adds lines to it without touching the
    // database.
    SaleDoc sale = logic->Sale();
    A4Layout layout = A4Layout::FromSettings(*data->Settings);
    RecordingCanvas page;
    PageWriter writer(page);
    PrintA4Invoice(sale, layout, writer);
    // Categories in print order with their subtotals: A A | B | A.
    QStringList flow;
    for (const QString& t : page.Texts())
        if (t == u"A"_s || t == u"B"_s || t == u"Sub Total"_s) flow << t;
    EXPECT_EQ(flow.join(u' '), u"A A Sub Total B Sub Total A Sub Total"_s);
    EXPECT_EQ(page.Texts().count(u"114.00"_s), 1); // the first subtotal, A + A
    // Each of the four lines shows 57.00 as price and as amount, and the
    // subtotals of B and of the last A are one line each.
    EXPECT_EQ(page.Texts().count(u"57.00"_s), 4 * 2 + 2);
    EXPECT_EQ(page.Pages(), 1);

    // Standard lines, more than a page holds: page 2 starts with the whole header.
    for (int i = 0; i < 30; ++i) sale.lines.push_back(sale.lines.front());
    layout.invoiceItems = u"Standard"_s;
    layout.lineCount = 10;
    RecordingCanvas longPage;
    PageWriter longWriter(longPage);
    PrintA4Invoice(sale, layout, longWriter);
    // With 31 lines at a count of 10, page 1 holds 11 and page 2 holds 12, leaving 8 for page 3.
    // That gives at least three pages, and only the two full pages are checked.
    ASSERT_GE(longPage.Pages(), 3);
    for (int p = 1; p <= 2; ++p) {
        const QStringList texts = longPage.Texts(p);
        for (const QString& t : {u"INVOICE"_s, u"Zelko Corner Shop"_s, u"Name:"_s, u"Description"_s})
            EXPECT_TRUE(texts.contains(t)) << p << ' ' << t.toStdString();
        // A row goes on the page while the counter is at most the line count,
        // so page 1 holds one row more than the count; the row that starts a
        // later page is not counted, so those hold two more.
        EXPECT_EQ(texts.count(u"Tea 100 bags"_s), layout.lineCount + p) << p;
    }
}

// A hand-built sale with one line of 100 and no database behind it, printed once per case with
// only the fields that set the kind of document changed.
TEST_F(ReceiptTest, TheTotalsBlockFollowsTheKindOfDocument) {
    SaleDoc s;
    s.clientName = u"Jo"_s;
    s.lines.push_back({u"Item"_s, u"IT1"_s, QString(), QString(), 100, 1, 0});
    s.total = s.invoiceTotal = s.invTotal = 100;
    // The expected figures are consistent with: owing = total − tendered, so 100 − 60 = 40; change
    // = tendered + premium − total, so 80 + 30 − 100 = 10; and on lay-buys paidOnLayBuy in place
    // of the tender, so 100 − 35 = 65 and 100 − 40 = 60.
    struct Case {
        bool cashDebtor;
        QString quoteMode, invoiceType, printKind;
        double ammTendered, premium, paidOnLayBuy;
        QStringList expected;
    } cases[] = {
        {false,
         {},
         u"Cash"_s,
         u"POS"_s,
         60,
         0,
         0,
         {u"DEBTOR INVOICE"_s, u"Debtor Invoice Total: R 100.00"_s, u"Invoice Accepted"_s,
          u"Payed: R 60.00"_s, u"Owing: R 40.00"_s}},
        {false, {}, u"Cash"_s, u"POS"_s, 80, 30, 0, {u"Payed: R 80.00"_s, u"Change: R 10.00"_s}},
        {false,
         u"Quote"_s,
         {},
         u"POS"_s,
         0,
         0,
         0,
         {u"QUOTATION"_s, u"Debtor Quote Total: R 100.00"_s, u"Quote Accepted"_s}},
        {true,
         {},
         u"LayBuy"_s,
         u"LayBuy"_s,
         100,
         10,
         35,
         {u"INVOICE / STATEMENT"_s, u"Invoice Total: R 100.00"_s, u"Payed: R 35.00"_s,
          u"Owing: R 65.00"_s, u"Deposit"_s, u"Date"_s, u"Nr"_s}},
        // A debtor's lay-buy statement: what was paid on it, not the tender.
        {false,
         {},
         u"LayBuy"_s,
         u"LayBuy"_s,
         100,
         30,
         40,
         {u"INVOICE / STATEMENT"_s, u"Payed: R 40.00"_s, u"Owing: R 60.00"_s, u"Deposit"_s}},
    };
    for (const Case& c : cases) {
        SaleDoc sale = s;
        sale.cashDebtor = c.cashDebtor;
        sale.quoteMode = c.quoteMode;
        sale.invoiceType = c.invoiceType;
        sale.printKind = c.printKind;
        sale.ammTendered = c.ammTendered;
        sale.premium = c.premium;
        sale.paidOnLayBuy = c.paidOnLayBuy;
        // Every case gets one payment row, but only lay-buy documents list it, which the Deposit
        // check at the end of the loop asserts.
        sale.payments.push_back({u"Deposit"_s, 20260101, 35, 4});
        A4Layout layout;
        // With VAT at 0 the line table has a single Amount column and no VAT column.
        layout.vat = 0; // no VAT part
        RecordingCanvas page;
        PageWriter writer(page);
        PrintA4Invoice(sale, layout, writer);
        const QStringList texts = page.Texts();
        for (const QString& t : c.expected) EXPECT_TRUE(texts.contains(t)) << t.toStdString();
        EXPECT_TRUE(texts.contains(u"Amount"_s)); // one amount column without VAT
        EXPECT_FALSE(texts.contains(u"VAT"_s));
        EXPECT_EQ(texts.contains(u"Deposit"_s), c.invoiceType == u"LayBuy");
    }
}

TEST_F(ReceiptTest, TheLogoIsPrintedWhenThereIsOneAndAPdfIsWrittenForReal) {
    openWithNewInvoice();
    scan(u"1"_s);
    SaleDoc sale = logic->Sale();
    EXPECT_TRUE(sale.logo.isNull()); // no logo.bmp: the page prints without it
    RecordingCanvas plain;
    PageWriter plainWriter(plain);
    PrintA4Invoice(sale, A4Layout(), plainWriter);
    EXPECT_TRUE(std::none_of(plain.marks.begin(), plain.marks.end(), [](const auto& m) { return m.image; }));

    // A 300 × 100 image, so the printed box must keep a width-to-height ratio of 3 to 1.
    QImage logo(300, 100, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    // Saved as logo.bmp in the program directory. Sale() is called again so that the new file
    // shows up in sale.logo.
    ASSERT_TRUE(logo.save(QDir(data->ProgramDir).filePath(u"logo.bmp"_s), "BMP"));
    sale = logic->Sale();
    ASSERT_FALSE(sale.logo.isNull());
    RecordingCanvas withLogo;
    PageWriter logoWriter(withLogo);
    PrintA4Invoice(sale, A4Layout(), logoWriter);
    auto image = std::find_if(withLogo.marks.begin(), withLogo.marks.end(), [](const auto& m) { return m.image; });
    ASSERT_NE(image, withLogo.marks.end());
    EXPECT_DOUBLE_EQ(image->box.left(), 0.75);
    EXPECT_LT(image->box.right(), 4.75); // left of the title column
    EXPECT_LT(image->box.bottom(), 3.4); // above the lines
    EXPECT_NEAR(image->box.width() / image->box.height(), 3.0, 1e-9);

    const QString pdf = QDir(data->ProgramDir).filePath(u"invoice.pdf"_s);
    // Writes a real PDF through the same page function that was used with the recording canvas.
    WritePdf(pdf, [&sale](PageWriter& page) { PrintA4Invoice(sale, A4Layout(), page); });
    // The page as a PDF reader sees it: its text read back with pdftotext.
    QProcess text;
    // Needs pdftotext on the path. The -layout option keeps the columns together, "-" sends the
    // text to standard output, and the wait is at most 30 seconds.
    text.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(text.waitForFinished(30000)) << "pdftotext (poppler-utils) did not run";
    ASSERT_EQ(text.exitCode(), 0) << text.readAllStandardError().toStdString();
    const QString read = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& expected : {u"INVOICE"_s, u"Zelko Corner Shop"_s, u"Tea 100 bags"_s, u"Description"_s})
        EXPECT_TRUE(read.contains(expected)) << expected.toStdString() << "\n" << read.toStdString();
}

TEST_F(ReceiptTest, AQuoteWhoseNumberCannotBeStoredPrintsNothingAndUsesNoNumber) {
    openWithNewInvoice();
    scan(u"1"_s);
    // From here on, every update of invoice_db fails with "refused by test", and PrintQuote's
    // number assignment runs into it.
    test::RefuseOnTestDb(u"invoice_db"_s, u"update"_s);
    prompts.ExpectMessage(u"refused by test"_s);
    // Run through act, so the failure is shown once as a message and does not escape the test.
    act([this] { logic->PrintQuote(); });
    EXPECT_TRUE(windows.printed.empty());
    EXPECT_EQ(scalar(u"select InvNo from invoice_db"_s).toInt(), 0);
    EXPECT_EQ(scalar(u"select InvNo from global_db"_s).toInt(), 0); // the counter went back too
    // The table is left out of edit mode and its buffer still holds InvNo 0, so no half-given
    // number remains anywhere.
    EXPECT_FALSE(data->InvoiceTable.Editing());
    EXPECT_EQ(data->InvoiceTable.Integer(u"InvNo"_s), 0);
}

} // namespace

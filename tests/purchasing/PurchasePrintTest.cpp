// The printed purchase documents: the kind's title and labels, lines per
// page, the line amounts at the VAT setting, a discounted total, and a PDF.
#include "core/DatabaseError.h"
#include "core/Statement.h"
#include "print/PageWriter.h"
#include "purchasing/PurchasePrint.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Builds a document whose lines each hold 3 at 10.00, which is 30.00 a line. The total is 30 times
// the line count, unless a discountTotal of zero or more is given. clientAdr2 is left empty.
PurchaseDoc sample(int lines, double discountTotal = -1) {
    PurchaseDoc d;
    d.invNo = 12;
    d.clientName = u"Paper Co"_s;
    d.clientAdr1 = u"1 Main Road"_s;
    d.clientAdr3 = u"Town"_s;
    d.clientPCode = u"2001"_s;
    d.invBy = u"boss"_s;
    d.invDate = 20261212;
    for (int i = 0; i < lines; ++i) d.lines.push_back({u"Line %1"_s.arg(i + 1), u"L%1"_s.arg(i + 1), 3, 10});
    d.total = discountTotal >= 0 ? discountTotal : 30.0 * lines;
    d.client = {u"Corner Shop"_s};
    d.footer = {u"Thank you"_s};
    return d;
}

// Counts the texts on one page that begin "Line ", which are exactly the item descriptions
// sample() writes.
int linesOn(const RecordingCanvas& canvas, int page) {
    int n = 0;
    for (const QString& t : canvas.Texts(page))
        if (t.startsWith(u"Line "_s)) ++n;
    return n;
}

TEST(PurchasePrintTest, PagesHoldTheirLinesEachWithTheHeading) {
    RecordingCanvas canvas;
    PageWriter writer(canvas);
    PrintPurchaseDocument(sample(60), PurchaseKind::PurchaseInvoice, PurchasePrintLayout{}, writer);
    ASSERT_EQ(canvas.Pages(), 3);
    // Of 60 lines, the first page holds 28 and the next 29, leaving 3 for the last.
    EXPECT_EQ(linesOn(canvas, 1), 28);
    EXPECT_EQ(linesOn(canvas, 2), 29);
    EXPECT_EQ(linesOn(canvas, 3), 3);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_TRUE(canvas.Texts(p).contains(u"PURCHASE INVOICE"_s)) << p;
        EXPECT_TRUE(canvas.Texts(p).contains(u"Cost Incl"_s)) << p;
    }
    // No blank row for the empty second address line.
    const QStringList texts = canvas.Texts(1);
    const qsizetype address = texts.indexOf(u"1 Main Road"_s);
    ASSERT_GE(address, 0);
    EXPECT_EQ(texts.mid(address, 3), (QStringList{u"1 Main Road"_s, QString(), u"Town 2001"_s}));
}

// The line cells are excl, VAT and incl. At 14 %, 30.00 gives 4.20 and 34.20, and the total line
// shows VAT on the discounted 27.00 (3.78). At 15 % that is 4.50, 34.50 and 4.05. At 0 % the
// heading is plain "Cost".
TEST(PurchasePrintTest, TheAmountsTheKindsAndTheTotal) {
    struct Case {
        double vat;
        PurchaseKind kind;
        QStringList cells;
        QString title, heading, total;
    };
    const Case cases[] = {
        {14, PurchaseKind::PurchaseInvoice, {u"30.00"_s, u"4.20"_s, u"34.20"_s}, u"PURCHASE INVOICE"_s,
         u"Cost Incl"_s, u"Purchase Inv Total: R 27.00   VAT: R 3.78"_s},
        {15, PurchaseKind::Order, {u"30.00"_s, u"4.50"_s, u"34.50"_s}, u"ORDER"_s, u"Cost Incl"_s,
         u"Order Total: R 27.00   VAT: R 4.05"_s},
        {0, PurchaseKind::Requisition, {u"30.00"_s, u"0.00"_s, u"30.00"_s}, u"REQUISITION"_s, u"Cost"_s,
         u"Request Total: R 27.00   VAT: R 0.00"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vat);
        RecordingCanvas canvas;
        PageWriter writer(canvas);
        PurchasePrintLayout layout;
        layout.vat = c.vat;
        // A 10 % discount: the line shows 30.00, the total 27.00.
        PrintPurchaseDocument(sample(1, 27), c.kind, layout, writer);
        const QStringList texts = canvas.Texts();
        const qsizetype first = texts.indexOf(u"Line 1"_s);
        ASSERT_GE(first, 0);
        // The seven cells after the description are its stock number, 3.00, 10.00 and then the
        // three amounts of that VAT case.
        EXPECT_EQ(texts.mid(first, 7), (QStringList{u"Line 1"_s, u"L1"_s, u"3.00"_s, u"10.00"_s} + c.cells));
        EXPECT_TRUE(texts.contains(c.title));
        EXPECT_TRUE(texts.contains(c.heading));
        // The "Cost Excl" column appears only when VAT is not zero.
        EXPECT_EQ(texts.contains(u"Cost Excl"_s), c.vat != 0);
        EXPECT_TRUE(texts.contains(c.total)) << texts.join(u'|').toStdString();
    }
    // An empty mode at a branch, or hqrecq anywhere, is a requisition. "orders" is an order, and
    // an empty mode at head office is a purchase invoice.
    EXPECT_EQ(PurchaseKindOf(u"hqrecq"_s, false), PurchaseKind::Requisition);
    EXPECT_EQ(PurchaseKindOf(QString(), true), PurchaseKind::Requisition);
    EXPECT_EQ(PurchaseKindOf(QString(), false), PurchaseKind::PurchaseInvoice);
    EXPECT_EQ(PurchaseKindOf(u"orders"_s, false), PurchaseKind::Order);
}

class PurchasePrintDbTest : public test::DbTest {};

TEST_F(PurchasePrintDbTest, AStoredDocumentPrintsToPdf) {
    data->ProgramDir = tmp.path();
    QFile client(tmp.filePath(u"client.txt"_s));
    ASSERT_TRUE(client.open(QIODevice::WriteOnly));
    // client.txt in ProgramDir is read line by line into doc.client, without the CRLF endings.
    client.write("Corner Shop\r\nMain Road\r\n");
    client.close();
    Statement insert(data->Connection, u"insert into invoice_db (InvNo, InvClose, ClientName, InvDate, InvBy) values "
                                       "(4, 'PurcO', 'Paper Co', 20261212, 'boss')"_s);
    insert.Execute();
    // The new invoice's Nr links the line inserted next.
    const qlonglong nr = insert.LastInsertId().toLongLong();
    Statement(data->Connection, u"insert into invoiceitem_db (LinkId, Description, LMStockNo, Qty, CostPrice, Discount) "
                                "values (?, 'Ruler', 'RU1', 3, 10, 10)"_s)
        .Bind(nr)
        .Execute();
    const PurchaseDoc doc = ReadPurchaseDoc(*data, nr);
    // 3 × 10 less 10 % gives the stored total of 27.
    EXPECT_DOUBLE_EQ(doc.total, 27);
    EXPECT_EQ(doc.client, (QStringList{u"Corner Shop"_s, u"Main Road"_s}));
    const QString pdf = tmp.filePath(u"purchase.pdf"_s);
    WritePdf(pdf, [&](PageWriter& w) { PrintPurchaseDocument(doc, PurchaseKind::PurchaseInvoice, {}, w); });
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    // A PDF file begins with "%PDF-". The size check rules out an empty document.
    EXPECT_TRUE(out.read(5).startsWith("%PDF-"));
    EXPECT_GT(out.size(), 1000);
    out.close();

    // A print that fails halfway keeps the file there was, and leaves no other.
    const qint64 before = QFileInfo(pdf).size();
    EXPECT_THROW(WritePdf(pdf,
                          [&](PageWriter& w) {
                              PrintPurchaseDocument(doc, PurchaseKind::Order, {}, w);
                              throw DatabaseError(u"the server went away"_s);
                          }),
                 DatabaseError);
    EXPECT_EQ(QFileInfo(pdf).size(), before);
    EXPECT_EQ(QDir(tmp.path()).entryList({u"*.part"_s}, QDir::Files), QStringList());
}

} // namespace

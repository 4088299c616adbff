/*
 * Moves purchase invoices between this program's database and the books. OfferPurchaseSend posts
 * one closed invoice out; ImportPurchasesFromBooks brings a period's purchase documents in. The
 * import reads each document head, gathers its user, account, creditor, message and stock rows
 * through readDocument into an ImportDocument, and insertDocument then writes the head, its lines
 * and its total in one transaction. The invoice_db column ShiftSet holds the books' document
 * number and serves both ways: a non-empty ShiftSet counts as already sent, and kImported finds a
 * document already imported. Both paths write to a log that starts with kLogHeading and is offered
 * to the user only when something fails.
 */
#include "purchasing/BooksExchange.h"

#include "accounting/Books.h"
#include "accounting/PurchaseDocument.h"
#include "core/DataForm2.h"
#include "core/ExtractBuffer.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "purchasing/PurchaseDocuments.h"

#include <QDate>
#include <QThread>
#include <optional>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// The first row of every error log, naming its two columns; each later row holds a quoted document
// number and a quoted reason.
const QString kLogHeading = u"\"Inv No\",\"Description\""_s;
} // namespace

void OfferPurchaseSend(TDataForm2& data, Prompts& prompts, qlonglong nr) {
    const std::optional<Row> stored =
        Statement(data.Connection, u"select InvClose, ShiftSet from invoice_db where Nr = ?"_s)
            .Bind(nr)
            .First();
    // Only a closed purchase invoice (PurcC) can be sent; a missing row or any other state ends
    // here without a word.
    if (!stored || stored->Text(0) != u"PurcC") return;
    // ShiftSet carries the books' document number once an invoice has gone to or come from the
    // books, so an invoice made by ImportPurchasesFromBooks also counts as sent here.
    if (!stored->Text(1).isEmpty()) {
        prompts.Message(u"Invoice already send into Ledgermate!"_s);
        return;
    }
    // Unlike the import, a problem with the books path is not reported here: the offer is simply
    // not made.
    if (!Books::PathProblem(*data.Settings).isEmpty()) return;
    if (!prompts.YesNo(u"Do you want to send the Purchase inv into Ledgermate now?"_s)) return;

    Books books(Books::Path(*data.Settings));
    // The package holds its files while it writes them: five attempts,
    // 100 ms apart, then the user is told.
    QStringList files = PurchaseSendFiles();
    // The in-use check also covers the tax and global tables, though only PurchaseSendFiles are
    // attached further down.
    files << u"Tax.DB"_s << u"Global.DB"_s;
    // Five checks with four 100 ms pauses: attempts 1 to 4 each sleep after finding a table in
    // use, and a table still in use at attempt 5 gives up without sending, about 400 ms after the
    // first check.
    for (int attempt = 1; !books.InUse(files).isEmpty(); ++attempt) {
        if (attempt == 5) {
            prompts.Message(u"Table were in use go out of Ledgermate"_s);
            return;
        }
        QThread::msleep(100);
    }
    const PurchasePosting posting(*data.Settings);
    // Without an input tax account in the books the send stops before any table is attached or any
    // entry written.
    if (!HasInputTaxAccount(books, posting)) {
        prompts.Message(u"LM Tax ID not found run stopped?"_s);
        return;
    }
    books.Attach(PurchaseSendFiles());
    ExtractBuffer log;
    log.Add(kLogHeading);
    // The outcome decides which message, if any, the user sees; results other than the three
    // tested below end silently.
    const PurchaseSent sent = SendPurchaseInvoice(books, posting, data.Connection, nr, log, true);
    if (sent == PurchaseSent::Marked) {
        prompts.Message(
            u"Invoice already send into Ledgermate!"_s); // by another workstation meanwhile
    } else if (sent == PurchaseSent::Skipped || sent == PurchaseSent::NotFound) {
        // Skipped and NotFound both leave their reasons in the log, so the log is offered for
        // saving right after the message.
        prompts.Message(u"Purchase inv sending to LM Failed, save the error log!"_s);
        log.SaveWithDialog(prompts);
    }
}

namespace {

// The local columns' widths the books' longer texts are cut to.
struct Width {
    static constexpr int ClientName = 30, ClientPCode = 4, ClientEMail = 30, ClientTel = 20,
                         ClientAdr = 30, ClientVatNo = 30, RefNo = 15, GLDebNo = 20, InvBy = 45,
                         ShiftSet = 20, Description = 45, Barcode = 30, LMStockNo = 20;
};

// One books document line as it will be inserted: texts from the message and stock records, the
// two prices from the stock record, and quantity, cost and discount from the document line itself.
struct ImportLine {
    QString description, barcode, lmStockNo, extraDescr;
    double price, price2, qty, costPrice, discount;
};
// A books document head and its lines, filled by readDocument and written by insertDocument; invNo
// is the numeric part of number and date is the program's integer date.
struct ImportDocument {
    QString number, by, account, name, telW, telC, adr[3], pCode, vatNo, eMail, reference;
    int invNo = 0, date = 0;
    std::vector<ImportLine> lines;
};

// Money columns receive text with exactly two decimals after RoundBiased; quantities pass through
// here too, so a quantity of 2.5 is stored as "2.50".
QString money(double v) {
    return QString::number(RoundBiased(-2, v), 'f', 2);
}

// Everything a document refers to, read from the books; the reason when
// something is missing.
QString readDocument(Books& books, const Row& head, ImportDocument& doc) {
    // Reading stops at the first missing piece and returns its reason; the caller then drops doc,
    // so fields already set here are never written.
    doc.number = head.Text(1);
    // Characters 3 to 8 must all be ASCII digits: "PI001234" gives "001234" and invNo 1234, "PI12"
    // gives "12" and invNo 12, and a number of two characters or fewer gives nothing and is
    // rejected. QChar::isDigit alone would also pass digits of other scripts, hence the test
    // against 128.
    const QString digits = doc.number.mid(2, 6);
    bool isNumber = !digits.isEmpty();
    for (const QChar c : digits)
        isNumber = isNumber && c.isDigit() && c.unicode() < 128;
    if (!isNumber) return u"its number has no invoice number at characters 3 to 8"_s;
    doc.invNo = digits.toInt();
    // The caller selects only the first ten characters of DDate, an ISO yyyy-MM-dd date, which
    // DateToInt turns into the program's integer date.
    doc.date = DateToInt(QDate::fromString(head.Text(2), Qt::ISODate));
    doc.reference = head.Text(5);
    const std::vector<Row> user =
        books.Rows(u"select SUserName from User.db where WUserID = ?"_s, {head.Value(3)});
    if (user.empty()) return u"its user "_s + head.Text(3) + u" is not in the books"_s;
    doc.by = user.front().Text(0);
    const std::vector<Row> account =
        books.Rows(u"select SAccountCode, SDescription from Account.DB where WAccountID = ?"_s,
                   {head.Value(4)});
    if (account.empty()) return u"its account "_s + head.Text(4) + u" is not in the books"_s;
    doc.account = account.front().Text(0);
    doc.name = account.front().Text(1);
    // A creditor without its details record keeps empty details.
    for (const Row& c :
         books.Rows(u"select STelephone1, STelephone2, SPostal1, SPostal2, SPostal3, SPostalCode, "
                    "SReference, SEmail from creditor.DB where WAccountID = ? limit 1"_s,
                    {head.Value(4)})) {
        doc.telW = c.Text(0);
        doc.telC = c.Text(1);
        for (int i = 0; i < 3; ++i)
            doc.adr[i] = c.Text(2 + i);
        doc.pCode = c.Text(5);
        doc.vatNo = c.Text(6);
        doc.eMail = c.Text(7);
    }
    // Both joins are left joins, so a line whose message or stock record is missing still comes
    // back, with nulls that the checks below turn into a reason; a line without any stock id is
    // rejected the same way. Ordering by WDocLineID, then rowid, keeps the books' line order.
    for (const Row& l : books.Rows(
             u"select l.WDescriptionID, m.WMessageID, m.SDescription, l.WStockID, s.WStockID, "
             "s.FSellingPrice1, s.FSellingPrice2, s.SBarCodeNumber, s.SStockCode, s.SExtraDesc, "
             "l.FQtyShipped, l.FSellingPrice, l.FItemDiscount from DocLine.DB l left join "
             "message.DB m on m.WMessageID = l.WDescriptionID left join Stock.DB s on "
             "s.WStockID = l.WStockID where l.WDocID = ? order by l.WDocLineID, l.rowid"_s,
             {head.Value(0)})) {
        if (l.IsNull(1)) return u"the message "_s + l.Text(0) + u" of a line is not in the books"_s;
        if (l.IsNull(4))
            return u"the stock record "_s + l.Text(3) + u" of a line is not in the books"_s;
        // Fields follow ImportLine's order: the stock record's two selling prices go through
        // ScaledCents and back to currency by dividing the cents by 100, FQtyShipped becomes qty,
        // the line's FSellingPrice becomes costPrice and FItemDiscount the discount.
        doc.lines.push_back({l.Text(2), l.Text(7), l.Text(8), l.Text(9),
                             double(ScaledCents(l.Number(5), 114, 100)) / 100.0,
                             double(ScaledCents(l.Number(6), 114, 100)) / 100.0, l.Number(10),
                             l.Number(11), l.Number(12)});
    }
    return {};
}

// The closed purchase invoice a document of the books' number became: the
// number as written (letters of another case make another document).
constexpr const char16_t* kImported =
    u"select Nr from invoice_db where ShiftSet = ? and ShiftSet = ? collate utf8mb4_bin and "
    u"InvClose = 'PurcC' limit 1";

// 0 when a closed purchase invoice of the document's number is there: read
// under lock, so two workstations importing one period import it once.
qlonglong insertDocument(DbConnection& c, const ImportDocument& d) {
    Transaction work(c);
    // Both placeholders get the number cut to the ShiftSet width, the same form the insert below
    // stores, so a number longer than 20 characters still finds its earlier import; the plain
    // comparison uses the column's collation and the second demands the same bytes.
    if (Statement(c, QString::fromUtf16(kImported) + u" for update"_s)
            .Bind(d.number.left(Width::ShiftSet))
            .Bind(d.number.left(Width::ShiftSet))
            .First())
        return 0;
    Statement head(
        c,
        u"insert into invoice_db (InvDate, InvBy, InvNo, InvClose, GLDebNo, BranchNo, RefNo, "
        u"ClientName, "
        "ClientTelW, ClientTelC, ClientAdr1, ClientAdr2, ClientAdr3, ClientPCode, ClientVatNo, "
        "ClientEMail, ShiftSet) values (?, ?, ?, 'PurcC', ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    // Every text is cut to its column's width from Width before binding, so a long books text is
    // shortened rather than refused.
    head.Bind(d.date)
        .Bind(d.by.left(Width::InvBy))
        .Bind(d.invNo)
        .Bind(d.account.left(Width::GLDebNo))
        .Bind(d.reference.left(Width::RefNo))
        .Bind(d.name.left(Width::ClientName))
        .Bind(d.telW.left(Width::ClientTel))
        .Bind(d.telC.left(Width::ClientTel));
    for (const QString& a : d.adr)
        head.Bind(a.left(Width::ClientAdr));
    head.Bind(d.pCode.left(Width::ClientPCode))
        .Bind(d.vatNo.left(Width::ClientVatNo))
        .Bind(d.eMail.left(Width::ClientEMail))
        .Bind(d.number.left(Width::ShiftSet))
        .Execute();
    // The new invoice's Nr links its lines through LinkId and picks the row for the total below.
    const qlonglong nr = head.LastInsertId().toLongLong();
    // A document without lines sends no line insert, since a values list with no rows is not valid
    // SQL; its total is then computed over no lines.
    if (!d.lines.empty()) {
        // One placeholder group per line makes a single multi-row insert; the binds below fill the
        // groups line by line in the same column order.
        QStringList rows;
        for (std::size_t i = 0; i < d.lines.size(); ++i)
            rows.append(u"(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
        Statement lines(
            c, u"insert into invoiceitem_db (Description, Price, Price2, Qty, CostPrice, Barcode, "
               "LMStockNo, ExtraDescr, Discount, LinkId) values "_s +
                   rows.join(u", "_s));
        for (const ImportLine& l : d.lines)
            lines.Bind(l.description.left(Width::Description))
                .Bind(money(l.price))
                .Bind(money(l.price2))
                .Bind(money(l.qty))
                .Bind(money(l.costPrice))
                .Bind(l.barcode.left(Width::Barcode))
                .Bind(l.lmStockNo.left(Width::LMStockNo))
                .Bind(l.extraDescr)
                .Bind(QString::number(l.discount, 'f', 2))
                .Bind(nr);
        lines.Execute();
    }
    // Its total as a close would have set it.
    Statement(c, u"update invoice_db set InvTotal = ? where Nr = ?"_s)
        .Bind(PurchaseTotal(c, nr))
        .Bind(nr)
        .Execute(true);
    // The total above was read after the lines were inserted, inside this transaction, so it
    // includes them; head, lines and total become visible to others together here.
    work.Commit();
    // A non-zero Nr means a new invoice, which the caller counts; 0 means the document was already
    // there.
    return nr;
}

} // namespace

int ImportPurchasesFromBooks(TDataForm2& data, Prompts& prompts, const ChoosePeriod& choose) {
    // A problem with the books path is shown and nothing is imported.
    if (const QString problem = Books::PathProblem(*data.Settings); !problem.isEmpty()) {
        prompts.Message(problem);
        return 0;
    }
    Books books(Books::Path(*data.Settings));
    std::vector<BooksPeriod> periods;
    // Periods are offered in the books' own row order; only the first ten characters of each date
    // are kept, the yyyy-MM-dd form of BooksPeriod.
    for (const Row& r :
         books.Read(u"Periods.DB"_s, u"select WPeriodID, substr(DStartDate, 1, 10), "
                                     "substr(DEndDate, 1, 10) from Periods.DB order by rowid"_s))
        periods.push_back({r.Int(0), r.Text(1), r.Text(2)});
    const int row = choose(periods);
    // -1 from the chooser, or any index outside the list, cancels with 0 imported.
    if (row < 0 || row >= int(periods.size())) return 0;
    const BooksPeriod& period = periods[std::size_t(row)];
    if (!prompts.YesNo(
            u"Are you sure you want to Import Ledgermate purchase invoices for period "_s +
            QString::number(period.id) + u'?'))
        return 0;
    books.Attach({u"DocHead.DB"_s, u"DocLine.DB"_s, u"User.db"_s, u"Account.DB"_s, u"message.DB"_s,
                  u"Stock.DB"_s, u"creditor.DB"_s},
                 true);
    ExtractBuffer log;
    log.Add(kLogHeading);
    QStringList skipped;
    int imported = 0;
    // Both sides of between are yyyy-MM-dd text, so string order is date order and the period's
    // first and last days are included; ordering by date, then WDocID, makes the invoices in
    // document order.
    for (const Row& head :
         books.Rows(u"select WDocID, SDocNo, substr(DDate, 1, 10), WUserID, WAccountID, SReference "
                    "from DocHead.DB where WTypeID = 12 and substr(DDate, 1, 10) between ? and ? "
                    "order by DDate, WDocID"_s,
                    {period.start, period.end})) {
        // A document imported before is not imported again.
        if (Statement(data.Connection, QString::fromUtf16(kImported))
                .Bind(head.Text(1).left(Width::ShiftSet))
                .Bind(head.Text(1).left(Width::ShiftSet))
                .First())
            continue;
        // The check above takes no lock and only skips quickly; insertDocument repeats it under
        // lock, and a document found there returns 0 and is not counted.
        ImportDocument doc;
        if (const QString problem = readDocument(books, head, doc); !problem.isEmpty()) {
            // Each rejected document leaves one log row: its number and the reason readDocument
            // gave, both quoted.
            log.Add(Quoted(head.Text(1)) + u',' +
                    Quoted(u"Something went wrong with import, inv "_s + head.Text(1) +
                           u" were skipped: "_s + problem));
            skipped.append(head.Text(1));
            continue;
        }
        // Another workstation importing the same period may take a lock
        // first: the document's work is done again as a whole.
        if (RetryingLocks(data.Connection, [&] { return insertDocument(data.Connection, doc); }))
            ++imported;
    }
    // Only documents readDocument rejected are listed; documents already imported are passed over
    // without mention.
    if (!skipped.isEmpty()) {
        prompts.Message(u"Something went wrong with import, inv "_s + skipped.join(u", "_s) +
                        u" were skipped"_s);
        log.SaveWithDialog(prompts);
    }
    // The count holds only invoices actually inserted: documents already present, rejected, or
    // taken first by another workstation are left out.
    return imported;
}

} // namespace zelko

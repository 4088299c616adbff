/*
 * Turns sales read from invoice_db into sales documents in the books and marks them posted.
 * ReadSalesToPost loads the sales, their server-computed items total and their lines in chunks of
 * keys. WriteSalesDocument runs every check before Begin, then writes the header through
 * InsertDocumentHead, one DocLine.DB row per line with message records from NewMessage, and
 * finally the header's amounts, committing or rolling back as a whole. MarkSalesPosted stamps
 * ShiftSet with the document number, and PostSalesDocument chains these for the current invoice
 * row, marking only after the commit.
 */
#include "accounting/SalesDocument.h"

#include "accounting/Books.h"
#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/ExtractBuffer.h"
#include "core/SettingsFile.h"
#include "core/Helpers.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QDateTime>
#include <QHash>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// Two decimals, as the package's amounts are compared.
QString fixed2(double v) { return QString::number(v, 'f', 2); }
} // namespace

int PaymentTypeOf(const QString& invoiceType) {
    if (invoiceType == u"Cash") return 16;
    if (invoiceType == u"CreditCard") return 8;
    return 1;
}

qlonglong NewMessage(Books& books, const QString& text) {
    const qlonglong id = books.TakeId(u"WNewMessageID"_s);
    books.Exec(u"insert into message.DB (WMessageID, SDescription) values (?, ?)"_s, {id, text.left(35)});
    return id;
}

namespace {
// Keys enter the IN lists as formatted numbers, at most 500 per round: 1200 keys take rounds
// 0–500, 500–1000 and 1000–1200, three statements each.
constexpr std::size_t kReadChunk = 500;
QString keyList(const std::vector<qlonglong>& nrs, std::size_t from, std::size_t to) {
    QStringList list;
    for (std::size_t i = from; i < to; ++i) list.append(QString::number(nrs[i]));
    return list.join(u',');
}
} // namespace

std::vector<SaleToPost> ReadSalesToPost(DbConnection& connection, const std::vector<qlonglong>& nrs) {
    std::vector<SaleToPost> sales;
    sales.reserve(nrs.size());
    for (std::size_t from = 0; from < nrs.size(); from += kReadChunk) {
        const std::size_t to = std::min(nrs.size(), from + kReadChunk);
        const QString keys = keyList(nrs, from, to); // numbers, never typed text
        // found lives for one chunk only; its hash order is discarded when the chunk's sales are
        // appended in the order of nrs.
        QHash<qlonglong, SaleToPost> found;
        for (const Row& r : Statement(connection, u"select Nr, BranchNo, InvNo, InvBy, InvClose, GLDebNo, InvoiceType, "
                                                  "RefNo, InvDate, InvTotal, ClientAdr1, ClientAdr2, ClientAdr3, "
                                                  "ClientPCode, ClientName, ClientTelC, ClientEMail, AmmTendered, Premium from invoice_db "
                                                  "where Nr in ("_s +
                                                      keys + u')')
                                .Rows()) {
            SaleToPost sale;
            sale.nr = r.Long(0);
            sale.branchNo = r.Text(1);
            sale.invNo = r.Text(2);
            sale.invBy = r.Text(3);
            sale.invClose = r.Text(4);
            sale.glDebNo = r.Text(5);
            sale.invoiceType = r.Text(6);
            sale.refNo = r.Text(7);
            sale.invDate = r.Text(8);
            sale.invTotal = r.Number(9);
            for (int i = 0; i < 7; ++i) sale.clientTexts[i] = r.Text(10 + i);
            sale.ammTendered = r.Number(17);
            sale.premium = r.Number(18);
            found.insert(sale.nr, std::move(sale));
        }
        // The server rounds each line to cents before taking off its discount: price 12.50, qty 2,
        // discount 10 gives 25.00 - 2.50 = 22.50. WriteSalesDocument compares this total with
        // InvTotal before writing anything.
        for (const Row& r : Statement(connection, u"SELECT LinkID, SUM(Round(Price * Qty,2) - (Round(Price * Qty,2) * "
                                                  "(Discount / 100))) as Total FROM invoiceitem_db where LinkID in ("_s +
                                                      keys + u") group by LinkID"_s)
                                .Rows())
            if (auto it = found.find(r.Long(0)); it != found.end()) it->itemsTotal = r.Number(1);
        // Ordered by LinkId, Nr so each sale's lines keep their entry order, which later numbers
        // them 1, 2, … as WDocLineID.
        for (const Row& r : Statement(connection, u"select LinkId, LMStockNo, Description, Qty, Price, Discount from "
                                                  "invoiceitem_db where LinkId in ("_s +
                                                      keys + u") order by LinkId, Nr"_s)
                                .Rows())
            if (auto it = found.find(r.Long(0)); it != found.end())
                it->lines.push_back({r.Text(1), r.Text(2), r.Number(3), RoundBiased(-2, r.Number(4) * r.Number(3)),
                                     r.Number(5)});
        // A key with no invoice_db row has no entry in found and is dropped here.
        for (std::size_t i = from; i < to; ++i)
            if (auto it = found.find(nrs[i]); it != found.end()) sales.push_back(std::move(*it));
    }
    return sales;
}

qlonglong InsertDocumentHead(Books& books, const DocumentHead& head) {
    const qlonglong docId = books.TakeId(u"WNewDocID"_s);
    QVariantList texts;
    // An empty text binds 0, so no message record is created for it.
    for (const QString& text : head.texts) texts.append(text.isEmpty() ? 0 : NewMessage(books, text));
    const QString day = head.date.toString(Qt::ISODate);
    // texts 0–3 (address lines and postal code) fill WPostal1ID to WPostalCodeID, texts 4–6 (name,
    // phone, e-mail) fill WMessage1ID to WMessage3ID; the date is both DDate and DAllocatedDate.
    books.Exec(u"insert into DocHead.DB (WDocID, WUserID, SDocNo, WTypeID, WAccountID, WPaymentTypeID, "
               "WSourceTypeID, BPrinted, BPosted, BRepeating, WSalesmanID, WCurrencyID, WPostal1ID, WPostal2ID, "
               "WPostal3ID, WPostalCodeID, WMessage1ID, WMessage2ID, WMessage3ID, WDelAddress1ID, WDelAddress2ID, "
               "WDelAddress3ID, WDelCodeID, SReference, DDate, DAllocatedDate) "
               "values (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?)"_s,
               QVariantList{docId, head.user, head.number, head.type, head.account, PaymentTypeOf(head.invoiceType),
                            head.salesman} +
                   texts + QVariantList{head.reference.left(15), day, day});
    return docId;
}

QString SalesDocumentNumber(const SaleToPost& sale) {
    return u'N' + sale.branchNo + sale.invNo;
}

// Missing settings fall back to VAT 14 and tax id 0; an unset lay-buy debtor reads as 0.
SalesPosting::SalesPosting(const SettingsFile& settings)
    : vat(settings.ReadFloat(u"Settings"_s, u"Vat"_s, 14)),
      taxId(settings.ReadString(u"LMSetup"_s, u"LMTaxId"_s, u"0"_s).toLongLong()),
      layBuyDebtor(settings.ReadString(u"LMSetup"_s, u"LMLayBuyDebAccNo"_s, QString()).toLongLong()) {}

SalePosting WriteSalesDocument(Books& books, const SalesPosting& settings, DbConnection& connection,
                               const SaleToPost& sale, ExtractBuffer& log, const QString& number, const QDate& date,
                               qlonglong* accountOut, qlonglong* userOut) {
    const QString who = Quoted(sale.branchNo + u'/' + sale.invNo);
    const QString& by = sale.invBy;
    auto logLine = [&](const QString& message, const QString& more = {}) {
        log.Add(who + u',' + Quoted(message) + u',' + Quoted(by) + more);
    };
    const double invTotal = sale.invTotal;
    // A closed lay-buy (InvClose LaybC) posts to the configured lay-buy debtor whatever its
    // GLDebNo; any other sale goes to the debtor account (type 1) whose code is GLDebNo. Null
    // means no such account.
    auto accountOf = [&] {
        return sale.invClose == u"LaybC"
                   ? books.Value(u"select WAccountID from Account.DB where WAccountID = ?"_s, {settings.layBuyDebtor})
                   : books.Value(u"select WAccountID from Account.DB where SAccountCode = ? and (WAccountTypeID = 1)"_s,
                                 {sale.glDebNo});
    };

    // Everything the document needs, before anything is written.
    if (const std::vector<Row> there =
            books.Rows(u"select WAccountID, substr(DDate, 1, 10), FDocAmount from DocHead.DB where SDocNo = ?"_s,
                       {number});
        !there.empty()) {
        // Its own document, posted by a run that stopped before its mark.
        const Row& d = there.front();
        // The number is taken: when account, date (the first ten characters of DDate) and amount
        // in cents all match, the caller only marks the sale; any mismatch means another document
        // holds the number and the sale is skipped.
        const QVariant account = accountOf();
        if (!account.isNull() && d.Long(0) == account.toLongLong() && d.Text(1) == date.toString(Qt::ISODate) &&
            Cents(d.Number(2)) == Cents(invTotal)) {
            logLine(u"Inv already in Ledgermate with the same account, date and amount, marked as sent"_s);
            return SalePosting::AlreadyThere;
        }
        logLine(u"Inv already exist in Ledgermate, Invoice skipped"_s);
        return SalePosting::Skipped;
    }
    // Amounts compared in cents, whatever their size.
    if (Cents(sale.itemsTotal) != Cents(invTotal)) {
        logLine(u"Inv Items don't balance, Invoice skipped"_s);
        return SalePosting::Skipped;
    }
    // Each check logs once and returns before Begin, so a skipped sale writes nothing; the sales
    // person is the Groups.db group whose description equals InvBy.
    const QVariant user = books.Value(u"select WUserID from User.db where SUserName = ?"_s, {by});
    if (user.isNull()) {
        logLine(u"LM User Not Found, Invoice skipped"_s);
        return SalePosting::Skipped;
    }
    const QVariant account = accountOf();
    if (account.isNull()) {
        logLine(u"LM Account Not Found!, Invoice skipped"_s);
        return SalePosting::Skipped;
    }
    const QVariant salesman = books.Value(u"select WGroupID from Groups.db where SDescription = ?"_s, {by});
    if (salesman.isNull()) {
        logLine(u"LM Sales Man Not Found!, Invoice skipped"_s);
        return SalePosting::Skipped;
    }

    // The whole document in one unit of work; a failed one is rolled back,
    // which leaves the books as deleting its lines and header would.
    const double vat = settings.vat;
    // failed lets the loop log every missing stock item before the single rollback.
    bool failed = false;
    double amount = 0, tax = 0;
    books.Begin();
    try {
        DocumentHead head{10, user, account, salesman, number, sale.invoiceType, sale.refNo, {}, date};
        std::copy(std::begin(sale.clientTexts), std::end(sale.clientTexts), std::begin(head.texts));
        const qlonglong docId = InsertDocumentHead(books, head);
        const QVariant taxId = settings.taxId;
        int lineNo = 0;
        for (const SaleToPost::Line& line : sale.lines) {
            ++lineNo;
            const QString& code = line.lmStockNo;
            QVariant stockId = books.Value(u"select WStockID from Stock.DB where SStockCode = ?"_s, {code});
            if (stockId.isNull()) {
                const QString local = Statement(connection, u"select LMStockNo from stock_db where LMStockNo = ? "
                                                            "and (BranchNo = 0 or BranchNo is null) limit 1"_s)
                                          .Bind(code)
                                          .Value<QString>(QString());
                if (!local.isEmpty())
                    stockId = books.Value(u"select WStockID from Stock.DB where SStockCode = ?"_s, {local});
            }
            // A line whose stock code is not found fails the document, but the loop goes on so
            // each missing code gets its own log line with the invoice total and date.
            if (stockId.isNull()) {
                logLine(u"Can't find stock item!, Invoice skipped: LM Stock No "_s + code,
                        u',' + fixed2(invTotal) + u',' + sale.invDate);
                failed = true;
                continue;
            }
            const double selling = line.sellingPrice;
            // Each line is priced VAT-inclusive after its discount, then split by settings.vat:
            // with VAT 14, selling 50.00 at 10 % gives inclusive 45.00, exclusive 45 × 100 / 114 =
            // 39.47 and tax 5.53.
            const double inclusive = RoundBiased(-2, selling - line.discount * selling / 100.0);
            const double exclusive = RoundBiased(-2, inclusive * 100.0 / (vat + 100.0));
            books.Exec(u"insert into DocLine.DB (WDocID, WDocLineID, WStockID, WLineTypeID, WDescriptionID, "
                       "FQtyOrdered, FQtyShipped, FSellingPrice, FItemDiscount, WTaxID, FInclusiveAmt, FExclusiveAmt, "
                       "FTaxAmount) values (?, ?, ?, 94, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {docId, lineNo, stockId, NewMessage(books, line.description), line.qty, line.qty,
                        selling * 100.0 / 114.0, line.discount, taxId, inclusive, exclusive, inclusive - exclusive});
            // tax sums each line's own difference, so it agrees with the lines rather than being
            // recomputed from amount.
            amount += inclusive;
            tax += inclusive - exclusive;
        }
        // The second balance test catches rounding the server total did not see, since discounts
        // here apply to the rounded line amount; one cent of difference skips the sale.
        if (!failed && Cents(RoundBiased(-2, amount)) != Cents(invTotal)) {
            logLine(u"Inv Items don't balance, Invoice skipped"_s + fixed2(RoundBiased(-2, amount)) + u',' +
                    fixed2(invTotal));
            failed = true;
        }
        if (failed) {
            // Undoes the header, lines and message records already inserted.
            books.Rollback();
            return SalePosting::Skipped;
        }
        // The header's amounts and DSysDate are filled only once every line is in.
        books.Exec(u"update DocHead.DB set FDocAmount = ?, FTaxAmount = ?, DSysDate = ? where WDocID = ?"_s,
                   {amount, tax, QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s), docId});
        books.Commit();
    } catch (...) {
        // Any exception also undoes the partial document before it propagates.
        books.Rollback();
        throw;
    }
    // The out-values are set only for a Written result.
    if (accountOut) *accountOut = account.toLongLong();
    if (userOut) *userOut = user.toLongLong();
    return SalePosting::Written;
}

void MarkSalesPosted(DbConnection& connection, const std::vector<std::pair<qlonglong, QString>>& posted) {
    // In groups of keys, each group one statement with its values bound,
    // all of them or none.
    constexpr std::size_t kGroup = 200;
    // One transaction spans every group, so the marks commit together.
    Transaction work(connection);
    for (std::size_t from = 0; from < posted.size(); from += kGroup) {
        const std::size_t to = std::min(posted.size(), from + kGroup);
        QString cases, keys;
        // Each key binds twice, its Nr then its number: posted {(7, N1A), (9, N1B)} gives "case Nr
        // when ? then ? when ? then ? end where Nr in (7,9)", bound 7, N1A, 9, N1B. The IN list
        // holds formatted numbers only; document numbers are always bound.
        for (std::size_t i = from; i < to; ++i) {
            cases += u" when ? then ?"_s;
            keys += (i == from ? u""_s : u","_s) + QString::number(posted[i].first);
        }
        Statement mark(connection, u"update invoice_db set ShiftSet = case Nr"_s + cases + u" end where Nr in ("_s +
                                       keys + u')');
        for (std::size_t i = from; i < to; ++i) mark.Bind(posted[i].first).Bind(posted[i].second);
        mark.Execute(true);
    }
    work.Commit();
}

bool PostSalesDocument(Books& books, TDataForm2& data, ExtractBuffer& log, const QString& number, const QDate& date) {
    Dataset& inv = data.InvoiceTable;
    // Only the row's Nr comes from the dataset; the sale itself is read fresh from invoice_db.
    const std::vector<SaleToPost> sale = ReadSalesToPost(data.Connection, {inv.Value(u"Nr"_s).toLongLong()});
    if (sale.empty()) throw DatabaseError(u"Invoice not found?"_s);
    // Settings are read for this one call. AlreadyThere counts as success, so a sale left unmarked
    // by a stopped run is marked now without a second document.
    if (WriteSalesDocument(books, SalesPosting(*data.Settings), data.Connection, sale.front(), log, number, date) ==
        SalePosting::Skipped)
        return false;
    // Marked only once the document is in the books: a crash before this
    // leaves it to the "already exists" rule of the next run.
    MarkSalesPosted(data.Connection, {{sale.front().nr, number}});
    // Re-reads the row so the dataset shows the new ShiftSet.
    inv.RefreshRecord();
    return true;
}

} // namespace zelko

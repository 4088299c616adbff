/*
 * Sends closed purchase invoices from the local database into the books. SendPurchaseInvoice and
 * PostPurchaseDocument read the invoice with ReadPurchaseToPost. WritePurchaseDocument then looks
 * for a document already there, resolves the user, account and salesman, creates or updates the
 * stock records, and writes the header and lines in one unit of work; the caller sets ShiftSet
 * afterwards. A creditor account is made in two steps: ReserveCreditorCode stores the code locally
 * before WriteCreditorAccount writes the books, so a send that stopped in between reuses that
 * code.
 */
#include "accounting/PurchaseDocument.h"

#include "accounting/Books.h"
#include "accounting/SalesDocument.h"
#include "accounting/StockRecords.h"
#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/ExtractBuffer.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// A purchase line's amounts with the fixed 14 %, its discount taken off
// as the purchase's own total takes it.
struct Amounts {
    double inclusive, exclusive;
};
// With qty 2, costPrice 10 and discount 10: kept is 0.9, inclusive comes from 2 × 11.4 × 0.9 =
// 20.52, exclusive from 20 × 0.9 = 18, and the tax is the 2.52 between them.
Amounts LineAmounts(const PurchaseToPost::Line& line) {
    const double kept = 1.0 - line.discount / 100.0;
    return {RoundBiased(-2, line.qty * (line.costPrice * 1.14) * kept),
            RoundBiased(-2, RoundBiased(-2, line.qty * line.costPrice) * kept)};
}
// Local time to the second, as text; every DSysDate written here takes it.
QString now() { return QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s); }
qlonglong setting(const SettingsFile& s, const QString& key) {
    // A missing key reads as "0"; text that is no number also gives 0 through toLongLong.
    return s.ReadString(u"LMSetup"_s, key, u"0"_s).toLongLong();
}
} // namespace

PurchasePosting::PurchasePosting(const SettingsFile& s)
    : inputTaxId(setting(s, u"LMInputTaxId"_s)), outputTaxId(setting(s, u"LMTaxId"_s)),
      costOfSales(setting(s, u"LMCostofSalesId"_s)), salesAccount(setting(s, u"LMSalesAccountId"_s)),
      stockControl(setting(s, u"LMStockControlId"_s)) {}

bool ReadPurchaseToPost(DbConnection& connection, qlonglong nr, PurchaseToPost* p) {
    const std::optional<Row> head =
        Statement(
            connection,
            u"select Nr, BranchNo, InvNo, InvBy, GLDebNo, InvoiceType, RefNo, InvTotal, "
            u"ClientName, "
            "ClientAdr1, ClientAdr2, ClientAdr3, ClientPCode, ClientTelW, ClientTelC, ClientEMail, "
            "ClientVatNo, InvDate from invoice_db where Nr = ?"_s)
            .Bind(nr)
            .First();
    if (!head) return false;
    // The reset on the next line matters: lines are appended, and SendPurchaseInvoice reads into
    // the same object twice, so without it the first read's lines would be kept too.
    const Row& r = *head;
    *p = PurchaseToPost();
    p->nr = r.Long(0);
    p->branchNo = r.Text(1);
    p->invNo = r.Text(2);
    p->invBy = r.Text(3);
    p->glDebNo = r.Text(4);
    p->invoiceType = r.Text(5);
    p->refNo = r.Text(6);
    p->invTotal = r.Number(7);
    p->clientName = r.Text(8);
    for (int i = 0; i < 3; ++i) p->clientAdr[i] = r.Text(9 + i);
    p->clientPCode = r.Text(12);
    p->clientTelW = r.Text(13);
    p->clientTelC = r.Text(14);
    p->clientEMail = r.Text(15);
    p->clientVatNo = r.Text(16);
    // Kept as the stored integer; SendPurchaseInvoice turns it into a date with IntToDate.
    p->invDate = r.Int(17);
    // Lines come in Nr order, which is the order WritePurchaseDocument numbers them in.
    for (const Row& l : Statement(connection, u"select Nr, Description, LMStockNo, Barcode, ModelNo, ExtraDescr, "
                                              "StockNo, Qty, Price, Price2, Discount, CostPrice from invoiceitem_db "
                                              "where LinkId = ? order by Nr"_s)
                            .Bind(nr)
                            .Rows())
        p->lines.push_back({l.Long(0), l.Text(1), l.Text(2), l.Text(3), l.Text(4), l.Text(5), l.Long(6), l.Number(7),
                            l.Number(8), l.Number(9), l.Number(10), l.Number(11)});
    return true;
}

qlonglong NewLMStockRecord(Books& books, const PurchasePosting& s, DbConnection& connection,
                           PurchaseToPost::Line& line) {
    // The books keep 15 characters of a code.
    const QString code = (line.lmStockNo.isEmpty() ? QString::number(line.stockNo) : line.lmStockNo).left(15);
    // No wait between NextId's attempts here, unlike the account counter.
    const qlonglong id = books.NextId(u"WNewStockID"_s, false);
    // Selling prices are stored without the 14 %: a price of 114 becomes 100. The description is
    // "description (model)" cut to 35 characters.
    books.Exec(u"insert into Stock.DB (WStockID, SStockCode, SBarCodeNumber, SDescription, WReportingGroup1ID, "
               "WReportingGroup2ID, WCostAccountID, WInputTaxID, WOutputTaxID, FOpeningQty, FQtyOnHand, "
               "FInvQtyOnHand, FReorderQty, WSalesAccountID, WStockAccountID, FSellingPrice1, FSellingPrice2, "
               "FSellingPrice3, FUnitAveCost, FUnitCost, WUnitID, WStockTypeID, SExtraDesc, DSysDate) values "
               "(?, ?, ?, ?, 0, 0, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?, ?, 0, 0, 0, 0, 0, ?, ?)"_s,
               {id, code, line.barcode.left(25), QString(line.description + u" ("_s + line.modelNo + u')').left(35),
                s.costOfSales, s.inputTaxId, s.outputTaxId, s.salesAccount, s.stockControl, line.price * 100.0 / 114.0,
                line.price2 * 100.0 / 114.0, line.extraDescr.left(255), now()});
    // The codes differ when lmStockNo was empty (stockNo 4711 gives "4711") or longer than 15
    // characters; both the local line and the caller's line then take the new code.
    if (code != line.lmStockNo) {
        Statement(connection, u"update invoiceitem_db set LMStockNo = ? where Nr = ?"_s)
            .Bind(code)
            .Bind(line.nr)
            .Execute(true);
        line.lmStockNo = code;
    }
    return id;
}

qlonglong ReserveCreditorCode(Books& books, DbConnection& connection, PurchaseToPost& p) {
    // Taken before the code is built, because its digits may form the code.
    const qlonglong id = books.NextId(u"WNewAccountID"_s, true);
    QString code = p.glDebNo.left(6);
    if (code.isEmpty()) {
        // A name "ab Supplies" with id 12345 gives "AB", then "CAB12345" cut to "CAB123".
        QString letters = p.clientName.left(2).toUpper();
        letters.remove(u' ').remove(u'\r').remove(u'\n');
        code = QString(u'C' + letters + QString::number(id)).left(6);
        // Cut to six characters, the codes of two suppliers can meet: the
        // account number's last five digits then.
        auto taken = [&books](const QString& c) {
            return !books.Rows(u"select 1 from Account.DB where SAccountCode = ?"_s, {c}).empty();
        };
        // If "CAB123" is taken, id 12345 gives "C12345"; id 1234567 gives "C34567".
        if (taken(code)) code = u'C' + QString::number(id).right(5);
        if (taken(code))
            throw PurchaseRefused(u"The creditor account code "_s + code +
                                  u" is taken in the books; give the supplier its LM Creditor no."_s);
    }
    // A code the books keep cut to six characters may be another's.
    if (!p.glDebNo.isEmpty() && code != p.glDebNo &&
        !books.Rows(u"select 1 from Account.DB where SAccountCode = ?"_s, {code}).empty())
        throw PurchaseRefused(u"The creditor account code "_s + code +
                              u" is taken in the books; give the supplier its LM Creditor no."_s);
    // The code goes into the invoice row inside the caller's local transaction, and into p so that
    // WriteCreditorAccount writes under it.
    if (code != p.glDebNo) {
        Statement(connection, u"update invoice_db set GLDebNo = ? where Nr = ?"_s).Bind(code).Bind(p.nr).Execute(true);
        p.glDebNo = code;
    }
    return id;
}

void WriteCreditorAccount(Books& books, const PurchaseToPost& p, qlonglong id) {
    const QString code = p.glDebNo;
    // The account, creditor and totals rows are one unit: a failure undoes them all and rethrows,
    // while the code stays stored locally for the next send.
    books.Begin();
    try {
        books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID, "
                   "WReportingGroup1ID, WReportingGroup2ID, SMainAccountCode, SSubAccountCode, DSysDate) "
                   "values (?, ?, ?, 2, 0, 0, ?, ?, ?)"_s,
                   {code, p.clientName.left(35), id, code.left(3), code.mid(3).left(3), now()});
        books.Exec(u"insert into creditor.DB (WAccountID, SPostal1, SPostal2, SPostal3, SPostalCode, STelephone1, "
                   "STelephone2, SEmail, SReference) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                   {id, p.clientAdr[0].left(30), p.clientAdr[1].left(30), p.clientAdr[2].left(30),
                    p.clientPCode.left(8), p.clientTelW.left(20), p.clientTelC.left(20), p.clientEMail.left(50),
                    p.clientVatNo.left(15)});
        // The account's totals as every account has them: actual rows of
        // periods 0 to 26, budget rows of period 0 and of 14 to 26.
        const QString stamp = now();
        // 27 actual rows, then 1 + 13 budget rows: 41 Totals rows per account.
        for (int period = 0; period <= 26; ++period)
            books.Exec(u"insert into Totals.DB values (?, ?, 1, 0, ?)"_s, {id, period, stamp});
        books.Exec(u"insert into Totals.DB values (?, 0, 0, 0, ?)"_s, {id, stamp});
        for (int period = 14; period <= 26; ++period)
            books.Exec(u"insert into Totals.DB values (?, ?, 0, 0, ?)"_s, {id, period, stamp});
        books.Commit();
    } catch (...) {
        books.Rollback();
        throw;
    }
}

qlonglong CreateCreditorAccount(Books& books, DbConnection& connection, PurchaseToPost& p) {
    const qlonglong id = ReserveCreditorCode(books, connection, p);
    WriteCreditorAccount(books, p, id);
    return id;
}

QStringList PurchaseSendFiles() {
    // Nine files, within the ten a binding may attach. "Global.DB" is left out for NextId's own
    // connection, and "Tax.DB" is read through Read.
    return {u"DocHead.DB"_s, u"DocLine.DB"_s, u"User.db"_s,     u"Account.DB"_s, u"message.DB"_s,
            u"Groups.db"_s,  u"Stock.DB"_s,   u"creditor.DB"_s, u"Totals.DB"_s};
}

bool HasInputTaxAccount(Books& books, const PurchasePosting& settings) {
    // Read, so "Tax.DB" needs no attached place.
    return !books
                .Read(u"Tax.DB"_s, u"select WAccountID from Tax.DB where WAccountID = ?"_s,
                      {settings.inputTaxId})
                .empty();
}

PurchaseSent WritePurchaseDocument(Books& books, const PurchasePosting& settings,
                                   DbConnection& connection, PurchaseToPost& p, ExtractBuffer& log,
                                   const QString& number, const QDate& date,
                                   const QStringList& alsoKnownAs, QString* storedAs) {
    auto logLine = [&](const QString& message) {
        // One error-log line per reason: branch/invoice number, the message, and the invoicing
        // user.
        log.Add(Quoted(p.branchNo + u'/' + p.invNo) + u',' + Quoted(message) + u',' + Quoted(p.invBy));
    };
    // Type 2 is the type WriteCreditorAccount gives; the value is null when no such account
    // exists.
    const QVariant account = books.Value(
        u"select WAccountID from Account.DB where SAccountCode = ? and (WAccountTypeID = 2)"_s,
        {p.glDebNo});
    // Its own document, written by a send that stopped before its mark, is
    // never written twice; another document of the number is not replaced.
    qint64 amountCents = 0;
    // The amount the document would have, summed from the same LineAmounts its lines are written
    // with, and compared through Cents as the stored FDocAmount is.
    for (const PurchaseToPost::Line& line : p.lines)
        amountCents += Cents(LineAmounts(line).inclusive);
    // The own number comes first and duplicates are dropped: with an empty branch,
    // SendPurchaseInvoice's two aliases are both "P123" and are checked once.
    QStringList numbers{number};
    for (const QString& other : alsoKnownAs)
        if (!numbers.contains(other)) numbers.append(other);
    for (const QString& n : numbers) {
        const std::vector<Row> there = books.Rows(
            u"select WAccountID, substr(DDate, 1, 10), FDocAmount from DocHead.DB where SDocNo = ?"_s,
            {n});
        if (there.empty()) continue;
        const Row& d = there.front();
        if (!account.isNull() && d.Long(0) == account.toLongLong() &&
            d.Text(1) == date.toString(Qt::ISODate) && Cents(d.Number(2)) == amountCents) {
            logLine(
                u"Inv already in Ledgermate with the same account, date and amount, marked as sent"_s);
            if (storedAs) *storedAs = n;
            return PurchaseSent::AlreadyThere;
        }
        // A document under an alias with other data is passed over; only one under the own number
        // stops the write.
        if (n == number) {
            logLine(u"Inv already exist in Ledgermate, Invoice skipped"_s);
            return PurchaseSent::Skipped;
        }
    }
    // The user is checked before the account, so a purchase lacking both is logged for the user.
    const QVariant user = books.Value(u"select WUserID from User.db where SUserName = ?"_s, {p.invBy});
    if (user.isNull()) {
        logLine(u"LM User Not Found, Invoice skipped"_s);
        return PurchaseSent::Skipped;
    }
    if (account.isNull()) {
        logLine(u"LM Account Not Found!, Invoice skipped"_s);
        return PurchaseSent::Skipped;
    }
    // A user with no group gives salesman 0.
    const QVariant salesman = books.Value(u"select WGroupID from Groups.db where SDescription = ?"_s, {p.invBy}, 0);

    // The stock records first: created or brought up to date, they stay in
    // the books whatever becomes of the document.
    bool failed = false;
    std::vector<QVariant> stockIds;
    for (PurchaseToPost::Line& line : p.lines) {
        // One slot per line keeps stockIds[i] matched to p.lines[i] when a line fails; the loop
        // goes on, so every missing item is logged.
        stockIds.emplace_back();
        const std::optional<Row> local =
            Statement(connection, u"select LMStockNo, SalesPrice, SalesPrice2, Description, ExtraDescr from stock_db "
                                  "where LMStockNo = ? and BranchNo is null limit 1"_s)
                .Bind(line.lmStockNo)
                .First();
        // The server compares without case; the code must be the same exactly.
        if (!local || local->Text(0) != line.lmStockNo) {
            logLine(u"Can't find stock item!, Invoice skipped: Stock Descr "_s + line.description);
            failed = true;
            continue;
        }
        // The books keep 15 characters of a code: a longer one is found by
        // what they kept.
        const LocalStockItem item{local->Text(0).left(15), local->Text(3), local->Text(4), local->Number(1),
                                  local->Number(2)};
        // NewLMStockRecord may change line.lmStockNo, so the lookup below uses the line's code as
        // it now stands.
        if (UpdateLMStockRecord(books, item) == StockRecordUpdate::NotFound)
            NewLMStockRecord(books, settings, connection, line);
        // The lowest WStockID when a code appears more than once.
        stockIds.back() = books.Value(u"select WStockID from Stock.DB where SStockCode = ? order by WStockID limit 1"_s,
                                      {line.lmStockNo.left(15)});
        if (stockIds.back().isNull()) {
            logLine(u"Can't find LM stock item!, Invoice skipped: Stock Descr "_s + line.description);
            failed = true;
        }
    }
    // Stock records already made or updated stay in the books.
    if (failed) return PurchaseSent::Skipped;

    double amount = 0, tax = 0;
    // Header, lines and their messages form one unit: any throw undoes them and propagates.
    books.Begin();
    try {
        const qlonglong docId = InsertDocumentHead(
            books, {12, user, account, salesman, number, p.invoiceType, p.refNo,
                    {p.clientAdr[0], p.clientAdr[1], p.clientAdr[2], p.clientPCode, p.clientName, p.clientTelC,
                     p.clientEMail},
                    date});
        int lineNo = 0;
        // Line numbers run from 1 in the order of p.lines.
        for (std::size_t i = 0; i < p.lines.size(); ++i) {
            const PurchaseToPost::Line& line = p.lines[i];
            const auto [inclusive, exclusive] = LineAmounts(line);
            books.Exec(u"insert into DocLine.DB (WDocID, WDocLineID, WStockID, WLineTypeID, WDescriptionID, "
                       "FQtyOrdered, FQtyShipped, FSellingPrice, FItemDiscount, WTaxID, FInclusiveAmt, FExclusiveAmt, "
                       "FTaxAmount) values (?, ?, ?, 90, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {docId, ++lineNo, stockIds[i], NewMessage(books, line.description), line.qty, line.qty,
                        RoundBiased(-2, line.costPrice), line.discount, settings.inputTaxId, inclusive, exclusive,
                        inclusive - exclusive});
            amount += inclusive;
            tax += inclusive - exclusive;
        }
        // The head's totals are the sums of the written lines, not the invoice's InvTotal.
        books.Exec(u"update DocHead.DB set FDocAmount = ?, FTaxAmount = ?, DSysDate = ? where WDocID = ?"_s,
                   {amount, tax, now(), docId});
        books.Commit();
    } catch (...) {
        books.Rollback();
        throw;
    }
    // storedAs is set only on Written or AlreadyThere, the two results the callers mark.
    if (storedAs) *storedAs = number;
    return PurchaseSent::Written;
}

PurchaseSent SendPurchaseInvoice(Books& books, const PurchasePosting& settings,
                                 DbConnection& connection, qlonglong nr, ExtractBuffer& log,
                                 bool withBranch) {
    // The invoice as stored, under lock: a second workstation waits, then
    // finds it marked.
    auto storedState = [&]() -> std::optional<PurchaseSent> {
        const std::optional<Row> stored =
            Statement(connection,
                      u"select InvClose, ShiftSet from invoice_db where Nr = ? for update"_s)
                .Bind(nr)
                .First();
        // A row that is gone, or whose InvClose is not "PurcC", is NotFound.
        if (!stored || stored->Text(0) != u"PurcC") return PurchaseSent::NotFound;
        if (!stored->Text(1).isEmpty()) return PurchaseSent::Marked;
        return std::nullopt;
    };
    PurchaseToPost p;
    {
        // The creditor account first. Its code is stored with the invoice
        // before the books make the account: a send stopped in between finds
        // the code here and makes (or finds) that account, never a second.
        Transaction creditor(connection);
        if (const std::optional<PurchaseSent> done = storedState()) return *done;
        ReadPurchaseToPost(connection, nr, &p);
        // An account is made when the invoice has no code or the books lack the code it has.
        if (p.glDebNo.isEmpty() ||
            books.Rows(u"select SAccountCode from Account.DB where SAccountCode = ?"_s, {p.glDebNo})
                .empty()) {
            const qlonglong id = ReserveCreditorCode(books, connection, p);
            // The local code is committed before the books write, so if WriteCreditorAccount
            // fails, the next send finds that code and makes that account.
            creditor.Commit();
            WriteCreditorAccount(books, p, id);
        } else {
            // Nothing to make; the commit just ends the lock on the invoice.
            creditor.Commit();
        }
    }
    Transaction work(connection);
    // Asked again under a new lock, since another workstation may have marked the invoice in
    // between.
    if (const std::optional<PurchaseSent> done = storedState()) return *done;
    // Read again, because the creditor step may have changed GLDebNo.
    ReadPurchaseToPost(connection, nr, &p);
    // Branch "01" and invoice "123" give "P01123", or "P123" without the branch.
    const QString number = u'P' + (withBranch ? p.branchNo : QString()) + p.invNo;
    QString storedAs;
    // Both forms are passed as aliases, so a document written under the other withBranch choice is
    // found as AlreadyThere.
    const PurchaseSent sent =
        WritePurchaseDocument(books, settings, connection, p, log, number, IntToDate(p.invDate),
                              {u'P' + p.branchNo + p.invNo, u'P' + p.invNo}, &storedAs);
    // Marked once its document is in the books, in the work that holds the
    // invoice: a send stopped before this finds its document next time.
    if (sent == PurchaseSent::Written || sent == PurchaseSent::AlreadyThere)
        Statement(connection, u"update invoice_db set ShiftSet = ? where Nr = ?"_s)
            .Bind(storedAs)
            .Bind(nr)
            .Execute(true);
    // The mark and the invoice's lock end together.
    work.Commit();
    return sent;
}

bool PostPurchaseDocument(Books& books, TDataForm2& data, ExtractBuffer& log, const QString& number,
                          const QDate& date) {
    Dataset& inv = data.InvoiceTable;
    PurchaseToPost purchase;
    // Read without a lock and checked under the given number alone; a missing row throws.
    if (!ReadPurchaseToPost(data.Connection, inv.Value(u"Nr"_s).toLongLong(), &purchase))
        throw DatabaseError(u"Invoice not found?"_s);
    QString storedAs;
    const PurchaseSent sent =
        WritePurchaseDocument(books, PurchasePosting(*data.Settings), data.Connection, purchase,
                              log, number, date, {}, &storedAs);
    // A Skipped purchase is left unmarked, so it can be posted again.
    const bool posted = sent == PurchaseSent::Written || sent == PurchaseSent::AlreadyThere;
    // Marked only once the document is in the books.
    if (posted)
        Statement(data.Connection, u"update invoice_db set ShiftSet = ? where Nr = ?"_s)
            .Bind(storedAs)
            .Bind(purchase.nr)
            .Execute(true);
    inv.RefreshRecord(); // the GLDebNo or the lines' codes may have changed too
    return posted;
}

} // namespace zelko

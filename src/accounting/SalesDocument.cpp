#include "accounting/SalesDocument.h"

#include "accounting/Books.h"
#include "core/DataForm2.h"
#include "core/ExtractBuffer.h"
#include "core/Helpers.h"
#include "core/Statement.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
QString quoted(const QString& text) { return u'"' + text + u'"'; }
// Two decimals, as the package's amounts are compared.
QString fixed2(double v) { return QString::number(v, 'f', 2); }
} // namespace

int PaymentTypeOf(const QString& invoiceType) {
    if (invoiceType == u"Cash") return 16;
    if (invoiceType == u"CreditCard") return 8;
    return 1;
}

qlonglong NewMessage(Books& books, const QString& text) {
    const qlonglong id = books.NextId(u"WNewMessageID"_s, false);
    books.Exec(u"insert into message.DB (WMessageID, SDescription) values (?, ?)"_s, {id, text.left(35)});
    return id;
}

bool PostSalesDocument(Books& books, TDataForm2& data, ExtractBuffer& log, const QString& number, const QDate& date) {
    Dataset& inv = data.InvoiceTable;
    const QString who = quoted(inv.Text(u"BranchNo"_s) + u'/' + inv.Text(u"InvNo"_s));
    const QString by = inv.Text(u"InvBy"_s);
    auto logLine = [&](const QString& message, const QString& more = {}) {
        log.Add(who + u',' + quoted(message) + u',' + quoted(by) + more);
    };
    const double invTotal = inv.Number(u"InvTotal"_s);

    // 1-5: everything the document needs, before anything is written.
    if (!books.Rows(u"select SDocNo from DocHead.DB where SDocNo = ?"_s, {number}).empty()) {
        logLine(u"Inv already exist in Ledgermate, Invoice skipped"_s);
        return false;
    }
    const double items =
        Statement(data.Connection, u"SELECT SUM(Round(Price * Qty,2) - (Round(Price * Qty,2) * (Discount / 100))) "
                                   "as Total FROM invoiceitem_db where LinkID = ?"_s)
            .Bind(inv.Value(u"Nr"_s))
            .Value<double>(0.0);
    if (fixed2(items) != fixed2(invTotal)) {
        logLine(u"Inv Items don't balance, Invoice skipped"_s);
        return false;
    }
    const QVariant user = books.Value(u"select WUserID from User.db where SUserName = ?"_s, {by});
    if (user.isNull()) {
        logLine(u"LM User Not Found, Invoice skipped"_s);
        return false;
    }
    QVariant account;
    if (inv.Text(u"InvClose"_s) == u"LaybC")
        account = books.Value(u"select WAccountID from Account.DB where WAccountID = ?"_s,
                              {data.Settings->ReadString(u"LMSetup"_s, u"LMLayBuyDebAccNo"_s, QString()).toLongLong()});
    else
        account = books.Value(u"select WAccountID from Account.DB where SAccountCode = ? and (WAccountTypeID = 1)"_s,
                              {inv.Text(u"GLDebNo"_s)});
    if (account.isNull()) {
        logLine(u"LM Account Not Found!, Invoice skipped"_s);
        return false;
    }
    const QVariant salesman = books.Value(u"select WGroupID from Groups.db where SDescription = ?"_s, {by});
    if (salesman.isNull()) {
        logLine(u"LM Sales Man Not Found!, Invoice skipped"_s);
        return false;
    }

    // 7-11: the whole document in one transaction; a failed one is rolled
    // back, which leaves the books as the Part's deletes would.
    const double vat = data.Settings->ReadFloat(u"Settings"_s, u"Vat"_s, 14);
    const QString day = date.toString(Qt::ISODate);
    bool failed = false;
    double amount = 0, tax = 0;
    books.Begin();
    try {
        const qlonglong docId = books.NextId(u"WNewDocID"_s, false);
        QVariantList texts;
        for (const char16_t* f : {u"ClientAdr1", u"ClientAdr2", u"ClientAdr3", u"ClientPCode", u"ClientName",
                                  u"ClientTelC", u"ClientEMail"}) {
            const QString text = inv.Text(QString::fromUtf16(f));
            texts.append(text.isEmpty() ? 0 : NewMessage(books, text));
        }
        books.Exec(u"insert into DocHead.DB (WDocID, WUserID, SDocNo, WTypeID, WAccountID, WPaymentTypeID, "
                   "WSourceTypeID, BPrinted, BPosted, BRepeating, WSalesmanID, WCurrencyID, WPostal1ID, WPostal2ID, "
                   "WPostal3ID, WPostalCodeID, WMessage1ID, WMessage2ID, WMessage3ID, WDelAddress1ID, WDelAddress2ID, "
                   "WDelAddress3ID, WDelCodeID, SReference, DDate, DAllocatedDate) "
                   "values (?, ?, ?, 10, ?, ?, 0, 0, 0, 0, ?, 0, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, ?, ?, ?)"_s,
                   QVariantList{docId, user, number, account, PaymentTypeOf(inv.Text(u"InvoiceType"_s)), salesman} +
                       texts + QVariantList{inv.Text(u"RefNo"_s), day, day});
        const Dataset& lines = data.InvoiceItemTable;
        const QVariant taxId = data.Settings->ReadString(u"LMSetup"_s, u"LMTaxId"_s, u"0"_s).toLongLong();
        for (int row = 0; row < lines.RecordCount(); ++row) {
            const QString code = lines.ValueAt(row, u"LMStockNo"_s).toString();
            QVariant stockId = books.Value(u"select WStockID from Stock.DB where SStockCode = ?"_s, {code});
            if (stockId.isNull()) {
                const QString local = Statement(data.Connection, u"select LMStockNo from stock_db where LMStockNo = ? "
                                                                 "and (BranchNo = 0 or BranchNo is null) limit 1"_s)
                                          .Bind(code)
                                          .Value<QString>(QString());
                if (!local.isEmpty())
                    stockId = books.Value(u"select WStockID from Stock.DB where SStockCode = ?"_s, {local});
            }
            if (stockId.isNull()) {
                logLine(u"Can't find stock item!, Invoice skipped: LM Stock No "_s + code,
                        u',' + fixed2(invTotal) + u',' + inv.Text(u"InvDate"_s));
                failed = true;
                continue;
            }
            const double selling = lines.ValueAt(row, u"SellingPrice"_s).toDouble();
            const double discount = lines.ValueAt(row, u"Discount"_s).toDouble();
            const double inclusive = RoundBiased(-2, selling - discount * selling / 100.0);
            const double exclusive = RoundBiased(-2, inclusive * 100.0 / (vat + 100.0));
            const double qty = lines.ValueAt(row, u"Qty"_s).toDouble();
            books.Exec(u"insert into DocLine.DB (WDocID, WDocLineID, WStockID, WLineTypeID, WDescriptionID, "
                       "FQtyOrdered, FQtyShipped, FSellingPrice, FItemDiscount, WTaxID, FInclusiveAmt, FExclusiveAmt, "
                       "FTaxAmount) values (?, ?, ?, 94, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                       {docId, row + 1, stockId, NewMessage(books, lines.ValueAt(row, u"Description"_s).toString()),
                        qty, qty, selling * 100.0 / 114.0, discount, taxId, inclusive, exclusive,
                        inclusive - exclusive});
            amount += inclusive;
            tax += inclusive - exclusive;
        }
        if (!failed && QString::number(RoundBiased(-2, amount)) != QString::number(invTotal)) {
            logLine(u"Inv Items don't balance, Invoice skipped"_s + QString::number(RoundBiased(-2, amount)) + u',' +
                    QString::number(invTotal));
            failed = true;
        }
        books.Exec(u"update DocHead.DB set FDocAmount = ?, FTaxAmount = ?, DSysDate = ? where WDocID = ?"_s,
                   {amount, tax, QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s), docId});
        if (failed) {
            books.Rollback();
            return false;
        }
        books.Commit();
    } catch (...) {
        books.Rollback();
        throw;
    }
    // Marked only once the document is in the books: a crash before this
    // leaves it to the "already exists" rule of the next run.
    Statement(data.Connection, u"update invoice_db set ShiftSet = ? where Nr = ?"_s)
        .Bind(number)
        .Bind(inv.Value(u"Nr"_s))
        .Execute(true);
    inv.RefreshRecord();
    return true;
}

} // namespace zelko

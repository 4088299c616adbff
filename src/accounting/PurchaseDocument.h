#pragma once
// A closed purchase invoice written into the books as a purchase document,
// with the records it needs on the way: the items' stock records created or
// brought up to date (they stay, whatever becomes of the document) and a
// creditor account for a supplier that has none. The document itself, its
// header, lines and their message records, is one unit of work: a failed
// one leaves nothing of itself.

#include <QDate>
#include <QString>
#include <vector>

namespace zelko {

class Books;
class DbConnection;
class ExtractBuffer;
class SettingsFile;
class TDataForm2;

struct PurchaseToPost {
    struct Line {
        qlonglong nr = 0;
        QString description, lmStockNo, barcode, modelNo, extraDescr;
        qlonglong stockNo = 0;
        double qty = 0, price = 0, price2 = 0, discount = 0, costPrice = 0;
    };
    qlonglong nr = 0;
    QString branchNo, invNo, invBy, glDebNo, invoiceType, refNo;
    QString clientName, clientAdr[3], clientPCode, clientTelW, clientTelC, clientEMail, clientVatNo;
    double invTotal = 0;
    std::vector<Line> lines;
};
// The purchase invoice of this key with its lines; false when it is not there.
bool ReadPurchaseToPost(DbConnection& connection, qlonglong nr, PurchaseToPost* purchase);

// The settings a purchase document and its stock records are written with.
struct PurchasePosting {
    explicit PurchasePosting(const SettingsFile& settings);
    qlonglong inputTaxId, outputTaxId, costOfSales, salesAccount, stockControl;
};

// Writes the purchase as document `number` of `date` (no check that the
// number exists: callers pick purchases not yet sent). "DocHead.DB",
// "DocLine.DB", "User.db", "Account.DB", "message.DB", "Groups.db" and
// "Stock.DB" attached. Reasons for skipping it are error-log lines. True
// when written; the caller marks the purchase.
bool WritePurchaseDocument(Books& books, const PurchasePosting& settings, DbConnection& connection,
                           PurchaseToPost& purchase, ExtractBuffer& log, const QString& number, const QDate& date);
// The purchase of the current InvoiceTable row posted as document `number`,
// then marked (ShiftSet) and the row read again. True when posted.
bool PostPurchaseDocument(Books& books, TDataForm2& data, ExtractBuffer& log, const QString& number,
                          const QDate& date);

// A new "Stock.DB" record from a purchase line; when its code is not the
// line's LM stock number (an empty one, or one wider than the books keep)
// the line takes the new code, locally too. The new WStockID.
qlonglong NewLMStockRecord(Books& books, const PurchasePosting& settings, DbConnection& connection,
                           PurchaseToPost::Line& line);
// A creditor account for the purchase's supplier, with its "creditor.DB"
// record and its totals rows; an empty GLDebNo becomes "C", two letters of
// the name and the account number, stored on the purchase too. "Account.DB",
// "creditor.DB" and "Totals.DB" attached. The new WAccountID.
qlonglong CreateCreditorAccount(Books& books, DbConnection& connection, PurchaseToPost& purchase);

} // namespace zelko

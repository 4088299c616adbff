#pragma once
// A closed purchase invoice written into the books as a purchase document,
// with the records it needs on the way: the items' stock records created or
// brought up to date (they stay, whatever becomes of the document) and a
// creditor account for a supplier that has none. The document itself, its
// header, lines and their message records, is one unit of work: a failed
// one leaves nothing of itself.

#include "core/DatabaseError.h"

#include <QDate>
#include <QString>
#include <QStringList>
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
    int invDate = 0;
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

// What became of a purchase invoice sent to the books.
enum class PurchaseSent {
    Written,      // its document is in the books now, the invoice marked
    AlreadyThere, // the books held its document (same account, date and
                  // amount: a send stopped before its mark); marked now
    Marked,       // it was marked as sent already: nothing done
    NotFound,     // no such purchase invoice
    Skipped,      // not posted; the reasons are error-log lines
};

// Writes the purchase as document `number` of `date` unless the books
// hold it already: under `number` with another account, date or amount it
// is skipped ("Inv already exist in Ledgermate"); under `number` or one of
// `alsoKnownAs` with the same ones it is AlreadyThere, *storedAs naming the
// number found. "DocHead.DB", "DocLine.DB", "User.db", "Account.DB",
// "message.DB", "Groups.db" and "Stock.DB" attached. Reasons for skipping it
// are error-log lines. The caller marks the purchase.
PurchaseSent WritePurchaseDocument(Books& books, const PurchasePosting& settings,
                                   DbConnection& connection, PurchaseToPost& purchase,
                                   ExtractBuffer& log, const QString& number, const QDate& date,
                                   const QStringList& alsoKnownAs = {},
                                   QString* storedAs = nullptr);
// The closed purchase invoice of this key sent into the books: read again
// under lock (a second workstation waits, then finds it marked), its
// creditor account made when it has none or the books lack it, its
// document written as "P<BranchNo><InvNo>" (withBranch) or "P<InvNo>" on
// its InvDate, and ShiftSet set to that number in the same local
// transaction, after the books committed. A purchase that is no closed
// purchase invoice any more is NotFound. "creditor.DB" and "Totals.DB"
// attached too.
PurchaseSent SendPurchaseInvoice(Books& books, const PurchasePosting& settings,
                                 DbConnection& connection, qlonglong nr, ExtractBuffer& log,
                                 bool withBranch);
// The purchase of the current InvoiceTable row posted as document `number`,
// then marked (ShiftSet) and the row read again. True when posted.
bool PostPurchaseDocument(Books& books, TDataForm2& data, ExtractBuffer& log, const QString& number,
                          const QDate& date);
// The files a purchase invoice is sent with.
QStringList PurchaseSendFiles();
// Whether the books have the input tax account the settings name.
bool HasInputTaxAccount(Books& books, const PurchasePosting& settings);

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
// The two halves of it: the account's number taken and its code stored with
// the purchase (throws PurchaseRefused when the code is another account's),
// then the account written into the books under that code.
qlonglong ReserveCreditorCode(Books& books, DbConnection& connection, PurchaseToPost& purchase);
void WriteCreditorAccount(Books& books, const PurchaseToPost& purchase, qlonglong accountId);

// A purchase invoice the books cannot take as it stands (its creditor code
// is another account's): said in the run's log, and the run goes on.
class PurchaseRefused : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace zelko

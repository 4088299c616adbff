#pragma once
// A closed sale or paid-up lay-buy written into the books as a sales
// document: checks first (number, items, user, account, sales person),
// then the header, its lines and their message records in one transaction
// over the attached files, so a failure or a killed program never leaves
// half a document; the sale is marked (ShiftSet) only after the commit.

#include <QDate>
#include <QString>
#include <QVariant>
#include <vector>

namespace zelko {

class Books;
class DbConnection;
class ExtractBuffer;
class SettingsFile;
class TDataForm2;

// What a sales document is made of: the invoice_db row's values, its lines
// in their order, and the items total as the server adds it up.
struct SaleToPost {
    struct Line {
        QString lmStockNo, description;
        double qty = 0, sellingPrice = 0, discount = 0; // sellingPrice: Price × Qty to the cent
    };
    qlonglong nr = 0;
    QString branchNo, invNo, invBy, invClose, glDebNo, invoiceType, refNo, invDate;
    // ClientAdr1, ClientAdr2, ClientAdr3, ClientPCode, ClientName, ClientTelC, ClientEMail
    QString clientTexts[7];
    double invTotal = 0, itemsTotal = 0, ammTendered = 0, premium = 0;
    std::vector<Line> lines;
};
// The sales of these keys with their lines, in the order of the keys (a key
// that is not there is left out): three statements for any number of them.
std::vector<SaleToPost> ReadSalesToPost(DbConnection& connection, const std::vector<qlonglong>& nrs);
// The settings a sales document is written with, read once per run.
struct SalesPosting {
    explicit SalesPosting(const SettingsFile& settings);
    double vat;             // Settings/Vat
    qlonglong taxId;        // LMSetup/LMTaxId
    qlonglong layBuyDebtor; // LMSetup/LMLayBuyDebAccNo
};
// A document header ("DocHead.DB") of type 10 (sales) or 12 (purchase):
// the header texts become message records (an empty one 0); the amounts
// are set once the lines are written. Its WDocID.
struct DocumentHead {
    int type;
    QVariant user, account, salesman;
    QString number, invoiceType, reference;
    QString texts[7]; // ClientAdr1-3, ClientPCode, ClientName, ClientTelC, ClientEMail
    QDate date;
};
qlonglong InsertDocumentHead(Books& books, const DocumentHead& head);
// The document number of a sale: "N" + BranchNo + InvNo.
QString SalesDocumentNumber(const SaleToPost& sale);

// WPaymentTypeID of an InvoiceType: "Cash" 16, "CreditCard" 8, else 1.
int PaymentTypeOf(const QString& invoiceType);
// A new "message.DB" record holding the text (cut to the field's 35
// characters); its WMessageID. "Global.DB" allocates it.
qlonglong NewMessage(Books& books, const QString& text);

// Writes the sale as document `number` of `date`, in a unit of work of
// its own (inside the caller's, when one is open). "DocHead.DB",
// "DocLine.DB", "User.db", "Account.DB", "message.DB", "Groups.db" and
// "Stock.DB" must be attached. A sale that cannot be posted gets its line
// in the error log and nothing of it stays in the books. Written: *account
// and *user hold the document's WAccountID and WUserID, and the caller marks
// the sale once the work is committed. AlreadyThere: the books hold its
// document with the same number, account, date and amount (a run stopped
// between the books' commit and the marks); it gets its own log line and
// the caller marks it without posting it again.
enum class SalePosting { Written, AlreadyThere, Skipped };
SalePosting WriteSalesDocument(Books& books, const SalesPosting& settings, DbConnection& connection,
                               const SaleToPost& sale, ExtractBuffer& log, const QString& number, const QDate& date,
                               qlonglong* account = nullptr, qlonglong* user = nullptr);

// The sale of the current InvoiceTable row posted as document `number` of
// `date`, committed, then marked (ShiftSet) and the row read again. True
// when posted and marked.
bool PostSalesDocument(Books& books, TDataForm2& data, ExtractBuffer& log, const QString& number, const QDate& date);
// Marks posted sales: ShiftSet = the document number, for each (Nr, number).
void MarkSalesPosted(DbConnection& connection, const std::vector<std::pair<qlonglong, QString>>& posted);

} // namespace zelko

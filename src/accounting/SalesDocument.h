#pragma once
// A closed sale or paid-up lay-buy written into the books as a sales
// document: checks first (number, items, user, account, sales person),
// then the header, its lines and their message records in one transaction
// over the attached files, so a failure or a killed program never leaves
// half a document; the sale is marked (ShiftSet) only after the commit.

#include <QDate>
#include <QString>

namespace zelko {

class Books;
class ExtractBuffer;
class TDataForm2;

// WPaymentTypeID of an InvoiceType: "Cash" 16, "CreditCard" 8, else 1.
int PaymentTypeOf(const QString& invoiceType);
// A new "message.DB" record holding the text (cut to the field's 35
// characters); its WMessageID. "Global.DB" allocates it.
qlonglong NewMessage(Books& books, const QString& text);

// Posts the current InvoiceTable row (its lines in InvoiceItemTable) as
// document `number` of `date`. "DocHead.DB", "DocLine.DB", "User.db",
// "Account.DB", "message.DB", "Groups.db" and "Stock.DB" must be attached.
// A sale that cannot be posted gets its line in the error log and
// nothing of it stays in the books. True when posted and marked.
bool PostSalesDocument(Books& books, TDataForm2& data, ExtractBuffer& log, const QString& number, const QDate& date);

} // namespace zelko

/*
 * Builds a receipts batch inside one transaction of the books. The constructor reads the batch's
 * settings once, and Start takes a batch number and begins the transaction. Each AddReceipt writes
 * a negated line against its account and adds to a running total, and Close writes the bank line
 * for that total and the BatCon.DB control record, then commits. Every line goes through addLine,
 * which moves the account totals through AddToAccountTotals before inserting into TransAct.DB.
 * Calls must go Start, any number of AddReceipt, then Close; the destructor rolls back a batch
 * started but not closed.
 */
#include "accounting/ReceiptsBatch.h"

#include "accounting/Books.h"
#include "accounting/SalesDocument.h"
#include "core/Helpers.h"
#include "core/SettingsFile.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// addLine treats a line whose reference equals this value as the bank line, so a receipt with that
// reference would be booked like one.
const QString kBankReference = u"********"_s;
// A number from the LMSetup section; a missing or non-numeric value reads as 0, which for the
// control accounts means their totals are left alone.
qlonglong setting(const SettingsFile& s, const QString& key) {
    return s.ReadString(u"LMSetup"_s, key, QString()).toLongLong();
}
} // namespace

ReceiptsBatch::ReceiptsBatch(Books& books, const SettingsFile& settings, qlonglong postingUser,
                             std::function<void(const QString&)> notice)
    : m_books(books), m_bank(setting(settings, u"LMBankNo"_s)), m_batchType(setting(settings, u"LMBatchTypeID"_s)),
      m_debtorControl(setting(settings, u"LMDebCntrlAccID"_s)),
      m_creditorControl(setting(settings, u"LMCrdCntrlAccID"_s)),
      m_dateFormat(settings.ReadString(u"LMSetup"_s, u"LMDateFormat"_s, QString())), m_user(postingUser),
      m_notice(std::move(notice)) {}

QString ReceiptsBatch::batchTypeName(qlonglong type) {
    const std::vector<Row> rows =
        m_books.Read(u"BatTypes.DB"_s, u"select SDescription from BatTypes.DB where WBatchTypeID = ?"_s, {type});
    return rows.empty() ? QString() : rows.front().Text(0);
}

ReceiptsBatch::~ReceiptsBatch() {
    // m_open stays true from Start until Close has committed, so both an abandoned batch and one
    // whose Close threw are undone here.
    if (m_open) m_books.Rollback();
}

void ReceiptsBatch::Start() {
    m_number = m_books.NextId(u"WNewBatchID"_s, true);
    m_total = 0;
    m_books.Begin();
    m_open = true;
}

// Only the first actual-totals row (lowest rowid) of the account and period moves. The result
// reflects that row alone: with period 3, periods 3 and 0 both move, but true depends only on
// period 3's row; with period 14 or above, only that period's row moves.
bool ReceiptsBatch::addTotals(qlonglong account, double amount) {
    const int found = m_books.Exec(u"update Totals.DB set FAmount = FAmount + ? where rowid = (select rowid from "
                                   "Totals.DB where WAccountID = ? and WPeriodID = ? and BActual = 1 "
                                   "order by rowid limit 1)"_s,
                                   {amount, account, m_period});
    // Periods 1 to 13 also move period 0's; a line outside every period is
    // in period 0 itself and moves it once.
    if (m_period > 0 && m_period < 14)
        m_books.Exec(u"update Totals.DB set FAmount = FAmount + ? where rowid = (select rowid from Totals.DB "
                     "where WAccountID = ? and WPeriodID = 0 and BActual = 1 order by rowid limit 1)"_s,
                     {amount, account});
    return found > 0;
}

bool ReceiptsBatch::AddToAccountTotals(qlonglong account, double amount) {
    const bool found = addTotals(account, amount);
    // An account missing from Account.DB yields -1, so only its own totals are tried; type 1 also
    // moves the debtor control account, type 2 the creditor one, each only when its setting is
    // non-zero.
    const int type = m_books.Value(u"select WAccountTypeID from Account.DB where WAccountID = ?"_s, {account}, -1).toInt();
    if (type == 1 && m_debtorControl != 0) addTotals(m_debtorControl, amount);
    if (type == 2 && m_creditorControl != 0) addTotals(m_creditorControl, amount);
    return found;
}

void ReceiptsBatch::addLine(const QString& reference, qlonglong account, double amount, const QDate& date) {
    const bool bank = reference == kBankReference;
    const qlonglong bankAccount = m_bank;
    // Receipts are credits: AddReceipt of 150.00 books -150.00 on the customer's account, while
    // Close's bank line books the positive total on the bank account, so a closed batch nets to
    // zero.
    const double signedAmount = bank ? amount : -amount;
    const qlonglong lineAccount = bank ? bankAccount : account;
    // A missing totals row only raises the notice; the line is still written.
    if (!AddToAccountTotals(lineAccount, signedAmount)) m_notice(u"Ammount not added to Account Totals"_s);
    // The bank line's description is written in LMDateFormat when set.
    const QString& format = m_dateFormat;
    const QString description =
        bank ? u"Batch "_s + date.toString(format.isEmpty() ? u"yyyy/MM/dd"_s : format) + u'-' +
                   QString::number(m_number)
             : reference;
    const qlonglong id = m_books.TakeId(u"WNewTransactionID"_s);
    // SReference keeps 15 characters of the reference, FOutstandingAmount starts as the full
    // signed amount, the bank account is every line's balancing account, and the description
    // becomes a message record.
    m_books.Exec(u"insert into TransAct.DB (WTransactionID, WBatchID, WBatchTypeID, WLineID, BCarriedForward, "
                 "BLinksUsed, BMultipleItems, BReconciled, WCurrencyID, FForexAmount, WAccountID, DDate, WPeriodID, "
                 "SReference, FAmount, FTaxAmount, FOutstandingAmount, WBalancingAccountID, WDescriptionID, WUserID) "
                 "values (?, ?, ?, 2, 0, 0, 1, 0, 0, 1.0, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)"_s,
                 {id, m_number, m_batchType, lineAccount, date.toString(Qt::ISODate),
                  m_period, reference.left(15), signedAmount, signedAmount, bankAccount,
                  NewMessage(m_books, description), m_user});
}

void ReceiptsBatch::AddReceipt(const QString& reference, qlonglong account, double amount, const QDate& date) {
    addLine(reference, account, amount, date);
    // Only receipts add to m_total; Close hands the total straight to addLine, so the bank line is
    // not counted into it.
    m_total += amount;
}

void ReceiptsBatch::Close(const QDate& date) {
    addLine(kBankReference, 0, m_total, date);
    const qlonglong type = m_batchType;
    const QString number = QString::number(m_number);
    // Identifiers come from the batch number cut to field widths: number 12345 gives SBatchNumber
    // VPOS1234, SFilename FileName12345 and SUniqueID Un12345. The type's description, empty when
    // BatTypes.DB has no row for it, becomes SAlias.
    m_books.Exec(u"insert into BatCon.DB (WBatchID, WUserID, WBatchTypeID, SBatchNumber, BPosted, BImported, "
                 "BDocSource, WLineCount, SFilename, WDocID, DSysDate, WInitBatID, SAlias, SUniqueID) "
                 "values (?, ?, ?, ?, 1, 1, 0, 0, ?, 0, ?, ?, ?, ?)"_s,
                 {m_number, m_user, type, QString(u"VPOS"_s + number).left(8), QString(u"FileName"_s + number).left(16),
                  QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s), m_number,
                  batchTypeName(type).left(15),
                  QString(u"Un"_s + number).left(8)});
    m_books.Commit();
    // Cleared only after Commit returns, so a failed commit is still rolled back by the
    // destructor.
    m_open = false;
}

} // namespace zelko

#pragma once
// "Send Transactions to HQ": a branch delivers its finished documents,
// then its cash-ups, then its lay-buy payments, then fetches head office's
// orders for it (HqOrders, which also delivers closed goods-received notes). Each record is its own
// head-office transaction and is marked sent (SyncHQ) locally only after
// head office committed it, so a run cut anywhere is simply run again:
//
// - a document delivered again replaces its earlier copy at head office
//   and gives back to the branch's stock rows what that copy took, in the
//   same transaction, so head office's branch stock is lowered once;
// - a payment head office already holds (the branch's number of it, kept
//   with a unique key) is marked, not delivered twice;
// - a cash-up renumbers only the documents it covers.
//
// A document goes in three round trips whatever its lines: the
// transaction's start, one compound statement that does the document's
// work at head office (branch stock rows made or merged, the header, every
// line, the stock lowered relatively, Qty = Qty - n), and the commit.

#include "core/Statement.h" // Row
#include "hq/HqOrders.h"

#include <QString>
#include <QVariantList>
#include <optional>

namespace zelko {

class DbConnection;
class Progress;
class Prompts;
class TDataForm;
class TDataForm2;

// Statements head office runs as one compound statement, with their values.
class HqBlock {
public:
    void Add(const QString& statement, const QVariantList& values = {});
    // A compound's opening ("IF … THEN"), closed by a later Add("END IF").
    void Open(const QString& header, const QVariantList& values = {});
    void Run(DbConnection& hq);

private:
    QString m_sql;
    QVariantList m_values;
};
// The columns a document's header is read with and copied in, in order.
QString HqHeaderColumns();
// The columns of a branch's own stock row a new branch row at head office
// takes, in order (read after LMStockNo).
QString BranchStockColumns();
// This branch's stock row at head office of `code`, made sure of in the
// block: two or more rows of the code become none, a missing one is made
// from the branch's own row (`own`: LMStockNo, then BranchStockColumns();
// none: empty texts and 0) with head office's own row of the code as its
// main stock number when it has exactly one. Later statements of the block
// find the row by LMStockNo and BranchNo. `unsent`: what the branch's sales
// not delivered yet took off its own quantity, added to a new row's start.
void FindHqBranchStockRow(HqBlock& block, const QString& code, int branch,
                          const std::optional<Row>& own, int today, double unsent = 0);
// The document's header as the branch keeps it (`head`: HqHeaderColumns()),
// arriving today, the cash-up number of an earlier copy kept (@previous,
// set by the block before); its new Nr in @link.
void CopyInvoiceHeaderToHq(HqBlock& block, const Row& head, int today);

struct HqSendCounts {
    int invoices = 0, cashUps = 0, payments = 0; // delivered (or found delivered) and marked
};

class SendToHq {
public:
    SendToHq(TDataForm2& data, Prompts& prompts, Progress& progress);
    // The command: its checks in order, the question, then the phases.
    HqSendCounts Run();

    // The run's phases on an open head-office connection.
    void Invoices(TDataForm& hq);
    void CashUps(TDataForm& hq);
    void Payments(TDataForm& hq);
    void Orders(TDataForm& hq) { m_orders.ReceiveHqOrders(hq); }

private:
    int branch() const;
    bool sendInvoice(TDataForm& hq, qlonglong nr, int today);

    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
    HqOrders m_orders;
    HqSendCounts m_counts;
};

} // namespace zelko

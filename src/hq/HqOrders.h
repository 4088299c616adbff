#pragma once
// The requisition chain between a branch and head office: head office's
// closed orders for the branch fetched as the branch's goods-received
// notes (the send run's last phase), and a closed note delivered as an
// open purchase invoice at head office with the quantities received.
//
// A chain's documents are found on either side by InvNo, BranchNo, their
// state and the order's stamp (TestField). Each order is one local
// transaction, marked fetched at head office after it committed; a note
// already received at the branch is never replaced by a second fetch, and
// a note delivered twice replaces its open purchase invoice.

#include "core/Statement.h" // Row

#include <QString>
#include <optional>

namespace zelko {

class DbConnection;
class Progress;
class Prompts;
class TDataForm;
class TDataForm2;

// Exactly one own stock row of the code at the branch (BranchNo null): one
// made from head office's own item with quantity 0 when the branch has
// none, two or more made one (the quantities added up, the open
// documents' lines moved to it). Its Nr; nothing when neither side has
// the code.
std::optional<qlonglong> EnsureLocalMasterStock(DbConnection& local, TDataForm& hq,
                                                const QString& code, int today);

// The goods-received note of a head-office order (the order's columns as
// ReceiveHqOrders reads them): a local "GRNO" document; its Nr.
qlonglong InsertGrnFromHqOrder(DbConnection& local, const Row& order);

class HqOrders {
public:
    HqOrders(TDataForm2& data, Prompts& prompts, Progress& progress);
    // The closed note `nr`, inside its head-office transaction. Its order
    // not found exactly once: "Something went wrong contact support!" and
    // nothing written. The note is marked sent afterwards either way.
    void PostGrnToHq(TDataForm& hq, qlonglong nr);
    // Head office's closed orders for this branch, each a local note.
    void ReceiveHqOrders(TDataForm& hq);

private:
    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
};

} // namespace zelko

#pragma once
// "Branch Setup" (TBranchForm) at head office: the branches found by name
// or number and paged through, their details inserted and edited, their
// stock transfers opened, every document of one branch deleted, and the
// branch's account at head office made, given a new password and locked.

#include <QString>

namespace zelko {

class Progress;
class Prompts;
class TDataForm2;

class BranchWindows {
public:
    virtual ~BranchWindows() = default;
    virtual void OpenTransfers(int branch, const QString& name) = 0; // TStockTransferForm
};

class BranchLogic {
public:
    BranchLogic(TDataForm2& data, Prompts& prompts, Progress& progress, BranchWindows& windows);
    bool DetailsLocked() const { return m_locked; }

    void Open();
    void CloseWindow();
    // The first branch whose name (number) starts with the text, in any
    // case; "Can't find Branch" and the current one stays.
    void FindByName(const QString& text);
    void FindByNumber(const QString& text);
    void Prior();
    void Next();
    void Insert();
    void Edit();
    void Save();
    void TransferStock();
    // Edit / "Delete All invoices and lay buys for this branch": each
    // document with its lines and its lay-buy payments (by InvNo and this
    // branch) in one transaction of its own.
    void DeleteBranchDocuments();
    // "Branch Account": makes the branch's account (or, asked first, gives
    // it a new password), shows the settings lines for the branch once and
    // offers to save them to a file.
    void MakeAccount();
    // "Lock Account" / "Unlock Account".
    void LockAccount();
    // "Account: none" / "Account: <name>" / "Account: <name> (locked)" of the
    // branch shown; empty when none is shown.
    QString AccountText();

private:
    TDataForm2& m_data;
    Prompts& m_prompts;
    Progress& m_progress;
    BranchWindows& m_windows;
    bool m_locked = true;
};

} // namespace zelko

/*
 * Drives head office's Branch Setup window over the BranchTable dataset: opening, finding, paging,
 * inserting, editing and saving branches, plus the per-branch actions. m_locked tells the window
 * whether the details may be edited; Insert and Edit clear it, Open and Save set it again. The
 * account actions act only on a stored branch (storedBranch). DeleteBranchDocuments removes a
 * branch's invoices one document at a time with progress.
 */
#include "hq/BranchLogic.h"

#include "core/BranchViews.h"
#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "hq/BranchAccounts.h"

#include <QDate>
#include <QFile>

using namespace Qt::StringLiterals;

namespace zelko {

BranchLogic::BranchLogic(TDataForm2& data, Prompts& prompts, Progress& progress,
                         BranchWindows& windows)
    : m_data(data), m_prompts(prompts), m_progress(progress), m_windows(windows) {}

void BranchLogic::Open() {
    Dataset& b = m_data.BranchTable;
    // Closed before the SQL is set so that a reopen also reloads the rows; the details start
    // locked.
    b.Close();
    b.SetSql(u"select * from branch_db order by Nr"_s);
    b.Open();
    m_locked = true;
}

void BranchLogic::CloseWindow() {
    Dataset& b = m_data.BranchTable;
    // A pending insert or edit is dropped, not posted, when the window closes.
    if (b.Editing()) b.Cancel();
    b.Close();
}

void BranchLogic::FindByName(const QString& text) {
    if (!m_data.BranchTable.Locate(u"Name"_s, text, {true, true}))
        m_prompts.Message(u"Can't find Branch"_s);
}

void BranchLogic::FindByNumber(const QString& text) {
    // A number's digits: the first branch whose number starts with them.
    Dataset& b = m_data.BranchTable;
    // Rows are ordered by Nr, so the text "1" finds branch 1 before 10 or 12; empty text matches
    // the first row.
    for (int row = 0; row < b.RecordCount(); ++row)
        if (b.ValueAt(row, u"Nr"_s).toString().startsWith(text.trimmed())) {
            b.MoveTo(row);
            return;
        }
    m_prompts.Message(u"Can't find Branch"_s);
}

void BranchLogic::Prior() {
    m_data.BranchTable.Prior();
}

void BranchLogic::Next() {
    m_data.BranchTable.Next();
}

void BranchLogic::Insert() {
    Dataset& b = m_data.BranchTable;
    b.Append();
    // Defaults for the new row; the details unlock so it can be typed in.
    b.SetValue(u"Created"_s, DateToInt(QDate::currentDate()));
    b.SetValue(u"LastSync"_s, 0);
    b.SetValue(u"StartInvNo"_s, 1);
    m_locked = false;
}

void BranchLogic::Edit() {
    // There is nothing to edit on an empty table, so the details stay locked.
    if (m_data.BranchTable.IsEmpty()) return;
    m_locked = false;
}

void BranchLogic::Save() {
    Dataset& b = m_data.BranchTable;
    if (b.Editing()) {
        b.Post();
        // Refresh runs after Post so the grid shows the rows as the server stored them.
        b.Refresh();
    }
    m_locked = true;
}

void BranchLogic::TransferStock() {
    const Dataset& b = m_data.BranchTable;
    if (!b.Active() || b.IsEmpty()) return;
    m_windows.OpenTransfers(b.Value(u"Nr"_s).toInt(), b.Text(u"Name"_s));
}

void BranchLogic::DeleteBranchDocuments() {
    const Dataset& b = m_data.BranchTable;
    if (!b.Active() || b.IsEmpty()) return;
    if (!m_prompts.YesNo(
            u"Are you sure you want to DELETE all Branch Invoices and Purchase orders! (NOT REVERSABLE)"_s))
        return;
    // All documents are read first, then each is deleted in a transaction of its own, so an error
    // stops the loop with the earlier documents already gone.
    const int branch = b.Value(u"Nr"_s).toInt();
    DbConnection& c = m_data.Connection;
    const std::vector<Row> documents =
        Statement(c, u"select Nr, InvNo from invoice_db where BranchNo = ? order by Nr"_s)
            .Bind(branch)
            .Rows();
    ProgressRun progress(m_progress, u"Processing!!"_s, int(documents.size()));
    for (const Row& d : documents) {
        Transaction work(c);
        // Lines go first, then payments, then the invoice row that both point at.
        Statement(c, u"Delete from invoiceitem_db where LinkId = ?"_s)
            .Bind(d.Value(0))
            .Execute(true);
        // The document's lay-buy payments: by its number and this branch.
        Statement(c, u"delete from trans_db where LinkID = ? and BranchNo = ?"_s)
            .Bind(d.Value(1))
            .Bind(branch)
            .Execute(true);
        Statement(c, u"delete from invoice_db where Nr = ?"_s).Bind(d.Value(0)).Execute(true);
        work.Commit();
        progress.Step();
    }
}

namespace {

// The branch shown, when it is stored (not being typed in).
int storedBranch(const Dataset& b) {
    // 0 stands for no stored branch; callers treat any number up to 0 as nothing to act on.
    if (!b.Active() || b.IsEmpty() || b.Editing()) return 0;
    return b.Value(u"Nr"_s).toInt();
}

} // namespace

void BranchLogic::MakeAccount() {
    const Dataset& b = m_data.BranchTable;
    const int branch = storedBranch(b);
    // Only an unsaved row gets a message; an empty or closed table returns silently.
    if (branch <= 0) {
        if (b.Editing()) m_prompts.Message(u"Save the branch first."_s);
        return;
    }
    DbConnection& c = m_data.Connection;
    // Asks only when an account exists, since making one replaces its password.
    if (BranchAccountStatus(c, branch) != BranchAccountState::None &&
        !m_prompts.YesNo(u"Branch "_s + QString::number(branch) +
                         u" has an account at head office already. Give it a new password? The branch "
                         "cannot reach head office until it has the new lines."_s))
        return;
    const BranchAccount account = MakeBranchAccount(c, branch);
    const QString lines = BranchAccountSettings(account);
    m_prompts.Message(u"The account of branch "_s + QString::number(branch) + u" ("_s + b.Text(u"Name"_s) +
                      u") at head office:\n\n"_s + lines +
                      u"\nThe password is shown this once: paste these lines into the branch's settings file."_s);
    if (!m_prompts.YesNo(u"Save these lines to a file for the branch?"_s)) return;
    const QString path = m_prompts.SaveFileName(
        {u"Branch Account"_s, u"Settings Files|*.ini|All Files|*.*"_s, u"ini"_s,
         u"branch"_s + QString::number(branch) + u".ini"_s});
    if (path.isEmpty()) return;
    // The password is in it: the file is its owner's alone.
    QFile file(path);
    // Permissions are set right after opening, before the password is written; the size check
    // makes sure every byte was written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(lines.toUtf8()) != lines.toUtf8().size() || !file.flush()) {
        // The reason is read before close so the message names the error of the failing step.
        const QString reason = file.errorString();
        file.close();
        m_prompts.Message(u"The lines could not be saved to \""_s + path + u"\": "_s + reason);
    }
}

void BranchLogic::LockAccount() {
    const int branch = storedBranch(m_data.BranchTable);
    if (branch <= 0) return;
    DbConnection& c = m_data.Connection;
    const BranchAccountState state = BranchAccountStatus(c, branch);
    if (state == BranchAccountState::None) {
        m_prompts.Message(u"Branch "_s + QString::number(branch) + u" has no account at head office."_s);
        return;
    }
    // Toggles: an open account is locked and a locked one is unlocked.
    LockBranchAccount(c, branch, state == BranchAccountState::Open);
}

QString BranchLogic::AccountText() {
    const int branch = storedBranch(m_data.BranchTable);
    if (branch <= 0) return {};
    DbConnection& c = m_data.Connection;
    BranchAccountState state = BranchAccountState::None;
    try {
        state = BranchAccountStatus(c, branch);
    } catch (const DatabaseError& e) {
        // A login that may not see the server's accounts works with the branch all the same.
        if (e.code() != 1142 && e.code() != 1227) throw;
        return u"Account: not shown to this login"_s;
    }
    switch (state) {
    case BranchAccountState::None:
        return u"Account: none"_s;
    case BranchAccountState::Open:
        // The name is built as databaseOf builds it, from this connection's database and the
        // branch.
        return u"Account: "_s + BranchDatabaseName(c.Database(), branch);
    case BranchAccountState::Locked:
        return u"Account: "_s + BranchDatabaseName(c.Database(), branch) + u" (locked)"_s;
    }
    // Reached only for a state value outside the three cases.
    return {};
}

} // namespace zelko

// The sale window around the sale itself: moving through the invoice list,
// finding an invoice by number and branch, deleting one invoice or all of
// them, taking back an invoice's end-of-shift mark, and the supervisor who
// unlocks the window for one sale.

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Passwords.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "pos/InvoiceLogic.h"
#include "pos/OfflineJournal.h"
#include "pos/OfflineTill.h"

using namespace Qt::StringLiterals;

namespace zelko {

// The invoice the list now stands on, with its lines and totals.
void InvoiceLogic::showCurrent() {
    m_data.InvoiceItemTable.Open();
    ShowInvoiceHeader();
    ShowTotals();
}

void InvoiceLogic::moveInList(bool forward) {
    if (refusedOffline(u"Moving through the invoices"_s)) return;
    if (Refused(m_prompts, forward ? Command::InvNext : Command::InvPrevious, m_data.Rights(m_supervisor)))
        return;
    PostInvoiceItem(); // a line being typed is stored, never dropped
    m_view.displaysOn = true;
    Dataset& inv = m_data.InvoiceTable;
    m_data.InvoiceItemTable.Close();
    if (forward)
        inv.Next();
    else
        inv.Prior();
    showCurrent();
}

void InvoiceLogic::PreviousInvoice() {
    moveInList(false);
}

void InvoiceLogic::NextInvoice() {
    moveInList(true);
}

void InvoiceLogic::ToggleFindBox() {
    m_view.searchVisible = !m_view.searchVisible;
    if (m_view.searchVisible) m_view.focus = Focus::SearchInvNo;
}

void InvoiceLogic::FindInvoice() {
    if (refusedOffline(u"Finding an invoice"_s)) return;
    if (Refused(m_prompts, Command::InvFind, m_data.Rights(m_supervisor))) return;
    PostInvoiceItem();
    m_view.displaysOn = true;
    Dataset& inv = m_data.InvoiceTable;
    m_data.InvoiceItemTable.Close();
    // The invoice with both numbers, else the first with the number, else
    // the list stays where it is. Only the invoices of the current list count.
    bool numberOk = false, branchOk = false;
    const qlonglong number = m_view.searchInvNo.trimmed().toLongLong(&numberOk);
    const qlonglong branch = m_view.searchBranchNo.trimmed().toLongLong(&branchOk);
    int both = -1, first = -1;
    for (int row = 0; numberOk && row < inv.RecordCount() && both < 0; ++row) {
        if (inv.ValueAt(row, u"InvNo"_s).toLongLong() != number) continue;
        if (first < 0) first = row;
        if (branchOk && inv.ValueAt(row, u"BranchNo"_s).toLongLong() == branch) both = row;
    }
    // A sale rung up while the server was away is found by the provisional
    // number on its receipt too ("Offline TILL1-3", or "TILL1-3").
    QString offlineId = m_view.searchInvNo.trimmed();
    if (offlineId.startsWith(u"Offline "_s, Qt::CaseInsensitive)) offlineId = offlineId.mid(8).trimmed();
    for (int row = 0; !numberOk && !offlineId.isEmpty() && inv.HasField(u"OfflineId"_s) &&
                      row < inv.RecordCount() && first < 0;
         ++row)
        if (inv.ValueAt(row, u"OfflineId"_s).toString().compare(offlineId, Qt::CaseInsensitive) == 0) first = row;
    if (const int row = both >= 0 ? both : first; row >= 0) inv.MoveTo(row);
    showCurrent();
}

void InvoiceLogic::DeleteInvoice() {
    if (refusedOffline(u"Deleting an invoice"_s)) return;
    Dataset& inv = m_data.InvoiceTable;
    if (!inv.Active() || inv.IsEmpty()) return;
    if (status() != InvStatus::Open &&
        Refused(m_prompts, Command::InvDelete, m_data.Rights(m_supervisor)))
        return;
    if (!m_prompts.YesNo(u"Are you sure you want to Delete the Selected Invoice!"_s)) return;
    if (m_data.InvoiceItemTable.Editing()) m_data.InvoiceItemTable.Cancel();
    if (inv.State() == DataState::Insert) {
        inv.Cancel(); // never stored: nothing to delete
    } else {
        // Lines, lay-buy payments and the invoice go together or not at all.
        // A closed sale's stock is not given back; its number is not reused.
        Transaction work(m_data.Connection);
        if (inv.Editing()) inv.Cancel();
        // Only a lay-buy has payments: those of its number and its branch,
        // as stored now (another till may have made it a lay-buy meanwhile).
        const std::optional<Row> stored =
            Statement(m_data.Connection,
                      u"select InvClose, InvNo, BranchNo from invoice_db where Nr = ? for update"_s)
                .Bind(inv.Value(u"Nr"_s))
                .First();
        if (stored && (stored->Text(0) == u"LaybO" || stored->Text(0) == u"LaybC" ||
                       stored->Text(0) == u"LaybX"))
            Statement(m_data.Connection,
                      u"Delete FROM trans_db\nWHERE LinkId = ? and BranchNo <=> ?"_s)
                .Bind(stored->Value(1))
                .Bind(stored->Value(2))
                .Execute(true);
        Statement(m_data.Connection, u"Delete FROM invoiceitem_db\nWHERE LinkId = ?"_s)
            .Bind(inv.Value(u"Nr"_s))
            .Execute(true);
        inv.Delete();
        work.Commit();
    }
    ShowTotals();
    ShowInvoiceHeader();
    m_view.focus = Focus::NewInv;
}

void InvoiceLogic::ClearAllInvoices() {
    if (refusedOffline(u"Clearing the invoices"_s)) return;
    if (Refused(m_prompts, Command::InvClearAll, m_data.Rights(m_supervisor))) return;
    if (!m_prompts.YesNo(u"Are you sure you want to Delete ALL INVOICES including purchase invoices!"_s))
        return;
    {
        // All or nothing. Lay-buy payments and the number counters stay.
        Transaction work(m_data.Connection);
        Statement(m_data.Connection, u"Delete FROM invoiceitem_db"_s).Execute(true);
        Statement(m_data.Connection, u"Delete FROM invoice_db"_s).Execute(true);
        work.Commit();
    }
    // The list shows what is stored: nothing.
    if (m_data.InvoiceTable.Editing()) m_data.InvoiceTable.Cancel();
    OpenInvoiceList();
    ShowInvoiceHeader();
    ShowTotals();
    m_prompts.Message(u"Finished with Delete"_s);
}

void InvoiceLogic::MarkNotShifted() {
    if (refusedOffline(u"Marking an invoice"_s)) return;
    Dataset& inv = m_data.InvoiceTable;
    if (Refused(m_prompts, Command::InvMarkNotShifted, m_data.Rights(m_supervisor))) return;
    if (!m_prompts.YesNo(u"Are you sure you want to Mark Current invoice as not end of shifted!"_s)) return;
    m_view.focus = Focus::NewInv;
    if (!inv.Active() || inv.IsEmpty()) return;
    if (inv.StoredValue(u"ShiftSet"_s).toString().isEmpty()) {
        m_prompts.Message(u"Invoice are already marked not end of shifted, run end of shift again or "
                          "call support!"_s);
        return;
    }
    inv.Edit();
    inv.SetValue(u"ShiftSet"_s, QString(u""_s));
    try {
        Save(); // the next end of shift posts it again
    } catch (const DatabaseError&) {
        inv.Cancel(); // the mark shown is the stored one
        ShowInvoiceHeader();
        throw;
    }
}

void InvoiceLogic::ToggleSupervisorBox() {
    m_view.passwordVisible = !m_view.passwordVisible;
    if (m_view.passwordVisible) m_view.focus = Focus::SuUserName;
}

void InvoiceLogic::SupervisorLogin() {
    const QString name = m_view.suUserName;
    const QString password = m_view.suPassword;
    m_view.suUserName.clear();
    m_view.suPassword.clear();
    // The typed name is a bound value, whatever it holds; the server's
    // comparison ignores case, the login does not.
    bool ok = false;
    if (Offline()) {
        // While the server is away: a supervisor who logged in at this till
        // before, as the server held them then.
        if (const std::optional<TillUser> user = m_till->RememberedUser(name))
            ok = user->name == name && user->rights > 4 &&
                 CheckPassword(user->passwordHash, password) != PasswordMatch::No;
    } else {
        for (const Row& row : Statement(m_data.Connection,
                                        u"Select UserName, Password, Rights from user_db\nwhere UserName = ?"_s)
                                  .Bind(name)
                                  .Rows())
            ok = ok || (row.Text(0) == name && row.Int(2) > 4 &&
                        CheckPassword(row.Text(1), password) != PasswordMatch::No);
    }
    m_supervisor = ok;
    if (!ok) {
        m_prompts.Message(u"Wrong Password"_s);
        m_view.focus = Focus::SuUserName;
        return;
    }
    // The supervisor opens the locked columns and commands for this sale;
    // the sale and the cash-up stay the cashier's.
    m_view.discountEditable = true;
    m_view.passwordVisible = false;
    m_view.focus = Focus::Barcode;
}

void InvoiceLogic::SupervisorDisable() {
    m_supervisor = false;
    m_view.focus = Focus::Barcode;
}

} // namespace zelko

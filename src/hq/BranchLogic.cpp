#include "hq/BranchLogic.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "core/Transaction.h"

#include <QDate>

using namespace Qt::StringLiterals;

namespace zelko {

BranchLogic::BranchLogic(TDataForm2& data, Prompts& prompts, Progress& progress,
                         BranchWindows& windows)
    : m_data(data), m_prompts(prompts), m_progress(progress), m_windows(windows) {}

void BranchLogic::Open() {
    Dataset& b = m_data.BranchTable;
    b.Close();
    b.SetSql(u"select * from branch_db order by Nr"_s);
    b.Open();
    m_locked = true;
}

void BranchLogic::CloseWindow() {
    Dataset& b = m_data.BranchTable;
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
    b.SetValue(u"Created"_s, DateToInt(QDate::currentDate()));
    b.SetValue(u"LastSync"_s, 0);
    b.SetValue(u"StartInvNo"_s, 1);
    m_locked = false;
}

void BranchLogic::Edit() {
    if (m_data.BranchTable.IsEmpty()) return;
    m_locked = false;
}

void BranchLogic::Save() {
    Dataset& b = m_data.BranchTable;
    if (b.Editing()) {
        b.Post();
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
    const int branch = b.Value(u"Nr"_s).toInt();
    DbConnection& c = m_data.Connection;
    const std::vector<Row> documents =
        Statement(c, u"select Nr, InvNo from invoice_db where BranchNo = ? order by Nr"_s)
            .Bind(branch)
            .Rows();
    ProgressRun progress(m_progress, u"Processing!!"_s, int(documents.size()));
    for (const Row& d : documents) {
        Transaction work(c);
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

} // namespace zelko

/*
 * Drives the stock window. It keeps the sort order and View flags the form reads, reloads
 * StockTable through OpenOwnStock, and edits its current record. Insert, Edit and Save first pass
 * the Ledgermate gate, and the delete, clear and list commands first pass a rights check. Save
 * posts twice for a record without an LM number, because that number needs the Nr read back by the
 * first post. HQ Qty is recomputed after saving, undoing and deleting.
 */
#include "stock/StockLogic.h"

#include "accounting/Books.h"
#include "accounting/StockRecords.h"
#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "stock/Labels.h"
#include "stock/StockView.h"

#include <QDate>
#include <QDir>
#include <cmath>

using namespace Qt::StringLiterals;

namespace zelko {

// Indexed by grid column in SortByColumn, so the order must follow the grid's columns.
const QString StockLogic::kSortColumns[kColumnCount] = {
    u"Description"_s, u"CostPrice"_s, u"SalesPrice"_s, u"SalesPrice2"_s, u"Qty"_s,
    u"ModelNo"_s,     u"LMStockNo"_s, u"Nr"_s,         u"BranchNo"_s,    u"ExtraDescr"_s,
    u"Barcode"_s,     u"DateCreated"_s, u"DateChanged"_s, u"NonStockItem"_s};

StockLogic::StockLogic(TDataForm2& data, Prompts& prompts, StockWindows& windows)
    : m_data(data), m_prompts(prompts), m_windows(windows) {}

void StockLogic::Open() {
    m_sortOrder = u"Description"_s;
    LoadStock();
    // HQ Qty is shown only when BranchSetup has no HQAddress.
    m_view.hqQtyVisible = m_data.Settings->ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).isEmpty();
    UpdateHQQty();
    const QString lmPath = m_data.Settings->ReadString(u"LMSetup"_s, u"LMPath"_s, QString());
    // Update to LM is enabled only when LMPath is set and that directory exists.
    m_view.updateToLMEnabled = !lmPath.isEmpty() && QDir(lmPath).exists();
    m_view.locked = true;
}

void StockLogic::LoadStock() {
    m_data.StockTable.SetReadOnly(false);
    OpenOwnStock(m_data.StockTable, m_sortOrder);
}

void StockLogic::SortByColumn(int gridColumn) {
    if (gridColumn < 0 || gridColumn >= kColumnCount) return;
    const QString& name = kSortColumns[gridColumn];
    // A second click on the same column sorts descending ("Qty" to "Qty DESC"). A third click
    // compares "Qty DESC" with "Qty", finds them different, and goes back to "Qty".
    m_sortOrder = m_sortOrder == name ? name + u" DESC"_s : name;
    LoadStock();
}

// true means the command is blocked, after the message is shown.
bool StockLogic::lmStockGate() {
    if (!m_data.Settings->ReadBool(u"LMSetup"_s, u"LMStockEnable"_s, false)) return false;
    m_prompts.Message(u"Do stock in Ledgermate!"_s);
    return true;
}

void StockLogic::Insert() {
    if (lmStockGate()) return;
    Dataset& stock = m_data.StockTable;
    stock.Append();
    const int today = DateToInt(QDate::currentDate());
    stock.SetValue(u"DateCreated"_s, today);
    stock.SetValue(u"DateChanged"_s, today);
    stock.SetValue(u"Qty"_s, 0);
    stock.SetValue(u"AlertQty"_s, 1);
    stock.SetValue(u"CostPrice"_s, 0);
    stock.SetValue(u"SalesPrice"_s, 0);
    // An empty LMStockNo makes Save generate it from the description and Nr.
    stock.SetValue(u"LMStockNo"_s, QString());
    stock.SetValue(u"NonStockItem"_s, u"False"_s);
    stock.SetValue(u"Changed"_s, u"N"_s);
    m_view.locked = false;
    m_view.focusDescription = true;
}

void StockLogic::Edit() {
    if (lmStockGate()) return;
    // With no item to change, editing starts a new one.
    if (!m_data.StockTable.Active() || m_data.StockTable.IsEmpty()) {
        Insert();
        return;
    }
    m_view.locked = false;
    m_view.focusDescription = true;
}

QString StockLogic::MakeLMStockNo(const QString& description, int nr) {
    // The first two characters, whole: a character outside the basic plane
    // (an emoji) is two UTF-16 units and is never cut in half.
    qsizetype end = 0;
    // For "😀a" end becomes 2 after the surrogate pair and 3 after "a". For "Blue pen" it becomes
    // 2, giving "BL".
    for (int taken = 0; taken < 2 && end < description.size(); ++taken)
        end += description.at(end).isHighSurrogate() && end + 1 < description.size() &&
                       description.at(end + 1).isLowSurrogate()
                   ? 2
                   : 1;
    // Blanks are stripped after cutting, so "A pen" with nr 7 gives "A7", with only one letter.
    return StripBlanks(description.left(end).toUpper()) + QString::number(nr);
}

bool StockLogic::Save() {
    if (lmStockGate()) return false;
    Dataset& stock = m_data.StockTable;
    // A store the database refuses throws with the record still in editing,
    // its fields open, so it can be corrected. When the item is stored but
    // its LM number is not, the record stays in Edit with the number: Save
    // again stores it.
    if (stock.Editing()) {
        // An item without a description can be neither found nor sold: it
        // stays open for one.
        if (stock.Text(u"Description"_s).trimmed().isEmpty()) {
            m_prompts.Message(u"Type the item's description: an item without one cannot be found or sold."_s);
            m_view.focusDescription = true;
            return false;
        }
        // A typed EAN-13 or UPC-A code with a wrong last digit is asked
        // about once, when typed: No keeps the item open to correct it.
        const QString barcode = stock.Text(u"Barcode"_s);
        // Only new records or changed barcodes are checked, so a code already stored with a wrong
        // check digit is not asked about again.
        if (stock.State() == DataState::Insert ||
            barcode != stock.StoredValue(u"Barcode"_s).toString())
            if (const QString problem = CheckDigitProblem(barcode);
                !problem.isEmpty() && !m_prompts.YesNo(problem + u"\n\nSave it as typed?"_s))
                return false;
        stock.SetValue(u"DateChanged"_s, DateToInt(QDate::currentDate()));
        stock.Post(); // a new record reads its Nr back
        // Edit and a second Post are needed because Nr is known only after the first Post of a new
        // record.
        if (stock.Text(u"LMStockNo"_s).isEmpty()) {
            stock.Edit();
            stock.SetValue(u"LMStockNo"_s,
                           MakeLMStockNo(stock.Text(u"Description"_s), stock.Integer(u"Nr"_s)));
            stock.Post();
        }
    }
    // Reached also when nothing was being edited: the form is locked and HQ Qty refreshed.
    m_view.locked = true;
    UpdateHQQty();
    return true;
}

void StockLogic::Undo() {
    m_data.StockTable.Cancel();
    m_view.locked = true;
    UpdateHQQty();
}

// Only transfers with Closed = 'True' count; with none the result is 0.0.
double StockLogic::BranchQTY(int nr) const {
    return Statement(m_data.Connection,
                     u"SELECT Sum(stocktrnsferitem_db.Qty) as TotalQTy\n"
                     "FROM stocktrnsferitem_db, stocktrnsfer_db\n"
                     "where stocktrnsferitem_db.LinkID = stocktrnsfer_db.Nr\n"
                     "and stocktrnsfer_db.Closed = 'True'\n"
                     "and StockNo = ?"_s)
        .Bind(nr)
        .Value<double>(0.0);
}

void StockLogic::UpdateHQQty() {
    Dataset& stock = m_data.StockTable;
    // Cleared when HQ Qty is hidden, there is no record, or Nr is null, as on a record not yet
    // posted.
    if (!m_view.hqQtyVisible || !stock.Active() || stock.IsEmpty() || stock.IsNull(u"Nr"_s)) {
        m_view.hqQtyText.clear();
        return;
    }
    const double left = stock.Number(u"Qty"_s) - BranchQTY(stock.Integer(u"Nr"_s));
    // std::round takes halves away from zero: 2.5 shows "3", -2.5 shows "-3".
    m_view.hqQtyText = QString::number(std::round(left), 'f', 0); // halves away from zero
}

void StockLogic::DeleteStockItem() {
    if (Refused(m_prompts, Command::StockDelete, m_data.Rights())) return;
    Dataset& stock = m_data.StockTable;
    if (!stock.Active() || stock.IsEmpty()) return;
    if (!m_prompts.YesNo(u"Are you sure you want to Delete the selected Stock Item!"_s)) return;
    stock.Delete();
    UpdateHQQty();
}

void StockLogic::clearStock(Command command, const QString& condition) {
    if (Refused(m_prompts, command, m_data.Rights())) return;
    if (!m_prompts.YesNo(u"Are you sure you want to Delete ALL THE STOCK!!!!"_s)) return;
    Dataset& q = m_data.Query1;
    // Query1 is shared, so it is closed and its SQL cleared before the delete is built.
    q.Close();
    q.SqlClear();
    q.SqlAdd(u"Delete FROM stock_db"_s);
    // The condition is added as a further SQL line after the delete.
    if (!condition.isEmpty()) q.SqlAdd(condition);
    q.ExecSql();
    LoadStock();
    UpdateHQQty();
}

void StockLogic::ClearAllHQStock() {
    // HQ stock is the rows without a BranchNo.
    clearStock(Command::StockClearHQ, u"where BranchNo is null"_s);
}

void StockLogic::ClearAllStock() {
    // An empty condition deletes every stock row.
    clearStock(Command::StockClearAll, QString());
}

void StockLogic::UpdateToLM() {
    // The question comes first; only then the rights.
    if (!m_prompts.YesNo(u"Are you sure you want to Update to Ledgermate. this will only update "
                         "Description, Extra descr and Sales prices!"_s))
        return;
    if (Refused(m_prompts, Command::StockUpdateToLM, m_data.Rights())) return;
    Dataset& stock = m_data.StockTable;
    if (!stock.Active() || stock.IsEmpty()) return;
    // A bad books path is reported and nothing is attached.
    if (const QString problem = Books::PathProblem(*m_data.Settings); !problem.isEmpty()) {
        m_prompts.Message(problem);
        return;
    }
    Books books(Books::Path(*m_data.Settings)); // released at the end, also after an error
    books.Attach({u"Stock.DB"_s});
    const LocalStockItem item{stock.Text(u"LMStockNo"_s), stock.Text(u"Description"_s), stock.Text(u"ExtraDescr"_s),
                              stock.Number(u"SalesPrice"_s), stock.Number(u"SalesPrice2"_s)};
    // Only NotFound is reported; any other result passes silently.
    if (UpdateLMStockRecord(books, item) == StockRecordUpdate::NotFound)
        m_prompts.Message(u"Ledgermate stock item not found, You can't create a LM stock item from here create a "
                          "purchase invoice"_s);
}

void StockLogic::FullBarcodeList() {
    if (Refused(m_prompts, Command::StockFullBarcodeList, m_data.Rights())) return;
    m_windows.OpenFullBarcodeList();
}

bool StockLogic::CloseQuery() {
    // With no edit open the window may close without asking; Yes drops the edit.
    if (!m_data.StockTable.Editing()) return true;
    if (!m_prompts.YesNo(u"Do you want to exit without saving?"_s)) return false;
    m_data.StockTable.Cancel();
    return true;
}

void StockLogic::Close() { m_data.StockTable.Close(); }

} // namespace zelko

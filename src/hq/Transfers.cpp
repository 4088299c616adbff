/*
 * Closes a head-office transfer to a branch by booking its lines into the branch's rows of
 * stock_db and marking it Closed, all in one transaction run through RetryingLocks. The transfer
 * row is locked and checked first. The lines' head-office items and the branch's matching rows are
 * then fetched in a few batched selects into hash maps. Each line either adds its quantity to the
 * one matching branch row or inserts a new row built from the head-office item; a line whose item
 * cannot be found rolls everything back.
 */
#include "hq/Transfers.h"

#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Prompts.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "hq/RowValues.h"

#include <QDate>
#include <QHash>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {} // namespace

// Returns true only when the transfer was closed here; it returns false when the transfer was
// already closed or a line's item was missing, and the message is shown after the rollback.
bool CloseTransfer(TDataForm2& data, Prompts& prompts, qlonglong transfer) {
    DbConnection& c = data.Connection;
    return RetryingLocks(c, [&] {
        Transaction work(c);
        const std::optional<Row> t =
            Statement(c, u"select Branch_no, Closed from stocktrnsfer_db where Nr = ? for update"_s)
                .Bind(transfer)
                .First();
        if (!t) throw DatabaseError(u"The transfer is not there any more."_s);
        if (t->Text(1) != u"False") {
            work.Rollback(); // the lock goes before the message shows
            prompts.Message(u"Transfer already closed!"_s);
            return false;
        }
        const QVariant branch = t->Value(0);
        const std::vector<Row> lines =
            Statement(
                c,
                u"select StockNo, LMStockNo, Qty from stocktrnsferitem_db where LinkID = ? order by Nr"_s)
                .Bind(transfer)
                .Rows();
        // Head office's own items of the lines: by code; a line without a
        // code (NULL and '' alike) by the item's number.
        constexpr const char16_t* kItem =
            u"select Nr, LMStockNo, Description, CostPrice, SalesPrice, Barcode, AlertQty, "
            u"NonStockItem, StartingQty, SyncHQ from stock_db where BranchNo is null and ";
        QHash<QString, Row> byCode;
        QHash<qlonglong, Row> byNr;
        QStringList codes, nrs, nrsWithoutCode;
        // codes gets one placeholder per coded line, and the bind loops below walk the lines in
        // the same order, so placeholders and values line up; numbers go into the SQL directly as
        // formatted from Long.
        for (const Row& l : lines) {
            nrs.append(QString::number(l.Long(0)));
            if (l.Text(1).isEmpty())
                nrsWithoutCode.append(nrs.last());
            else
                codes.append(u"?"_s);
        }
        if (!codes.isEmpty()) {
            Statement select(c, QString::fromUtf16(kItem) + u"LMStockNo in ("_s +
                                    codes.join(u", "_s) + u") order by Nr"_s);
            for (const Row& l : lines)
                if (!l.Text(1).isEmpty()) select.Bind(l.Text(1));
            for (const Row& r : select.Rows())
                if (!byCode.contains(CodeKey(r.Text(1)))) byCode.insert(CodeKey(r.Text(1)), r);
        }
        if (!lines.empty())
            for (const Row& r :
                 Statement(c, QString::fromUtf16(kItem) + u"Nr in ("_s + nrs.join(u',') + u')')
                     .Rows())
                byNr.insert(r.Long(0), r);
        // The branch's rows at head office of those items: one a code, and one
        // for each item without a code, known by head office's number of it.
        auto keyOf = [](const QString& code, qlonglong item) -> QString {
            return code.isEmpty() ? u"#"_s + QString::number(item) : u"="_s + CodeKey(code);
        };
        QHash<QString, std::pair<int, qlonglong>> rows; // count, Nr
        if (!codes.isEmpty()) {
            Statement select(
                c,
                u"select LMStockNo, count(*), min(Nr) from stock_db where BranchNo = ? and LMStockNo in ("_s +
                    codes.join(u", "_s) + u") group by LMStockNo"_s);
            select.Bind(branch);
            for (const Row& l : lines)
                if (!l.Text(1).isEmpty()) select.Bind(l.Text(1));
            for (const Row& r : select.Rows())
                rows.insert(keyOf(r.Text(0), 0), {r.Int(1), r.Long(2)});
        }
        if (!nrsWithoutCode.isEmpty()) {
            // The branch rows of an item without a code are the ones that point back to it through
            // BranchMainStockNo and have no code of their own.
            Statement select(c, u"select BranchMainStockNo, count(*), min(Nr) from stock_db where "
                                "BranchNo = ? and BranchMainStockNo in ("_s +
                                    nrsWithoutCode.join(u',') +
                                    u") and ifnull(LMStockNo, '') = '' group by BranchMainStockNo"_s);
            select.Bind(branch);
            for (const Row& r : select.Rows())
                rows.insert(keyOf({}, r.Long(0)), {r.Int(1), r.Long(2)});
        }
        const int today = DateToInt(QDate::currentDate());
        for (const Row& l : lines) {
            const QString code = l.Text(1);
            // By code, else (no code, or a code head office no longer has)
            // by the item's number.
            const Row* item = nullptr;
            if (const auto it = byCode.constFind(CodeKey(code)); !code.isEmpty() && it != byCode.constEnd())
                item = &*it;
            else if (const auto at = byNr.constFind(l.Long(0)); at != byNr.constEnd())
                item = &*at;
            if (!item) {
                work.Rollback();
                prompts.Message(u"Run exits with error!"_s);
                return false;
            }
            // operator[] yields {0, 0} for a key that no select returned, meaning the branch has
            // no row for it yet.
            auto& [count, nr] = rows[keyOf(code, item->Long(0))];
            // With exactly one branch row, the quantity is added to it, and a NULL quantity counts
            // as 0.
            if (count == 1) {
                Statement(c, u"update stock_db set Qty = ifnull(Qty, 0) + ? where Nr = ?"_s)
                    .Bind(NumberOrZero(l, 2))
                    .Bind(nr)
                    .Execute();
                continue;
            }
            // None of the item at the branch, or two: a row of the line's quantity.
            Statement insert(
                c,
                u"insert into stock_db (Description, DateCreated, DateChanged, CostPrice, "
                u"SalesPrice, "
                "Barcode, Qty, AlertQty, NonStockItem, StartingQty, LMStockNo, BranchNo, SyncHQ, "
                "BranchMainStockNo) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
            // The new row copies the head-office item's description, prices, barcode and flags,
            // but takes the line's own code and points BranchMainStockNo at the item.
            insert.Bind(item->Value(2))
                .Bind(today)
                .Bind(today)
                .Bind(NumberOrZero(*item, 3))
                .Bind(NumberOrZero(*item, 4))
                .Bind(item->Value(5))
                .Bind(NumberOrZero(l, 2))
                .Bind(NumberOrZero(*item, 6))
                .Bind(item->Value(7))
                .Bind(NumberOrZero(*item, 8))
                .Bind(code)
                .Bind(branch)
                .Bind(NumberOrZero(*item, 9))
                .Bind(item->Value(0));
            insert.Execute();
            // When there was no row before, the new row becomes the single match, so a later line
            // of the same item in this transfer adds to it. Example: two lines of code A with none
            // at the branch give one insert, then one update. With two or more rows, count only
            // grows, so each later line inserts again.
            if (count == 0) nr = insert.LastInsertId().toLongLong();
            ++count;
        }
        // Closed is set in the same transaction as the stock changes, so a transfer is closed
        // exactly when its lines are booked.
        Statement(c, u"update stocktrnsfer_db set Closed = 'True' where Nr = ?"_s)
            .Bind(transfer)
            .Execute(true);
        work.Commit();
        return true;
    });
}

} // namespace zelko

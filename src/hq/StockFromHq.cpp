/*
 * Collects the stock transfers head office has closed for this branch and books each of their
 * lines into the branch's own stock. Run makes its checks and opens the head-office connection.
 * Collect then takes each transfer not yet synced, looks up head office's item for every line not
 * yet stamped, and passes each line to book. book commits the branch's stock change and its own
 * copy of the line in one local transaction. Collect stamps a line at head office only after that
 * commit, and marks the transfer synced only after it has stamped every line, so a run cut
 * anywhere can be run again without booking a line twice.
 */
#include "hq/StockFromHq.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "hq/HqLink.h"

#include <QDate>
#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// Gives two decimals as text, so money and alert values compare at cents: 10.004 and 10.001 both
// give "10.00", so neither causes an update.
QString fixed2(double v) {
    return QString::number(v, 'f', 2);
}

// Head office's item columns, in this order.
constexpr const char16_t* kItem =
    u"Nr, LMStockNo, Description, ExtraDescr, ModelNo, Barcode, NonStockItem, CostPrice, "
    u"SalesPrice, SalesPrice2, AlertQty";
// These are positions in a row read with kItem. IQty is a twelfth column, which exists only where
// book reads kItem followed by Qty.
enum ItemColumn {
    INr,
    ICode,
    IDescription,
    IExtra,
    IModel,
    IBarcode,
    INonStock,
    ICost,
    IPrice,
    IPrice2,
    IAlert,
    IQty
};

} // namespace

StockFromHq::StockFromHq(TDataForm2& data, Prompts& prompts, Progress& progress)
    : m_data(data), m_prompts(prompts), m_progress(progress) {}

StockFromHqCounts StockFromHq::Run() {
    m_counts = StockFromHqCounts();
    const SettingsFile& s = *m_data.Settings;
    if (Refused(m_prompts, Command::ListsStockFromHQ, m_data.Rights())) return m_counts;
    if (!m_prompts.YesNo(
            u"Are you sure you want to get Stock, ARE YOUR INTERNET CONNECTION ACTIVE!"_s))
        return m_counts;
    // This check and the ones after it run only after the question. Each failure shows its message
    // and returns the counts still at zero.
    if (s.ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).isEmpty()) {
        m_prompts.Message(u"No HQ Address in setup!"_s);
        return m_counts;
    }
    if (BranchSetting(s) == u"0") {
        m_prompts.Message(u"No Branch no in setup!"_s);
        return m_counts;
    }
    if (!ConfirmSlowConnection(s, m_prompts)) return m_counts;
    TDataForm hq;
    if (!OpenHqConnection(hq, m_data, m_prompts,
                          u"Unable to connect to HQ, make sure Address is correct"_s))
        return m_counts;
    Collect(hq);
    hq.Connection.Close();
    m_prompts.Message(u"Finished with Sync"_s);
    return m_counts;
}

void StockFromHq::Collect(TDataForm& hq) {
    DbConnection& local = m_data.Connection;
    const int today = DateToInt(QDate::currentDate());
    // Only closed transfers that head office has not yet marked synced are read, oldest first. A
    // transfer an earlier run left unsynced comes back here.
    const std::vector<Row> transfers =
        Statement(
            hq.Connection,
            u"select Nr from stocktrnsfer_db where Branch_no = ? and Closed = 'True' and Sync is "
            "null order by Nr"_s)
            .Bind(BranchSetting(*m_data.Settings).toInt())
            .Rows();
    for (const Row& t : transfers) {
        const qlonglong transfer = t.Long(0);
        const std::vector<Row> lines =
            Statement(
                hq.Connection,
                u"select Nr, StockNo, LMStockNo, Qty, Transfered from stocktrnsferitem_db where "
                "LinkID = ? order by Nr"_s)
                .Bind(transfer)
                .Rows();
        // Each transfer gets its own progress run, counting all of its lines, stamped or not.
        ProgressRun progress(m_progress, u"Stock from HQ"_s, int(lines.size()));
        // Head office's rows of the lines' items: by code, its own item
        // first; a line without a code by head office's item number (an
        // empty code names no item).
        QHash<QString, Row> items;
        QHash<qlonglong, Row> itemsByNr;
        QStringList places, nrs;
        QVariantList codes;
        for (const Row& l : lines) {
            // Lines an earlier run stamped as Transfered need no item lookup.
            if (l.Long(4) != 0) continue;
            if (l.Text(2).isEmpty()) {
                nrs.append(QString::number(l.Long(1)));
            } else {
                places.append(u"?"_s);
                codes.append(l.Text(2));
            }
        }
        if (!codes.isEmpty()) {
            // Head office's own item, else this branch's row of the code.
            const QString in = places.join(u", "_s);
            // The rows are ordered by Own, then Nr, and only the first row per code key is kept
            // below. So head office's own item wins over this branch's row at head office, and
            // among rows of one kind the lowest Nr wins.
            Statement select(hq.Connection, u"select * from (select "_s + QString::fromUtf16(kItem) +
                                                u", 0 as Own from headoffice_stock where LMStockNo in ("_s + in +
                                                u") union all select "_s + QString::fromUtf16(kItem) +
                                                u", 1 from stock_db where BranchNo = ? and LMStockNo in ("_s + in +
                                                u")) r order by Own, Nr"_s);
            for (const QVariant& code : codes)
                select.Bind(code);
            // The bindings follow the placeholders in order: every code for the first IN list,
            // then the branch number, then every code again.
            select.Bind(BranchSetting(*m_data.Settings).toInt());
            for (const QVariant& code : codes)
                select.Bind(code);
            for (const Row& r : select.Rows())
                if (!items.contains(CodeKey(r.Text(ICode))))
                    items.insert(CodeKey(r.Text(ICode)), r);
        }
        // These numbers were read as integers from head office's own lines, so they are written
        // into the statement as text.
        if (!nrs.isEmpty())
            for (const Row& r : Statement(hq.Connection, u"select "_s + QString::fromUtf16(kItem) +
                                                             u" from headoffice_stock where Nr in ("_s +
                                                             nrs.join(u", "_s) + u')')
                                    .Rows())
                itemsByNr.insert(r.Long(INr), r);
        // The lines this branch has booked already.
        QSet<qlonglong> booked;
        // book saves local lines under head office's line numbers. So a line that was booked but
        // not stamped when a run stopped is found here and only stamped, not booked again.
        for (const Row& r :
             Statement(local, u"select Nr from stocktrnsferitem_db where LinkID = ?"_s)
                 .Bind(transfer)
                 .Rows())
            booked.insert(r.Long(0));
        bool unfinished = false;
        for (const Row& line : lines) {
            // A line already stamped Transfered is passed over, though it still counts a progress
            // step.
            if (line.Long(4) == 0) {
                if (!booked.contains(line.Long(0))) {
                    const Row* item = nullptr;
                    if (line.Text(2).isEmpty()) {
                        if (const auto it = itemsByNr.constFind(line.Long(1)); it != itemsByNr.constEnd())
                            item = &*it;
                    } else if (const auto it = items.constFind(CodeKey(line.Text(2)));
                               it != items.constEnd()) {
                        item = &*it;
                    }
                    // A missing item stops this transfer at this line. Earlier lines stay booked
                    // and stamped, later ones wait, and the transfer stays unsynced, so the next
                    // run takes it up again.
                    if (!item) {
                        m_prompts.Message(u"Can't find HQ Stock item, this transfer skipped"_s);
                        unfinished = true;
                        break;
                    }
                    book(hq, transfer, line, *item, today);
                }
                // Stamped once the branch has it.
                RetryingLocks(hq.Connection, [&] {
                    Statement(hq.Connection,
                              u"update stocktrnsferitem_db set Transfered = ? where Nr = ?"_s)
                        .Bind(today)
                        .Bind(line.Value(0))
                        .Execute(true);
                });
            }
            progress.Step();
        }
        // The transfer is neither marked synced nor counted, and the loop goes on to the next
        // transfer.
        if (unfinished) {
            m_prompts.Message(
                u"A stock transfer did not finish, reconnect to internet and run again!"_s);
            continue;
        }
        // This is reached only when every line of the transfer was stamped, in this run or an
        // earlier one.
        RetryingLocks(hq.Connection, [&] {
            Statement(hq.Connection, u"update stocktrnsfer_db set Sync = ? where Nr = ?"_s)
                .Bind(today)
                .Bind(transfer)
                .Execute(true);
        });
        ++m_counts.transfers;
    }
}

// The head-office connection is not used here: all of the work goes to the branch's own database.
void StockFromHq::book(TDataForm&, qlonglong transfer, const Row& line, const Row& item,
                       int today) {
    DbConnection& local = m_data.Connection;
    const double qty = line.Number(3);
    // A single local transaction covers the stock change and the branch's copy of the line. If
    // anything fails before the commit, neither is kept, and Collect does not stamp the line.
    Transaction work(local);
    // The branch's item of the code; an item without a code is the one this
    // branch made from the same head-office item (its number kept in
    // BranchMainStockNo), never one matched by the empty code or by the
    // branch's own numbering.
    const QString columns = QString::fromUtf16(kItem) + u", Qty"_s;
    const bool withoutCode = item.Text(ICode).isEmpty();
    // The lowest-numbered matching row is taken and locked until the commit. An item without a
    // code matches only the row made from the same head-office item by the insert below.
    std::optional<Row> own =
        withoutCode
            ? Statement(local, u"select "_s + columns +
                                   u" from stock_db where BranchNo is null and BranchMainStockNo = ? "
                                   "and ifnull(LMStockNo, '') = '' order by Nr limit 1 for update"_s)
                  .Bind(item.Value(INr))
                  .First()
            : Statement(local, u"select "_s + columns +
                                   u" from stock_db where BranchNo is null and "
                                   "LMStockNo = ? order by Nr limit 1 for update"_s)
                  .Bind(item.Text(ICode))
                  .First();
    qlonglong itemNr = 0;
    if (own) {
        itemNr = own->Long(INr);
        QStringList sets;
        QVariantList values;
        // Only columns that differ are set. The column's name is taken from kItem by position:
        // IDescription (2) gives "Description" and ICode (1) gives "LMStockNo".
        for (const ItemColumn text : {IDescription, IExtra, IModel, ICode, IBarcode, INonStock})
            if (own->Text(text) != item.Text(text)) {
                sets.append(QString::fromUtf16(kItem).split(u", "_s)[text] + u" = ?"_s);
                values.append(item.Text(text));
            }
        for (const ItemColumn money : {ICost, IPrice, IPrice2})
            if (fixed2(own->Number(money)) != fixed2(item.Number(money))) {
                sets.append(QString::fromUtf16(kItem).split(u", "_s)[money] + u" = ?"_s);
                values.append(RoundMoney(item.Number(money)));
            }
        if (fixed2(own->Number(IAlert)) != fixed2(item.Number(IAlert))) {
            sets.append(u"AlertQty = ?"_s);
            values.append(item.Value(IAlert));
        }
        // The quantity is added to the row's current value, not written over it, so whatever the
        // branch sold in the meantime stays counted.
        if (Cents(qty) != 0) {
            sets.append(u"Qty = ifnull(Qty, 0) + ?"_s);
            values.append(qty);
        }
        // A row where nothing differs is left alone, DateChanged included.
        if (!sets.isEmpty()) {
            Statement update(local, u"update stock_db set "_s + sets.join(u", "_s) +
                                        u", DateChanged = ? where Nr = ?"_s);
            for (const QVariant& v : values)
                update.Bind(v);
            update.Bind(today).Bind(itemNr).Execute();
        }
    } else {
        // A new item starts with the line's quantity as both Qty and StartingQty. Changed is 'N'
        // and BranchNo is null, since this is the branch's own row. BranchMainStockNo is set only
        // for an item without a code, so later lines of that item find this row above.
        Statement insert(
            local, u"insert into stock_db (DateCreated, DateChanged, Qty, StartingQty, AlertQty, "
                   u"CostPrice, "
                   "SalesPrice, SalesPrice2, LMStockNo, Barcode, Description, ExtraDescr, ModelNo, "
                   "NonStockItem, Changed, BranchNo, BranchMainStockNo) values (?, ?, ?, ?, ?, ?, "
                   "?, ?, ?, ?, ?, ?, ?, ?, 'N', null, ?)"_s);
        insert.Bind(today)
            .Bind(today)
            .Bind(RoundBiased(-2, qty))
            .Bind(RoundBiased(-2, qty))
            .Bind(RoundBiased(-2, item.Number(IAlert)))
            .Bind(RoundMoney(item.Number(ICost)))
            .Bind(RoundMoney(item.Number(IPrice)))
            .Bind(RoundMoney(item.Number(IPrice2)))
            .Bind(item.Text(ICode))
            .Bind(item.Text(IBarcode))
            .Bind(item.Text(IDescription))
            .Bind(item.Text(IExtra))
            .Bind(item.Text(IModel))
            .Bind(item.Text(INonStock))
            .Bind(withoutCode ? item.Value(INr) : QVariant());
        insert.Execute();
        // The new row's number becomes the StockNo of the branch's copy of the line.
        itemNr = insert.LastInsertId().toLongLong();
    }
    // What this branch booked, under head office's number of the line.
    Statement(local, u"insert into stocktrnsferitem_db (Nr, LinkID, StockNo, Qty, Description, "
                     u"LMStockNo, Transfered) "
                     "values (?, ?, ?, ?, ?, ?, ?)"_s)
        .Bind(line.Value(0))
        .Bind(transfer)
        .Bind(itemNr)
        .Bind(qty)
        .Bind(item.Text(IDescription).left(30))
        .Bind(line.Text(2))
        .Bind(today)
        .Execute();
    // The commit comes before Collect stamps the line at head office. If the stamp then fails, the
    // next run finds this line in the booked set and stamps it without booking it again.
    work.Commit();
    ++m_counts.lines;
}

} // namespace zelko

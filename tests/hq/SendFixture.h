/*
 * Gives the send tests a logged-in branch and a day of work to deliver. branchDay writes local
 * documents, cash-ups and payments, and gives head office its stock and earlier records. send
 * queues, in order, every prompt a full run of that day shows, then runs the command. freshHqDay
 * puts head office back as branchDay left it and clears the local marks, so the same day can be
 * sent again. unsent counts local records that have no mark yet.
 */
#pragma once
// A branch's day to send (documents of every kind, cash-ups, payments) and
// the command that sends it, for the tests of the send.

#include "core/UserAction.h"
#include "hq/SendToHq.h"
#include "tests/hq/HqFixture.h"

#include <optional>
#include <tuple>

namespace zelko::test {

using namespace Qt::StringLiterals;

// The note a full answer of five echo requests gives, asked for before the run's confirmation.
inline const QString kPing =
    u"Hq Ping returned 5 / 5 Packets, each packet of 1044 bytes was waited for 3000 Milliseconds"_s;
inline const QString kSure =
    u"Are you sure you want to send Invoices, ARE YOUR INTERNET CONNECTION ACTIVE!"_s;

class SendToHqTest : public HqTest {
protected:
    // Rights 3 pass the run's rights check, which refuses a user with rights 2. Lay-buys are
    // enabled so the lay-buy payments phase runs.
    void SetUp() override {
        HqTest::SetUp();
        LoginAs(u"anna"_s, 3);
        data->Settings->WriteBool(u"LayBuySetup"_s, u"Enable"_s, true);
    }
    // A local document of branch 3 with lines (code, qty, price).
    void document(int invNo, const QString& state, std::optional<int> cuSet, double total,
                  const QList<std::tuple<QString, double, double>>& lines, int branch = 3,
                  const QString& client = u"Walk-in"_s) {
        // The date and an empty ShiftSet are fixed, so only the arguments vary between documents.
        Statement insert(
            data->Connection,
            u"insert into invoice_db (InvNo, BranchNo, InvBy, InvClose, CUSet, InvTotal, "
            "ClientName, InvDate, ShiftSet) values (?, ?, 'anna', ?, ?, ?, ?, 20261213, "
            "'')"_s);
        insert.Bind(invNo)
            .Bind(branch)
            .Bind(state)
            .Bind(cuSet ? QVariant(*cuSet) : QVariant())
            .Bind(total)
            .Bind(client);
        insert.Execute();
        // The new row's Nr is the LinkId its lines point to. An empty line list leaves the
        // document without lines.
        const qlonglong nr = insert.LastInsertId().toLongLong();
        for (const auto& [code, qty, price] : lines)
            Statement(data->Connection,
                      u"insert into invoiceitem_db (LinkId, Description, LMStockNo, Qty, Price, "
                      "Discount, CostPrice) values (?, ?, ?, ?, ?, 0, 1)"_s)
                .Bind(nr)
                .Bind(QString(u"Item "_s + code))
                .Bind(code)
                .Bind(qty)
                .Bind(price)
                .Execute();
    }
    // The day of the branch and what head office held before it.
    void branchDay() {
        test::ExecOnTestDb(
            u"insert into stock_db (LMStockNo, Description, Qty, SalesPrice, BranchNo) values "
            "('PEN1', 'Pen', 50, 5.70, null), ('INK1', 'Ink', 20, 12, null), ('CUP1', 'Cup', 9, 3, null)"_s);
        // Branch 3 holds two INK1 rows (Nr 4 and 5) and one PEN1 row at head office, while CUP1
        // has none there.
        AtHq(
            u"insert into stock_db (Nr, LMStockNo, Description, Qty, BranchNo) values (1, 'PEN1', "
            u"'Pen', 500, null), "
            "(2, 'INK1', 'Ink', 300, null), (3, 'PEN1', 'Pen', 40, 3), (4, 'INK1', 'Ink', 5, 3), (5, 'INK1', 'Ink', 6, 3)"_s);
        // Head office's own cash-up 1, and a document of this branch it
        // already renumbered to it.
        AtHq(
            u"insert into cashup_db (Nr, `User`, `TimeStamp`, TotalInvoices) values (1, 'hq', '2026/12/01 08:00', 1)"_s);
        AtHq(u"insert into invoice_db (InvNo, BranchNo, InvClose, CUSet, InvTotal, ClientName) "
             u"values (99, 3, 'Close', "
             "1, 10, 'Earlier')"_s);
        // The client name mixes double and single quotes, so its text must arrive unchanged.
        document(1, u"Close"_s, 1, 23.40, {{u"PEN1"_s, 2, 5.70}, {u"INK1"_s, 1, 12}}, 3,
                 u"O\"Neil 12\" Pizza's"_s);
        document(2, u"Close"_s, 1, 9, {{u"CUP1"_s, 3, 3}});
        document(3, u"LaybO"_s, {}, 5.70, {{u"PEN1"_s, 1, 5.70}});
        // Its InvNo 1 repeats the sale's number, but it carries a different InvClose.
        document(1, u"RecqC"_s, {}, 0, {{u"PEN1"_s, 10, 0}}); // the requisitions' own number 1
        document(4, u"GRNC"_s, {}, 0, {{u"PEN1"_s, 4, 0}});
        // Branch 7's document in cash-up 2, the other row a branch-3 run meets.
        document(5, u"Close"_s, 2, 4, {{u"PEN1"_s, 1, 4}}, 7); // another branch's number
        document(6, u"Close"_s, {}, 0, {});                    // nothing to cash up
        // Cash-up 1 counts documents 1 and 2 (23.40 + 9 = 32.40). Cash-up 2 counts document 5 (4).
        test::ExecOnTestDb(
            u"insert into cashup_db (Nr, `User`, `TimeStamp`, TotalInvoices, CountCashTotal) "
            u"values "
            "(1, 'anna', '2026/12/13 10:00', 2, 32.40), (2, 'anna', '2026/12/13 11:00', 1, 4)"_s);
        test::ExecOnTestDb(u"update cashup_db set FloatTotal = 500, PaidInTotal = 20, PaidOutTotal = "
                           "35.50 where Nr = 1"_s);
        // The second payment has a null BranchNo.
        test::ExecOnTestDb(
            u"insert into trans_db (Description, Ammount, `Date`, LinkID, PaymentType, PaymentBy, "
            "BranchNo) values ('Deposit', 2, 20261213, 3, 'Cash', 'anna', 3), ('Payment', 1.5, "
            "20261213, "
            "3, 'Cash', 'anna', null)"_s);
    }
    // Each expectation must be queued in the order the run shows its prompts. The result is
    // whatever RunAction returns for the whole command.
    bool send() {
        prompts.ExpectMessage(kPing);
        prompts.ExpectYesNo(kSure, true);
        prompts.ExpectMessage(u"Something went wrong contact support!"_s); // the note of no order
        prompts.ExpectMessage(u"Invoice skipped something went wrong 5"_s);
        prompts.ExpectMessage(u"Finished sending Invoices / Transactions!"_s);
        return RunAction(prompts, [&] { SendToHq(*data, prompts, progress).Run(); });
    }
    // Head office before the day is sent, and the day not sent yet.
    void freshHqDay() {
        // Lines are deleted before the documents they link to.
        AtHq(u"delete from invoiceitem_db"_s);
        AtHq(u"delete from invoice_db"_s);
        AtHq(u"delete from stock_db"_s);
        AtHq(u"delete from cashup_db"_s);
        AtHq(u"delete from trans_db"_s);
        // The same head-office stock, cash-up and earlier document as branchDay writes, so a new
        // run starts from that state.
        AtHq(u"insert into stock_db (Nr, LMStockNo, Description, Qty, BranchNo) values (1, 'PEN1', "
             u"'Pen', 500, null), "
             "(2, 'INK1', 'Ink', 300, null), (3, 'PEN1', 'Pen', 40, 3), (4, 'INK1', 'Ink', 5, 3), "
             "(5, 'INK1', 'Ink', 6, "
             "3)"_s);
        AtHq(
            u"insert into cashup_db (Nr, `User`, `TimeStamp`, TotalInvoices) values (1, 'hq', '2026/12/01 08:00', 1)"_s);
        AtHq(u"insert into invoice_db (InvNo, BranchNo, InvClose, CUSet, InvTotal, ClientName) "
             u"values (99, 3, 'Close', "
             "1, 10, 'Earlier')"_s);
        // Clearing SyncHQ on all three tables makes every local record wait to be sent again.
        test::ExecOnTestDb(u"update invoice_db set SyncHQ = null"_s);
        test::ExecOnTestDb(u"update cashup_db set SyncHQ = null"_s);
        test::ExecOnTestDb(u"update trans_db set SyncHQ = null"_s);
    }
    // Sums the unmarked rows of documents, cash-ups and payments. 0 means every record was marked.
    int unsent() {
        return Statement(data->Connection,
                         u"select (select count(*) from invoice_db where SyncHQ is null) + (select "
                         "count(*) from cashup_db where SyncHQ is null) + (select count(*) from "
                         "trans_db where SyncHQ is null)"_s)
            .Value<int>();
    }
};

} // namespace zelko::test

#include "laybuy/LayBuyAging.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Progress.h"
#include "core/Prompts.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/Transaction.h"

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
// A run that loses a deadlock to a till is done again as a whole.
constexpr int kAttempts = 4;
} // namespace

int AgingRun(TDataForm2& data, Prompts& prompts, Progress& progress) {
    if (Refused(prompts, Command::ListsAgingRun, data.Rights())) return 0;
    if (!prompts.YesNo(u"Are you sure you want to Age all the Lay Buys!"_s)) return 0;
    for (int attempt = 1;; ++attempt) {
        QString current; // the lay-buy being aged, for the message
        try {
            // All or nothing: the open lay-buys (a bounded set) are locked
            // together and aged in one transaction, so a run that fails
            // halfway ages none and a second run never ages one twice. A
            // payment taken at a till waits for the run, or the run for it.
            Transaction work(data.Connection);
            const std::vector<Row> open =
                Statement(
                    data.Connection,
                    u"select i.Nr, i.InvNo, i.InvTotal, i.Days30, i.Days60, i.Days90, i.Days120, "
                    "(select t.Ammount from trans_db t where t.LinkID = i.InvNo and "
                    "t.BranchNo <=> i.BranchNo and t.Description = \"Deposit\" order by t.Nr limit "
                    "1) "
                    "from invoice_db i\nwhere i.InvClose = \"LaybO\" order by i.Nr for update"_s)
                    .Rows();
            ProgressRun run(progress, u"Aging Lay Buys"_s, int(open.size()));
            for (const Row& row : open) {
                current = row.Text(1);
                qint64 days[4] = {Cents(row.Number(3)), Cents(row.Number(4)), Cents(row.Number(5)),
                                  Cents(row.Number(6))}; // 30, 60, 90, 120
                // One bucket moves on (the one it lands in is replaced, not
                // added to); with nothing to move, a new month's amount comes in.
                int from = 2;
                while (from >= 0 && days[from] <= 0)
                    --from;
                QList<int> changed;
                if (from >= 0) {
                    days[from + 1] = days[from];
                    days[from] = 0;
                    changed = {from, from + 1};
                } else {
                    days[0] += Cents(row.Number(2)) - Cents(row.Number(7));
                    changed = {0};
                }
                // Only the buckets that changed are written.
                QStringList set;
                for (int b : changed)
                    set.append(u"Days"_s + QString::number((b + 1) * 30) + u" = ?"_s);
                Statement store(data.Connection, u"update invoice_db set "_s + set.join(u", "_s) +
                                                     u" where Nr = ?"_s);
                for (int b : changed)
                    store.Bind(double(days[b]) / 100.0);
                store.Bind(row.Value(0)).Execute(true);
                run.Step();
            }
            work.Commit();
            return int(open.size());
        } catch (const DatabaseError& e) {
            if (e.Retryable() && attempt < kAttempts) {
                WaitBeforeRetry(attempt);
                continue;
            }
            // A commit whose answer was lost may have stored the run: the
            // connection's own words say so, not "no lay-buy was aged".
            if (e.ConnectionLost()) throw;
            throw DatabaseError(u"The aging run stopped"_s +
                                    (current.isEmpty() ? QString() : u" at lay-buy "_s + current) +
                                    u" and no lay-buy was aged: "_s + e.message(),
                                e.code());
        }
    }
}

} // namespace zelko

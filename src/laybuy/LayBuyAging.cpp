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

int AgingRun(TDataForm2& data, Prompts& prompts, Progress& progress) {
    if (Refused(prompts, Command::ListsAgingRun, data.Rights())) return 0;
    if (!prompts.YesNo(u"Are you sure you want to Age all the Lay Buys!"_s)) return 0;
    // The open lay-buys by key: a bounded list, each aged on its own row.
    std::vector<qlonglong> open;
    for (const Row& row : Statement(data.Connection, u"select Nr from invoice_db\nwhere InvClose = \"LaybO\""_s).Rows())
        open.push_back(row.Long(0));
    ProgressRun run(progress, u"Aging Lay Buys"_s, int(open.size()));
    int aged = 0;
    for (const qlonglong nr : open) {
        // Each lay-buy under its row's lock, so a payment taken at a till
        // meanwhile is never overwritten with the buckets read before it.
        Transaction work(data.Connection);
        const std::optional<Row> row =
            Statement(data.Connection, u"select InvClose, InvNo, InvTotal, Days30, Days60, Days90, Days120 "
                                       "from invoice_db where Nr = ? for update"_s)
                .Bind(nr)
                .First();
        if (row && row->Text(0) == u"LaybO") {
            qint64 days[4] = {Cents(row->Number(3)), Cents(row->Number(4)), Cents(row->Number(5)),
                              Cents(row->Number(6))}; // 30, 60, 90, 120
            // One bucket moves on (the one it lands in is replaced, not added
            // to); with nothing to move, a new month's amount comes in.
            int from = 2;
            while (from >= 0 && days[from] <= 0) --from;
            QList<int> changed;
            if (from >= 0) {
                days[from + 1] = days[from];
                days[from] = 0;
                changed = {from, from + 1};
            } else {
                const double deposit =
                    Statement(data.Connection, u"SELECT Ammount FROM trans_db where LinkID = ? and "
                                               "Description = \"Deposit\" order by Nr limit 1"_s)
                        .Bind(row->Value(1))
                        .Value<double>(0.0);
                days[0] += Cents(row->Number(2)) - Cents(deposit);
                changed = {0};
            }
            // Only the buckets that changed are written; the others stay as they are.
            QStringList set;
            for (int b : changed) set.append(u"Days"_s + QString::number((b + 1) * 30) + u" = ?"_s);
            Statement store(data.Connection, u"update invoice_db set "_s + set.join(u", "_s) + u" where Nr = ?"_s);
            for (int b : changed) store.Bind(double(days[b]) / 100.0);
            store.Bind(nr).Execute(true);
            ++aged;
        }
        work.Commit();
        run.Step();
    }
    return aged;
}

} // namespace zelko

/*
 * Imports head office's user list into the branch. Both settings checks run before any connection
 * is tried. Head office is read in full, and its connection is closed, before the local
 * transaction begins, so no head-office connection is held while the branch's user rows are
 * locked. Users are matched by their exact name. The invoice-number setting may be raised only
 * after the users were committed, outside that transaction.
 */
#include "hq/HqUsers.h"

#include "core/DataForm2.h"
#include "core/DatabaseError.h"
#include "core/Prompts.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"
#include "core/Transaction.h"
#include "hq/HqLink.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace zelko {

bool ImportUsersFromHq(TDataForm2& data, Prompts& prompts) {
    SettingsFile& s = *data.Settings;
    if (s.ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).isEmpty()) {
        prompts.Message(u"No HQ Address in setup!"_s);
        return false;
    }
    if (BranchSetting(s) == u"0") {
        prompts.Message(u"No Branch No in setup!"_s);
        return false;
    }
    TDataForm hq;
    if (!OpenHqConnection(hq, data, prompts,
                          u"Unable to connect to HQ, make sure Address is correct"_s))
        return false;
    try {
        const std::vector<Row> users =
            Statement(hq.Connection,
                      u"select UserName, Password, Rights from user_db where UserName <> 'root' "
                      "order by Nr"_s)
                .Rows();
        // The branch row is looked up by the branch number from the settings. No row leaves
        // `branch` empty, which only shows a message after the users were already committed.
        const std::optional<Row> branch =
            Statement(hq.Connection, u"select StartInvNo from branch_db where Nr = ?"_s)
                .Bind(BranchSetting(s).toInt())
                .First();
        hq.Connection.Close();
        {
            Transaction work(data.Connection);
            // The branch's users by their whole name, as stored.
            QHash<QString, std::pair<qlonglong, int>> local;
            for (const Row& r : Statement(data.Connection,
                                          u"select Nr, UserName, Rights from user_db for update"_s)
                                    .Rows())
                local.insert(r.Text(1), {r.Long(0), r.Int(2)});
            for (const Row& u : users) {
                const auto it = local.constFind(u.Text(0));
                // A name head office has and the branch lacks is inserted with head office's
                // password as stored. A name both sides have only has Rights rewritten, and only
                // when the two differ.
                if (it == local.constEnd())
                    Statement(
                        data.Connection,
                        u"insert into user_db (UserName, Password, Rights) values (?, ?, ?)"_s)
                        .Bind(u.Text(0))
                        .Bind(u.Value(1))
                        .Bind(u.Int(2))
                        .Execute();
                else if (it->second != u.Int(2))
                    Statement(data.Connection, u"update user_db set Rights = ? where Nr = ?"_s)
                        .Bind(u.Int(2))
                        .Bind(it->first)
                        .Execute(true);
            }
            work.Commit();
        }
        // Example: an InvNo setting of 1200 with StartInvNo 5000 writes 5000, while a setting of
        // 6000 stays. A missing branch still returns true, with the users already imported.
        if (!branch) {
            prompts.Message(u"Branch not found!"_s);
        } else if (s.ReadString(u"Invoice"_s, u"InvNo"_s, u"0"_s).toLongLong() < branch->Long(0)) {
            s.WriteString(u"Invoice"_s, u"InvNo"_s, branch->Text(0));
        }
    } catch (const DatabaseError& e) {
        // Any database error from the reads or the local transaction comes back with the receiving
        // message in front and its original code kept.
        throw DatabaseError(u"Receiving failed please try again later or call support\n\n"_s +
                                e.message(),
                            e.code());
    }
    return true;
}

} // namespace zelko

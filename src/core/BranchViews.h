#pragma once
// What a branch's account reaches at head office. Each branch with an
// account has a database of its own beside head office's (named after head
// office's, "<database>_b<branch>"), holding views under the names of head
// office's tables that show only the branch's rows (its documents and their
// lines, its rows of stock, cash-ups, payments, transfers and their lines,
// its branch record), and read-only views of what its runs read of head
// office's own (its items, its users but root, the schema version). The
// views run with their maker's rights and refuse a row of another branch
// (CHECK OPTION), so the branch's runs send their usual statements to that
// database and the server itself keeps them to their own rows. The account
// bears the database's name.

#include <QString>
#include <vector>

namespace zelko {

class DbConnection;

// "<database>_b<branch>": the branch's database at head office and the name
// of its account.
QString BranchDatabaseName(const QString& hqDatabase, int branch);
// The account of a branch database: 'name'@'%' (a name of letters, digits
// and "_" only, or DatabaseError).
QString BranchAccountName(const QString& database);
// The branches of head office's database (the connection's) that have one.
std::vector<int> BranchesWithViews(DbConnection& hq);
// Makes (again) the branch's database and its views over head office's,
// and grants `account` ('name'@'%') what each needs when it is not empty.
void InstallBranchViews(DbConnection& hq, int branch, const QString& account = {});
// Every branch's views made again over head office's tables as they are
// now (a step that adds a column shows it to them too), with their grants.
void RefreshBranchViews(DbConnection& hq);

} // namespace zelko

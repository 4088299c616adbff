#pragma once
// Branch accounts at head office: each branch logs in to head office with an
// account of its own that reaches only its own rows (core/BranchViews). Head
// office makes it (a new password each time, shown once), locks and unlocks
// it; the branch pastes the settings lines it is given.

#include <QString>

namespace zelko {

class DbConnection;

struct BranchAccount {
    int branch = 0;
    QString user;     // also the name of its database at head office
    QString password; // as typed, never stored at head office
};

enum class BranchAccountState { None, Open, Locked };

// Makes the branch's account, or gives the one it has a new password (its
// lock kept), with its views and grants. When head office's server offers
// TLS the account may only log in over it. Only the password's hash goes to
// the server.
BranchAccount MakeBranchAccount(DbConnection& hq, int branch);
BranchAccountState BranchAccountStatus(DbConnection& hq, int branch);
// False when the branch has no account.
bool LockBranchAccount(DbConnection& hq, int branch, bool locked);
// The lines a branch pastes into its settings file.
QString BranchAccountSettings(const BranchAccount& account);

} // namespace zelko

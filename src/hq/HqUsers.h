#pragma once
// "Import Users from Hq" (Setup): head office's users, all but "root",
// added to the branch or their rights brought in line (the passwords of
// users the branch has stay its own; new ones come with head office's
// stored password as it stands), and the branch's first invoice number
// (StartInvNo) taken into Invoice/InvNo when that is lower. The branch's
// users change in one local transaction: a failed import leaves them as
// they were.

namespace zelko {

class Prompts;
class TDataForm2;

// Its checks and messages; true when the users were imported.
bool ImportUsersFromHq(TDataForm2& data, Prompts& prompts);

} // namespace zelko

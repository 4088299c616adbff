-- Step: Branch accounts at head office
-- Version 16: a cash-up at head office carries the number of the branch
-- that sent it (a copy is known by its branch, user, time and count), and
-- head office's own items (those of no branch) have a view of their own,
-- which a branch's account may read while it reaches only its own rows of
-- everything else. The accounts' views are made by the program, after the
-- steps, for every branch that has an account.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE cashup_db
  ADD COLUMN IF NOT EXISTS BranchNo int DEFAULT NULL,
  ADD INDEX IF NOT EXISTS cashup_branch_copy (BranchNo, `User`, `TimeStamp`);

CREATE OR REPLACE SQL SECURITY INVOKER VIEW headoffice_stock AS
  SELECT * FROM stock_db WHERE BranchNo IS NULL;

INSERT IGNORE INTO schema_version (Version) VALUES (16);

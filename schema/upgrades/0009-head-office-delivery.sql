-- Step: Delivery to head office
-- Version 9: delivering a branch's day to head office and its stock back.
-- The branch finds
-- what it has not delivered yet (SyncHQ empty) and the sales still waiting
-- for a cash-up by index; head office knows a branch's lay-buy payment by
-- the branch's own number of it, so a payment delivered twice (its first
-- delivery committed, the branch's mark lost with the link) is kept once;
-- the transfers waiting for a branch are found by index.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE invoice_db
  ADD INDEX IF NOT EXISTS invoice_synchq (SyncHQ, InvNo),
  ADD INDEX IF NOT EXISTS invoice_branch (BranchNo, InvNo),
  ADD INDEX IF NOT EXISTS invoice_cuset (CUSet, InvClose);

ALTER TABLE cashup_db
  ADD INDEX IF NOT EXISTS cashup_synchq (SyncHQ);

ALTER TABLE trans_db
  ADD COLUMN IF NOT EXISTS BranchTransNr int DEFAULT NULL,
  ADD INDEX IF NOT EXISTS trans_synchq (SyncHQ),
  ADD UNIQUE INDEX IF NOT EXISTS trans_branch_nr (BranchNo, BranchTransNr);

ALTER TABLE stocktrnsfer_db
  ADD INDEX IF NOT EXISTS stocktrnsfer_branch (Branch_no, Sync);

INSERT IGNORE INTO schema_version (Version) VALUES (9);

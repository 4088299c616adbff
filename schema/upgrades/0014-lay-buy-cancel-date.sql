-- Step: The day a lay-buy was cancelled
-- Version 14: a cancelled lay-buy keeps the day it was cancelled, so the
-- monthly list of cancelled lay-buys takes it in the month of its
-- cancellation (not of its start). Lay-buys cancelled before this step take
-- the day of their refund, else of their last payment, else their own day.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE invoice_db
  ADD COLUMN IF NOT EXISTS CancelDate int DEFAULT NULL,
  ADD INDEX IF NOT EXISTS invoice_cancelled (InvClose, CancelDate);

UPDATE invoice_db d
  SET d.CancelDate = IFNULL((SELECT MAX(t.`Date`) FROM trans_db t
                             WHERE t.LinkID = d.InvNo AND t.BranchNo <=> d.BranchNo),
                            d.InvDate)
  WHERE d.InvClose = 'LaybX' AND d.CancelDate IS NULL;

INSERT IGNORE INTO schema_version (Version) VALUES (14);

-- Step: Indexes for the end of shift
-- Version 4: the end of shift picks the sales and lay-buy payments not yet
-- carried into the accounting package (ShiftSet empty, or null for a
-- payment), for one user or for all. These indexes find exactly those rows,
-- however many carried ones the shop keeps.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE invoice_db
  ADD INDEX IF NOT EXISTS invoice_shift (ShiftSet, InvBy);

ALTER TABLE trans_db
  ADD INDEX IF NOT EXISTS trans_shift (ShiftSet, PaymentBy);

INSERT IGNORE INTO schema_version (Version) VALUES (4);

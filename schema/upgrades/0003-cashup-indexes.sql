-- Step: Indexes for cash-ups
-- Version 3: a cash-up adds up one user's uncounted closed sales per tender
-- and that user's uncounted lay-buy payments. These indexes answer those
-- sums from the user's own rows, however many sales the shop keeps.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE invoice_db
  ADD INDEX IF NOT EXISTS invoice_cashup (InvBy, CUSet, InvClose, InvoiceType);

ALTER TABLE trans_db
  ADD INDEX IF NOT EXISTS trans_cashup (PaymentBy, CUSet, PaymentType);

INSERT IGNORE INTO schema_version (Version) VALUES (3);

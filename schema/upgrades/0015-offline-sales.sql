-- Step: Sales made at a till while the server was away
-- Version 15: a sale a till kept in its own journal while the server could
-- not be reached carries the id the till gave it ("<workstation>-<n>",
-- unique, so a replay cut anywhere and run again stores it once) and a key
-- of the till's own that tells it from another sale given the same id.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE invoice_db
  ADD COLUMN IF NOT EXISTS OfflineId varchar(40) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS OfflineKey char(16) DEFAULT NULL,
  ADD UNIQUE INDEX IF NOT EXISTS invoice_offline (OfflineId);

INSERT IGNORE INTO schema_version (Version) VALUES (15);

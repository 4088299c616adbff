-- Step: Items by the day their prices changed
-- Version 12: shelf labels for the items whose prices changed on or after
-- a day read the stock in the order of (DateChanged, Nr).
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE stock_db
  ADD INDEX IF NOT EXISTS stock_datechanged (DateChanged);

INSERT IGNORE INTO schema_version (Version) VALUES (12);

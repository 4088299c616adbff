-- Step: The stock in the order of its numbers
-- Version 8: the own stock in the order of its numbers (the till's stock
-- search, the stock window sorted by "No" or "BranchNo") seeks and orders
-- by this index, not by walking the branch index from one end to the key.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE stock_db
  ADD INDEX IF NOT EXISTS stock_by_nr (BranchNo, Nr);

INSERT IGNORE INTO schema_version (Version) VALUES (8);

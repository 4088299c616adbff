-- Step: Items known by head office's number
-- Version 13: an item without a code is known across branches by head
-- office's number of it (BranchMainStockNo): a branch's own item made from
-- it, and head office's row of it for a branch, are found by that number.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE stock_db
  ADD INDEX IF NOT EXISTS stock_by_mainstockno (BranchNo, BranchMainStockNo);

INSERT IGNORE INTO schema_version (Version) VALUES (13);

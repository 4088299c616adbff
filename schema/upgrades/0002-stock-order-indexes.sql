-- Step: Indexes for the stock list's orders
-- Version 2: the stock window and the stock search read the own stock
-- (BranchNo is null) a window at a time, in the order of any of their
-- columns with Nr breaking ties. One index per column serves both the order
-- and the seek from a key, however many items the table holds.
-- Every statement may run again: a step cut short is simply applied anew.

CREATE TABLE IF NOT EXISTS schema_version (
  Version int NOT NULL PRIMARY KEY
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

ALTER TABLE stock_db
  ADD INDEX IF NOT EXISTS stock_by_description (BranchNo, Description),
  ADD INDEX IF NOT EXISTS stock_by_costprice (BranchNo, CostPrice),
  ADD INDEX IF NOT EXISTS stock_by_salesprice (BranchNo, SalesPrice),
  ADD INDEX IF NOT EXISTS stock_by_salesprice2 (BranchNo, SalesPrice2),
  ADD INDEX IF NOT EXISTS stock_by_qty (BranchNo, Qty),
  ADD INDEX IF NOT EXISTS stock_by_modelno (BranchNo, ModelNo),
  ADD INDEX IF NOT EXISTS stock_by_lmstockno (BranchNo, LMStockNo),
  ADD INDEX IF NOT EXISTS stock_by_extradescr (BranchNo, ExtraDescr),
  ADD INDEX IF NOT EXISTS stock_by_barcode (BranchNo, Barcode),
  ADD INDEX IF NOT EXISTS stock_by_datecreated (BranchNo, DateCreated),
  ADD INDEX IF NOT EXISTS stock_by_datechanged (BranchNo, DateChanged),
  ADD INDEX IF NOT EXISTS stock_by_nonstockitem (BranchNo, NonStockItem);

INSERT IGNORE INTO schema_version (Version) VALUES (2);

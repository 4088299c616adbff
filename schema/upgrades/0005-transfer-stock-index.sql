-- Step: An index of stock sent to branches
-- Version 5: the quantity of a stock item sent to branches is the sum of
-- its lines on closed transfers. This index finds an item's transfer lines
-- (and a page of items' lines for the stock list) without reading them all.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE stocktrnsferitem_db
  ADD INDEX IF NOT EXISTS stocktrnsferitem_stock (StockNo);

INSERT IGNORE INTO schema_version (Version) VALUES (5);

-- Step: What the owner's overview reads of each sale
-- Version 17: a sale keeps the time it closed by the till's clock, what
-- its lines cost then (each line's cost price times its quantity, to the
-- cent) and what its refund lines gave back (below 0), all stored by the
-- transaction that closes it, so takings by hour, margins by day and
-- refunds by cashier come from the sales' rows alone, never their lines.
-- Lay-buy money, cash-ups and drawer movements are found by their day. An item keeps the day it last sold. Sales closed before this step are
-- given their cost and refunds here and their items the day they last sold; their hour
-- stays unknown.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE invoice_db
  ADD COLUMN IF NOT EXISTS CloseTime time DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS CostTotal decimal(12,2) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS RefundTotal decimal(12,2) DEFAULT NULL;

ALTER TABLE trans_db
  ADD INDEX IF NOT EXISTS trans_date (`Date`);
ALTER TABLE cashup_db
  ADD INDEX IF NOT EXISTS cashup_date (`Date`);
ALTER TABLE cashmove_db
  ADD INDEX IF NOT EXISTS cashmove_kind_date (Kind, `Date`);

ALTER TABLE stock_db
  ADD COLUMN IF NOT EXISTS LastSold int DEFAULT NULL,
  ADD INDEX IF NOT EXISTS stock_last_sold (BranchNo, LastSold);

UPDATE invoice_db d
  SET d.CostTotal = (SELECT IFNULL(SUM(ROUND(i.CostPrice * i.Qty, 2)), 0) FROM invoiceitem_db i
                     WHERE i.LinkId = d.Nr),
      d.RefundTotal = (SELECT IFNULL(SUM(IF(i.Price * i.Qty < 0, ROUND(i.Price * i.Qty - i.Price * i.Qty *
                                            IFNULL(i.Discount, 0) / 100, 2), 0)), 0)
                       FROM invoiceitem_db i WHERE i.LinkId = d.Nr)
  WHERE d.CostTotal IS NULL AND d.InvClose IN ('Close', 'LaybC');

UPDATE stock_db s
  JOIN (SELECT i.StockNo, MAX(d.InvDate) AS Last FROM invoiceitem_db i JOIN invoice_db d ON d.Nr = i.LinkId
        WHERE d.InvClose IN ('Close', 'LaybC') GROUP BY i.StockNo) l ON l.StockNo = s.Nr
  SET s.LastSold = l.Last
  WHERE s.LastSold IS NULL;

INSERT IGNORE INTO schema_version (Version) VALUES (17);

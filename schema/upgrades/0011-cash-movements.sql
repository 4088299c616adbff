-- Step: Cash movements and counts by notes and coins
-- Version 11: the drawer's money that is no sale (an opening float, money
-- paid in or out, the drawer opened without a sale) is recorded, and a
-- cash-up counts it, keeps its count by notes and coins and its Z report.
-- Every statement may run again: a step cut short is simply applied anew.

CREATE TABLE IF NOT EXISTS cashmove_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Kind varchar(10) NOT NULL,
  Amount decimal(10,2) NOT NULL DEFAULT 0,
  Reason varchar(60) DEFAULT NULL,
  `User` varchar(45) NOT NULL,
  `Date` int NOT NULL,
  `Time` varchar(8) NOT NULL,
  BranchNo int DEFAULT NULL,
  CUSet int DEFAULT NULL,
  KEY cashmove_cashup (`User`, CUSet, Kind)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

ALTER TABLE cashup_db
  ADD COLUMN IF NOT EXISTS FloatTotal decimal(10,2) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS PaidInTotal decimal(10,2) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS PaidOutTotal decimal(10,2) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS CashCount varchar(400) DEFAULT NULL,
  ADD COLUMN IF NOT EXISTS ZReport text DEFAULT NULL,
  ADD INDEX IF NOT EXISTS cashup_user_date (`User`, `Date`);

INSERT IGNORE INTO schema_version (Version) VALUES (11);

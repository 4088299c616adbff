-- ZelkoPOS database: the eleven tables every installation (shop, branch,
-- head office) keeps. Loaded by scripts/db.sh and by the tests; the program
-- itself never creates tables.
--
-- Dates are integers yyyymmdd, flags the texts 'True'/'False', money
-- decimal(10,2). Links between tables are plain integers; nothing cascades.
-- Status codes in invoice_db.InvClose compare case-sensitively ('LaybO' is
-- not 'LAYBO'), hence its binary collation.

CREATE TABLE user_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  UserName varchar(45) DEFAULT NULL,
  Password varchar(45) DEFAULT NULL,
  Rights int DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE stock_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Description varchar(45) DEFAULT NULL,
  DateCreated int DEFAULT NULL,
  DateChanged int DEFAULT NULL,
  CostPrice decimal(10,2) DEFAULT NULL,
  SalesPrice decimal(10,2) DEFAULT NULL,
  SalesPrice2 decimal(10,2) DEFAULT NULL,
  Barcode varchar(30) DEFAULT NULL,
  Qty decimal(8,2) DEFAULT NULL,
  AlertQty decimal(8,2) DEFAULT 1,
  NonStockItem varchar(5) DEFAULT 'False',
  StartingQty decimal(8,2) DEFAULT 0,
  LMStockNo varchar(20) DEFAULT NULL,
  Changed char(1) DEFAULT NULL,
  BranchNo int DEFAULT NULL,
  SyncHQ int DEFAULT NULL,
  BranchMainStockNo int DEFAULT NULL,
  `Group` varchar(20) DEFAULT NULL,
  ExtraDescr varchar(255) DEFAULT NULL,
  ModelNo varchar(20) DEFAULT NULL,
  KEY stock_barcode (Barcode),
  KEY stock_lmstockno (LMStockNo),
  KEY stock_branch (BranchNo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE invoice_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  ClientName varchar(30) DEFAULT NULL,
  ClientTelW varchar(20) DEFAULT NULL,
  ClientTelC varchar(20) DEFAULT NULL,
  ClientAdr1 varchar(30) DEFAULT NULL,
  ClientAdr2 varchar(30) DEFAULT NULL,
  ClientAdr3 varchar(30) DEFAULT NULL,
  ClientPCode varchar(4) DEFAULT NULL,
  ClientVatNo varchar(30) DEFAULT NULL,
  ClientEMail varchar(30) DEFAULT NULL,
  InvDate int DEFAULT NULL,
  InvBy varchar(45) DEFAULT NULL,
  InvClose varchar(5) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT NULL,
  InvNo int DEFAULT 0,
  BranchNo int DEFAULT NULL,
  InvTotal decimal(10,2) DEFAULT NULL,
  AmmTendered decimal(10,2) DEFAULT NULL,
  Premium decimal(10,2) DEFAULT NULL,
  InvoiceType varchar(15) DEFAULT NULL,
  GLDebNo varchar(20) DEFAULT NULL,
  CUSet int DEFAULT NULL,
  ShiftSet varchar(20) DEFAULT NULL,
  SyncHQ int DEFAULT NULL,
  Days30 decimal(10,2) DEFAULT NULL,
  Days60 decimal(10,2) DEFAULT NULL,
  Days90 decimal(10,2) DEFAULT NULL,
  Days120 decimal(10,2) DEFAULT NULL,
  TermMonths int DEFAULT NULL,
  RefNo varchar(15) DEFAULT NULL,
  TestField varchar(20) DEFAULT NULL,
  KEY invoice_status_no (InvClose, InvNo),
  KEY invoice_date (InvDate)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE invoiceitem_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  LinkId int DEFAULT NULL,
  Description varchar(45) DEFAULT NULL,
  Price decimal(10,2) DEFAULT NULL,
  Price2 decimal(10,2) DEFAULT NULL,
  Qty decimal(10,2) DEFAULT 1,
  Discount decimal(10,2) DEFAULT NULL,
  CostPrice decimal(10,2) DEFAULT NULL,
  StockNo int DEFAULT 0,
  LMStockNo varchar(20) DEFAULT NULL,
  Comment varchar(10) DEFAULT NULL,
  ModelNo varchar(20) DEFAULT NULL,
  ExtraDescr varchar(255) DEFAULT NULL,
  Barcode varchar(30) DEFAULT NULL,
  KEY invoiceitem_link (LinkId),
  KEY invoiceitem_lmstockno (LMStockNo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE trans_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Description varchar(30) DEFAULT NULL,
  Ammount decimal(10,2) DEFAULT NULL,
  `Date` int DEFAULT NULL,
  LinkID int DEFAULT NULL,
  PaymentType varchar(15) DEFAULT NULL,
  PaymentBy varchar(45) DEFAULT NULL,
  ShiftSet int DEFAULT NULL,
  CUSet int DEFAULT NULL,
  SyncHQ int DEFAULT NULL,
  BranchNo int DEFAULT NULL,
  KEY trans_link (LinkID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE cashup_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `Date` int DEFAULT NULL,
  `User` varchar(30) DEFAULT NULL,
  RealCashTotal decimal(10,2) DEFAULT NULL,
  RealChequesTotal decimal(10,2) DEFAULT NULL,
  RealCreditCardTotal decimal(10,2) DEFAULT NULL,
  RealOtherTotal decimal(10,2) DEFAULT NULL,
  CountCashTotal decimal(10,2) DEFAULT NULL,
  CountChequesTotal decimal(10,2) DEFAULT NULL,
  CountCreditCardTotal decimal(10,2) DEFAULT NULL,
  CountOtherTotal decimal(10,2) DEFAULT NULL,
  RealLayBuys decimal(10,2) DEFAULT NULL,
  CountLayBuys decimal(10,2) DEFAULT NULL,
  TotalInvoices int DEFAULT NULL,
  TotalLayBuys int DEFAULT NULL,
  CUClosed varchar(5) DEFAULT NULL,
  SyncHQ int DEFAULT NULL,
  `TimeStamp` varchar(20) DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE branch_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Name varchar(30) DEFAULT NULL,
  Tel varchar(20) DEFAULT NULL,
  Adr1 varchar(30) DEFAULT NULL,
  Adr2 varchar(30) DEFAULT NULL,
  Adr3 varchar(30) DEFAULT NULL,
  PCode varchar(5) DEFAULT NULL,
  Contact varchar(30) DEFAULT NULL,
  LastSync int DEFAULT NULL,
  Created int DEFAULT NULL,
  StartInvNo int DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE stocktrnsfer_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  Branch_no int DEFAULT NULL,
  `Date` int DEFAULT NULL,
  Sync int DEFAULT NULL,
  Closed varchar(5) DEFAULT 'False'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE stocktrnsferitem_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  LinkID int DEFAULT NULL,
  StockNo int DEFAULT NULL,
  Qty decimal(10,2) DEFAULT NULL,
  BeforeQty decimal(10,2) DEFAULT NULL,
  Description varchar(30) DEFAULT NULL,
  LMStockNo varchar(20) DEFAULT NULL,
  Transfered int DEFAULT NULL,
  KEY stocktrnsferitem_link (LinkID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE global_db (
  Nr int NOT NULL PRIMARY KEY,
  InvNo int DEFAULT 0,
  PurchaseInvNo int DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

CREATE TABLE notes_db (
  Nr int NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `Date` int DEFAULT NULL,
  Description varchar(255) DEFAULT NULL,
  `Note By` varchar(45) DEFAULT NULL,
  AttentionDate int DEFAULT NULL,
  AttentionTime varchar(20) DEFAULT NULL,
  Completed varchar(5) DEFAULT NULL,
  LinkID int DEFAULT NULL,
  FromWhere varchar(20) DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT INTO global_db (Nr, InvNo, PurchaseInvNo) VALUES (1, 0, 0);

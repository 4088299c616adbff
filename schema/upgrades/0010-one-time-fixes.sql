-- Step: A record of one-time fixes
-- Version 10: one-time fixes record that they ran (when, by whom), so a fix
-- that adds quantities is never applied twice.
-- Every statement may run again: a step cut short is simply applied anew.

CREATE TABLE IF NOT EXISTS fix_db (
  Name varchar(40) NOT NULL PRIMARY KEY,
  RunDate int DEFAULT NULL,
  RunBy varchar(45) DEFAULT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;

INSERT IGNORE INTO schema_version (Version) VALUES (10);

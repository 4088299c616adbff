-- Version 6: a cash-up names its user as the users table does, up to 45
-- characters, so a user with a long name can be cashed up.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE cashup_db
  MODIFY COLUMN `User` varchar(45) DEFAULT NULL;

INSERT IGNORE INTO schema_version (Version) VALUES (6);

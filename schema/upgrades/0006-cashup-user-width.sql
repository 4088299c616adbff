-- Step: Longer user names in cash-ups
-- Version 6: a cash-up names its user as the users table does, up to 45
-- characters, so a user with a long name can be cashed up; the cash-up
-- window shows one user's cash-ups, newest first, by this index.
-- Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE cashup_db
  MODIFY COLUMN `User` varchar(45) DEFAULT NULL;

ALTER TABLE cashup_db
  ADD INDEX IF NOT EXISTS cashup_user (`User`, Nr);

INSERT IGNORE INTO schema_version (Version) VALUES (6);

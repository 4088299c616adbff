-- Step: Passwords kept as hashes
-- Version 7: program users' passwords are stored as salted hashes
-- (Argon2id strings of up to 127 characters). The program replaces every
-- password still stored in the old form by its hash when it applies this
-- step. Every statement may run again: a step cut short is simply applied anew.

ALTER TABLE user_db
  MODIFY COLUMN Password varchar(128) DEFAULT NULL;

INSERT IGNORE INTO schema_version (Version) VALUES (7);

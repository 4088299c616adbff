#pragma once
// Program users' passwords (user_db.Password) are stored as salted hashes:
// libsodium's Argon2id strings ("$argon2id$…"), which nobody can read back,
// so neither the table nor a backup gives a password away. A password still
// stored in the old shifted form (an older database, a restored backup, rows
// from an older head office) is accepted and replaced by its hash.
// An empty stored password is a user without one.

#include <QString>

namespace zelko {

class DbConnection;

// The hash to store; an empty password stays empty.
QString HashPassword(const QString& password);
// What to store in a Password column of this width: the hash, or the old
// form while the column is too narrow for one (a database the program
// could not bring up to date).
QString StoredPassword(const QString& password, int columnWidth);
bool HashesFit(int columnWidth);
// A stored value that is a hash, not the old shifted form.
bool IsPasswordHash(const QString& stored);

enum class PasswordMatch { No, Yes, YesOldForm };
// Whether `typed` is the stored password; YesOldForm asks for the stored
// value to be replaced by HashPassword(typed).
PasswordMatch CheckPassword(const QString& stored, const QString& typed);

// Stores the hash of `typed` for user `nr` in place of the old form `stored`
// (only if the row still holds it). Returns whether it was replaced.
bool ReplaceOldPassword(DbConnection& connection, qlonglong nr, const QString& stored,
                        const QString& typed);
// Replaces every stored password still in the old form by its hash (the
// schema upgrade). Returns how many were replaced.
int HashStoredPasswords(DbConnection& connection);

} // namespace zelko

/*
 * Hashes passwords with libsodium's Argon2id string form, starting the library before each use and
 * throwing DatabaseError if it cannot start. The value to store is a hash, or the old shifted form
 * when the column width cannot hold a hash. CheckPassword tells the two forms apart by the
 * "$argon2" prefix. A match in the old form is meant to be followed by ReplaceOldPassword, which
 * rewrites the row only if it still holds that old value.
 */
#include "core/Passwords.h"

#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Statement.h"

#include <sodium.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {
void needSodium() {
    // sodium_init may be called repeatedly; it fails only with a negative result.
    if (sodium_init() < 0) throw DatabaseError(u"The password library could not be started."_s);
}
} // namespace

QString HashPassword(const QString& password) {
    if (password.isEmpty()) return {};
    needSodium();
    const QByteArray plain = password.toUtf8();
    char hashed[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hashed, plain.constData(), quint64(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DatabaseError(u"The password could not be hashed: not enough memory."_s);
    // The hash string is ASCII and nul-terminated within crypto_pwhash_STRBYTES.
    return QString::fromLatin1(hashed);
}

bool HashesFit(int columnWidth) {
    // A width of zero or less takes the hash. Otherwise the width must hold the string without its
    // terminator.
    return columnWidth <= 0 || columnWidth >= int(crypto_pwhash_STRBYTES) - 1;
}

QString StoredPassword(const QString& password, int columnWidth) {
    return HashesFit(columnWidth) ? HashPassword(password) : EncodePassword(password);
}

bool IsPasswordHash(const QString& stored) {
    return stored.startsWith(u"$argon2"_s);
}

PasswordMatch CheckPassword(const QString& stored, const QString& typed) {
    // An empty stored password accepts only an empty typed one.
    if (stored.isEmpty()) return typed.isEmpty() ? PasswordMatch::Yes : PasswordMatch::No;
    if (IsPasswordHash(stored)) {
        needSodium();
        const QByteArray hash = stored.toLatin1();
        const QByteArray plain = typed.toUtf8();
        return crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                        quint64(plain.size())) == 0
                   ? PasswordMatch::Yes
                   : PasswordMatch::No;
    }
    // Old-form values are decoded and compared exactly; a match asks the caller to rehash.
    return DecodePassword(stored) == typed ? PasswordMatch::YesOldForm : PasswordMatch::No;
}

bool ReplaceOldPassword(DbConnection& connection, qlonglong nr, const QString& stored,
                        const QString& typed) {
    // The "Password = ?" condition updates the row only if it still holds stored. A row changed
    // meanwhile updates nothing and returns false.
    return Statement(connection, u"update user_db set Password = ? where Nr = ? and Password = ?"_s)
               .Bind(HashPassword(typed))
               .Bind(nr)
               .Bind(stored)
               .Execute(true) > 0;
}

int HashStoredPasswords(DbConnection& connection) {
    int replaced = 0;
    // Empty passwords are excluded by the query and stay empty. Each old value is decoded, hashed
    // and replaced only if the row is unchanged.
    for (const Row& row :
         Statement(connection, u"select Nr, Password from user_db where Password <> '' and "
                               "Password not like '$argon2%'"_s)
             .Rows())
        if (ReplaceOldPassword(connection, row.Long(0), row.Text(1), DecodePassword(row.Text(1))))
            ++replaced;
    return replaced;
}

} // namespace zelko

/*
 * Makes, inspects and locks a branch's login account at head office, and formats the settings
 * lines the branch pastes in. The account's user name is the branch's database name, built from
 * head office's current database and the branch number. Lookups read mysql.global_priv with host
 * '%'. MakeBranchAccount creates or alters the user with a native password hash, then installs the
 * branch's views.
 */
#include "hq/BranchAccounts.h"

#include "core/BranchViews.h"
#include "core/Connection.h"
#include "core/DatabaseError.h"
#include "core/Helpers.h"
#include "core/Statement.h"

#include <QCryptographicHash>
#include <sodium.h>

using namespace Qt::StringLiterals;

namespace zelko {

namespace {

// Built from the database the hq connection is in, so the same branch number gives the same name
// on every call from that connection.
QString databaseOf(DbConnection& hq, int branch) {
    return BranchDatabaseName(Statement(hq, u"select database()"_s).Value<QString>(), branch);
}

bool exists(DbConnection& hq, const QString& user) {
    return Statement(hq, u"select count(*) from mysql.global_priv where User = ? and Host = '%'"_s)
               .Bind(user)
               .Value<int>() > 0;
}

// 20 letters and digits from the system's random source (about 119 bits).
QString newPassword() {
    // sodium_init must succeed before randombytes_uniform is used; a negative result throws before
    // any password is made.
    if (sodium_init() < 0) throw DatabaseError(u"The system's random source cannot be read."_s);
    static constexpr char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 20; ++i)
        password += QLatin1Char(kChars[randombytes_uniform(sizeof kChars - 1)]);
    return password;
}

// The server's own hash of a password ("*" and SHA1(SHA1(password)) in hex).
QString nativeHash(const QString& password) {
    const QByteArray once = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha1);
    return u'*' + QString::fromLatin1(QCryptographicHash::hash(once, QCryptographicHash::Sha1).toHex().toUpper());
}

} // namespace

BranchAccount MakeBranchAccount(DbConnection& hq, int branch) {
    // A new password is made on every call, also when the account exists already.
    BranchAccount account{branch, databaseOf(hq, branch), newPassword()};
    const QString name = BranchAccountName(account.user); // refuses a name that needs quoting
    const bool tls = Statement(hq, u"select @@have_ssl = 'YES'"_s).Value<bool>();
    // The hash is made of letters and digits only: it is written into the statement.
    const QString login = u" identified by password '"_s + nativeHash(account.password) + u"' require "_s +
                          (tls ? u"ssl"_s : u"none"_s);
    // Altering an existing user sets the new login and TLS rule and leaves its lock as it was.
    if (exists(hq, account.user))
        Statement(hq, u"alter user "_s + name + login).Execute(true);
    else
        Statement(hq, u"create user "_s + name + login).Execute(true);
    InstallBranchViews(hq, branch, name);
    return account;
}

BranchAccountState BranchAccountStatus(DbConnection& hq, int branch) {
    const std::optional<Row> account =
        Statement(hq, u"select ifnull(json_value(Priv, '$.account_locked'), 0) in ('1', 'true') from mysql.global_priv "
                      "where User = ? and Host = '%'"_s)
            .Bind(databaseOf(hq, branch))
            .First();
    if (!account) return BranchAccountState::None;
    return account->Long(0) != 0 ? BranchAccountState::Locked : BranchAccountState::Open;
}

bool LockBranchAccount(DbConnection& hq, int branch, bool locked) {
    const QString user = databaseOf(hq, branch);
    if (!exists(hq, user)) return false;
    Statement(hq, u"alter user "_s + BranchAccountName(user) + (locked ? u" account lock"_s : u" account unlock"_s))
        .Execute(true);
    return true;
}

QString BranchAccountSettings(const BranchAccount& account) {
    // HQDataBase repeats the user name, since the account is named after the branch's database;
    // the branch reads HQPassword back through DecodePassword.
    return u"[BranchSetup]\nBranchNo="_s + QString::number(account.branch) + u"\nHQUserName="_s + account.user +
           u"\nHQPassword="_s + EncodePassword(account.password) + u"\nHQDataBase="_s + account.user + u'\n';
}

} // namespace zelko

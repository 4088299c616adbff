#include "hq/HqLink.h"

#include "core/DataForm2.h"
#include "core/Helpers.h"
#include "core/Program.h"
#include "core/Prompts.h"
#include "core/Schema.h"
#include "core/SettingsFile.h"
#include "core/Statement.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace zelko {

TDataForm::TDataForm(const QString& connectionName) : Connection(connectionName) {
    // A slow link to head office is waited for longer than the local server.
    Connection.SetTimeouts({60, 90, 90});
    // Branches send side by side: their rows are apart, their gaps need no locks.
    Connection.SetReadCommitted(true);
}

TDataForm::~TDataForm() {
    Connection.Close();
}

QString BranchSetting(const SettingsFile& settings) {
    return settings.ReadString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s);
}

namespace {

// Whether head office's connection reaches the very database the branch
// works in: a lock only this session holds is seen from there.
bool reachesOwnDatabase(DbConnection& local, DbConnection& hq) {
    const QString lock = u"zelko-own-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const std::optional<Row> own =
        Statement(local, u"select GET_LOCK(?, 0), CONNECTION_ID(), database()"_s).Bind(lock).First();
    // Let go however the look from head office ends.
    struct Release {
        DbConnection& local;
        const QString& lock;
        ~Release() {
            try {
                Statement(local, u"select RELEASE_LOCK(?)"_s).Bind(lock).Execute(true);
            } catch (const DatabaseError&) {
                // a lost session has let go of its locks already
            }
        }
    } release{local, lock};
    const std::optional<Row> there = Statement(hq, u"select IS_USED_LOCK(?), database()"_s).Bind(lock).First();
    return own && there && !there->IsNull(0) && there->Long(0) == own->Long(1) && there->Text(1) == own->Text(2);
}

// Head office's login: the branch's own account there ([BranchSetup]
// HQUserName, HQPassword, HQDataBase, as head office's Branch Setup gave
// them), else the branch's own login and database name.
struct HqLogin {
    QString database, user, password;
};

HqLogin hqLogin(const SettingsFile& s) {
    auto either = [&](const QString& key, const QString& fallback) {
        const QString own = s.ReadString(u"BranchSetup"_s, key, QString()).trimmed();
        return own.isEmpty() ? s.ReadString(u"Login"_s, fallback, QString()) : own;
    };
    return {either(u"HQDataBase"_s, u"DataBase"_s), either(u"HQUserName"_s, u"UserName"_s),
            DecodePassword(either(u"HQPassword"_s, u"Password"_s))};
}

bool openHq(TDataForm& hq, const SettingsFile& s) {
    // With head office's CA named, the link is encrypted and head office verified, or not made.
    hq.Connection.SetCaFile(s.ReadString(u"BranchSetup"_s, u"HQCaFile"_s, QString()).trimmed());
    const HqLogin login = hqLogin(s);
    return hq.Connection.Open(s.ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).trimmed(), login.database,
                              login.user, login.password);
}

} // namespace

bool OpenHqConnection(TDataForm& hq, TDataForm2& data, Prompts& prompts,
                      const QString& failureMessage) {
    const SettingsFile& s = *data.Settings;
    const QString address = s.ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).trimmed();
    if (!openHq(hq, s)) {
        prompts.Message(failureMessage + u"\n\n"_s + hq.Connection.LastError());
        hq.Connection.Close();
        return false;
    }
    QString refusal;
    if (reachesOwnDatabase(data.Connection, hq.Connection)) {
        refusal = u"Head office's address ("_s + address +
                  u") reaches this branch's own database: nothing was sent or fetched. Set head "
                  "office's address in Setup."_s;
    } else if (const int at = SchemaVersion(hq.Connection); at < LatestSchemaVersion()) {
        refusal = u"Head office's database is at step "_s + QString::number(at) +
                  u"; this program needs step "_s + QString::number(LatestSchemaVersion()) +
                  u". Upgrade head office's program first."_s;
    }
    if (refusal.isEmpty()) return true;
    hq.Connection.Close();
    prompts.Message(refusal);
    return false;
}

int TestHqConnection(const SettingsFile& settings, Prompts& prompts) {
    // Five echo requests of 1024 data bytes, one after the other, each
    // waited for up to 3000 ms, with the system's ping program; the window
    // keeps painting meanwhile. Of a cluster's nodes, the first that answers.
    int replies = 0;
    for (const QString& node : settings.ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).split(u',')) {
        const QString address = node.trimmed();
        for (int i = 0; i < 5 && !address.isEmpty(); ++i)
            if (RunProgram(u"ping"_s, {u"-c"_s, u"1"_s, u"-s"_s, u"1024"_s, u"-W"_s, u"3"_s, address}).ok) ++replies;
        if (replies > 0) break;
    }
    prompts.Message(u"Hq Ping returned "_s + QString::number(replies) +
                    u" / 5 Packets, each packet of 1044 bytes was waited for 3000 Milliseconds"_s);
    return replies;
}

QString DescribeHqLink(const SettingsFile& settings) {
    TDataForm hq(u"hq-link-test"_s);
    hq.Connection.SetTimeouts({5, 10, 10}); // a look, not a run
    if (!openHq(hq, settings))
        return u"The link to head office could not be made: "_s + hq.Connection.LastError();
    if (const QString ca = hq.Connection.CaFile(); !ca.isEmpty())
        return u"The link to head office is encrypted ("_s + hq.Connection.Cipher() +
               u") and head office is verified against "_s + ca + u'.';
    return hq.Connection.Cipher().isEmpty()
               ? u"The link to head office is not encrypted and head office is not verified: name head "
                 "office's CA certificate in Setup."_s
               : u"The link to head office is encrypted ("_s + hq.Connection.Cipher() +
                     u") but head office is not verified: name head office's CA certificate in Setup."_s;
}

bool ConfirmSlowConnection(const SettingsFile& settings, Prompts& prompts) {
    if (TestHqConnection(settings, prompts) >= 5) return true;
    return prompts.YesNo(u"You have a very slow connection do you want to continue?"_s);
}

} // namespace zelko

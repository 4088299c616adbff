#include "hq/HqLink.h"

#include "core/Helpers.h"
#include "core/Program.h"
#include "core/Prompts.h"
#include "core/SettingsFile.h"

using namespace Qt::StringLiterals;

namespace zelko {

TDataForm::TDataForm(const QString& connectionName) : Connection(connectionName) {
    // A slow link to head office is waited for longer than the local server.
    Connection.SetTimeouts({60, 90, 90});
}

TDataForm::~TDataForm() {
    Connection.Close();
}

QString BranchSetting(const SettingsFile& settings) {
    return settings.ReadString(u"BranchSetup"_s, u"BranchNo"_s, u"0"_s);
}

bool OpenHqConnection(TDataForm& hq, const SettingsFile& s, Prompts& prompts,
                      const QString& failureMessage) {
    const QString address = s.ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).trimmed();
    if (hq.Connection.Open(address, s.ReadString(u"Login"_s, u"DataBase"_s, QString()),
                           s.ReadString(u"Login"_s, u"UserName"_s, QString()),
                           DecodePassword(s.ReadString(u"Login"_s, u"Password"_s, QString()))))
        return true;
    prompts.Message(failureMessage + u"\n\n"_s + hq.Connection.LastError());
    hq.Connection.Close();
    return false;
}

int TestHqConnection(const SettingsFile& settings, Prompts& prompts) {
    // Five echo requests of 1024 data bytes, one after the other, each
    // waited for up to 3000 ms, with the system's ping program; the window
    // keeps painting meanwhile.
    const QString address =
        settings.ReadString(u"BranchSetup"_s, u"HQAddress"_s, QString()).trimmed();
    int replies = 0;
    for (int i = 0; i < 5; ++i)
        if (!address.isEmpty() &&
            RunProgram(u"ping"_s, {u"-c"_s, u"1"_s, u"-s"_s, u"1024"_s, u"-W"_s, u"3"_s, address})
                .ok)
            ++replies;
    prompts.Message(u"Hq Ping returned "_s + QString::number(replies) +
                    u" / 5 Packets, each packet of 1044 bytes was waited for 3000 Milliseconds"_s);
    return replies;
}

bool ConfirmSlowConnection(const SettingsFile& settings, Prompts& prompts) {
    if (TestHqConnection(settings, prompts) >= 5) return true;
    return prompts.YesNo(u"You have a very slow connection do you want to continue?"_s);
}

} // namespace zelko

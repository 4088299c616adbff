#pragma once
// The link to head office: TDataForm, the head-office data module whose
// connection (server HQAddress, one address or a cluster's nodes, port 3306;
// the branch's account there or its own login and database; 60 s to
// connect, 90 s a statement) is opened at the
// start of each head-office command and closed at its end; the connection
// test (five echo requests) and the slow-connection question every
// head-office command shares.

#include "core/Connection.h"

#include <QString>

namespace zelko {

class Prompts;
class SettingsFile;
class TDataForm2;

class TDataForm {
public:
    explicit TDataForm(const QString& connectionName = QStringLiteral("hq"));
    ~TDataForm(); // the connection closed
    TDataForm(const TDataForm&) = delete;
    TDataForm& operator=(const TDataForm&) = delete;

    DbConnection Connection;
};

// Opens head office's connection with the data module's settings; on
// failure shows the command's own message with the reason and returns
// false. It also refuses, with a message of its own and before any change,
// an address that reaches this branch's own database and a head office
// whose database is at an older schema step than this program's.
bool OpenHqConnection(TDataForm& hq, TDataForm2& data, Prompts& prompts,
                      const QString& failureMessage);

// "Test Connection": five echo requests of 1024 data bytes to HQAddress (of
// a cluster's list of nodes, "10.0.0.5, 10.0.0.6", the first that answers),
// one after the other, each waited for up to 3000 ms; shows how many were
// answered and returns that number (PingReplies).
int TestHqConnection(const SettingsFile& settings, Prompts& prompts);
// The database link to head office as the runs make it: whether it is made,
// encrypted, and head office verified against [BranchSetup] HQCaFile; one
// sentence for "Test Connection".
QString DescribeHqLink(const SettingsFile& settings);
// The test, then "You have a very slow connection do you want to
// continue?" when an echo was lost. False: the command ends quietly.
bool ConfirmSlowConnection(const SettingsFile& settings, Prompts& prompts);

// This installation's branch number (BranchSetup/BranchNo): "0" at head office.
QString BranchSetting(const SettingsFile& settings);

} // namespace zelko

/*
 * Gives each DbTest case its own registry and settings files in the case's temporary directory, a
 * database recreated from the schema under the process's name, and a data module connected to it;
 * TearDown destroys the module and checks that every scripted prompt was used.
 */
#include "support/TestDb.h"

#include "core/Helpers.h"
#include "core/Registry.h"
#include "core/Sql.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace zelko::test {

QString TestDatabaseName() {
    // For process id 4321 this is "zt_4321", so all cases of one process share the name and every
    // SetUp recreates that database.
    return u"zt_"_s + QString::number(QCoreApplication::applicationPid());
}

void DbTest::SetUp() {
    ASSERT_TRUE(tmp.isValid());
    SetRegistryFile(tmp.filePath(u"registry.ini"_s));
    SetShortDateFormat(u"yyyy/MM/dd"_s);
    try {
        CreateFreshDatabase(TestDatabaseName());
    } catch (const std::exception& e) {
        // Every test of this program needs the server: one line, then stop,
        // instead of a crash in the first test that uses its data module.
        std::fprintf(stderr, "%s\n", e.what());
        std::fflush(stderr);
        // _Exit ends the process at once, without destructors or GoogleTest's summary.
        std::_Exit(1);
    }
    data = NewDataForm(u"local"_s);
}

void DbTest::TearDown() {
    data.reset();
    prompts.VerifyAllAnswered();
}

void DbTest::LoginAs(const QString& name, int rights) {
    Dataset& q = data->Query4;
    q.Close();
    q.SqlClear();
    q.SqlAdd(u"insert into user_db (UserName, Password, Rights) values ("_s + SqlQuote(name) +
             u", \"\", "_s + QString::number(rights) + u')');
    q.ExecSql();
    data->LoggedInUserNr = q.LastInsertId().toInt();
    data->LoggedInRights = rights;
    data->LoggedInUser = name;
}

QString DbTest::ProgramFile() const {
    return tmp.filePath(u"zelkopos"_s);
}

std::unique_ptr<TDataForm2> DbTest::NewDataForm(const QString& connectionName) {
    auto form = std::make_unique<TDataForm2>(connectionName);
    const ServerInfo s = TestServer();
    if (!form->Connection.Open(s.host, TestDatabaseName(), s.user, s.password))
        ADD_FAILURE() << "cannot connect: " << form->Connection.LastError().toStdString();
    form->Settings = std::make_unique<SettingsFile>(tmp.filePath(u"zelkopos.ini"_s));
    form->ProgramDir = tmp.path();
    return form;
}

} // namespace zelko::test

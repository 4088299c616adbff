#include "support/TestDb.h"

#include "core/Helpers.h"
#include "core/Registry.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace zelko::test {

QString TestDatabaseName() {
    return u"zt_"_s + QString::number(QCoreApplication::applicationPid());
}

void DbTest::SetUp() {
    ASSERT_TRUE(tmp.isValid());
    SetRegistryFile(tmp.filePath(u"registry.ini"_s));
    SetShortDateFormat(u"yyyy/MM/dd"_s);
    try {
        CreateFreshDatabase(TestDatabaseName());
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    data = NewDataForm(u"local"_s);
}

void DbTest::TearDown() {
    data.reset();
    prompts.VerifyAllAnswered();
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

#pragma once
// Tests against the real test server: every test case gets a fresh database
// loaded from schema/zelko.sql, a TDataForm2 connected to it, and its own
// settings and registry files in a temporary directory.

#include "core/DataForm2.h"
#include "support/ScriptedPrompts.h"
#include "support/TestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zelko::test {

// Name of this test process's database ("zt_<pid>").
QString TestDatabaseName();
// Runs one statement on the test database through a connection of its own.
inline void ExecOnTestDb(const QString& sql) {
    ExecOn(TestDatabaseName(), sql);
}
// Makes the server refuse every <event> ("insert", "update", "delete") on a
// table of the test database with this message, as a store error would.
inline void RefuseOnTestDb(const QString& table, const QString& event,
                           const QString& message = QStringLiteral("refused by test")) {
    const QString name = QStringLiteral("refuse_") + event + QLatin1Char('_') + table;
    ExecOnTestDb(QStringLiteral("drop trigger if exists ") + name);
    ExecOnTestDb(QStringLiteral("create trigger ") + name + QStringLiteral(" before ") + event +
                 QStringLiteral(" on ") + table +
                 QStringLiteral(" for each row signal sqlstate '45000' set message_text = '") + message +
                 QStringLiteral("'"));
}
inline void AllowOnTestDb(const QString& table, const QString& event) {
    ExecOnTestDb(QStringLiteral("drop trigger if exists refuse_") + event + QLatin1Char('_') + table);
}

class DbTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings file and program path of this test ("<tmp>/zelkopos").
    QString ProgramFile() const;
    // Adds a user row and logs it in on `data` (rights checks read the row).
    void LoginAs(const QString& name, int rights);
    // Connects a fresh data module to the test database.
    std::unique_ptr<TDataForm2> NewDataForm(const QString& connectionName);

    QTemporaryDir tmp;
    std::unique_ptr<TDataForm2> data;
    ScriptedPrompts prompts;
};

} // namespace zelko::test

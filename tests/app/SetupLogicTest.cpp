// "Setup": users, passwords, rights and every option written on change.

#include "app/SetupLogic.h"

#include "core/Helpers.h"
#include "core/Rights.h"
#include "core/Statement.h"
#include "core/UserAction.h"
#include "support/TestDb.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class SetupLogicTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 5);
        data->User_db.Open();
        data->User_db.Locate(u"UserName"_s, u"boss"_s);
        setup = std::make_unique<SetupLogic>(*data, prompts);
        setup->Open();
    }
    QString stored(const QString& user) {
        return Statement(data->Connection, u"select Password from user_db where UserName = ?"_s)
            .Bind(user)
            .Value<QString>();
    }
    std::unique_ptr<SetupLogic> setup;
};

TEST_F(SetupLogicTest, PasswordsAreSetOnlyWhenBothFieldsAgree) {
    SetupLogic::View& v = setup->view();
    v.password1 = u"abc"_s;
    v.password2 = u"abd"_s;
    prompts.ExpectMessage(u"Passwords don't match"_s);
    setup->SetPassword();
    EXPECT_TRUE(v.focusPassword);
    EXPECT_EQ(stored(u"boss"_s), QString());

    v.password2 = u"abc"_s;
    prompts.ExpectMessage(u"Password set!"_s);
    setup->SetPassword();
    EXPECT_EQ(stored(u"boss"_s), EncodePassword(u"abc"_s));
    // The same again: nothing to store, the edit is cancelled, and it still says so.
    prompts.ExpectMessage(u"Password set!"_s);
    setup->SetPassword();
    EXPECT_FALSE(data->User_db.Editing());
    setup->UserClicked();
    EXPECT_EQ(v.password1, u"abc"_s);
}

TEST_F(SetupLogicTest, UsersAreAddedWithRightsOneAndDeletedAfterTheQuestion) {
    setup->Insert();
    EXPECT_TRUE(setup->view().focusGrid);
    data->User_db.SetValue(u"UserName"_s, u"O'Neil"_s);
    prompts.ExpectMessage(u"Set the password!"_s);
    setup->Save();
    EXPECT_EQ(Statement(data->Connection, u"select Rights from user_db where UserName = ?"_s)
                  .Bind(u"O'Neil"_s)
                  .Value<int>(),
              1);
    ASSERT_TRUE(data->User_db.Locate(u"UserName"_s, u"O'Neil"_s));
    prompts.ExpectYesNo(u"Are you sure you want to Delete User O'Neil?"_s, false);
    setup->DeleteUser();
    prompts.ExpectYesNo(u"Are you sure you want to Delete User O'Neil?"_s, true);
    setup->DeleteUser();
    EXPECT_EQ(Statement(data->Connection, u"select count(*) from user_db"_s).Value<int>(), 1);
}

TEST_F(SetupLogicTest, LoweringOnesOwnRightsCountsForTheNextCommand) {
    data->User_db.Edit();
    data->User_db.SetValue(u"Rights"_s, 3);
    prompts.ExpectMessage(u"Set the password!"_s);
    setup->Save();
    EXPECT_EQ(Refusal(Command::Setup, data->Rights()), u"You don't have permission to go in here!"_s);
}

TEST_F(SetupLogicTest, EveryOptionIsWrittenTheMomentItChanges) {
    using K = SetupLogic::Option::Kind;
    for (const SetupLogic::Option& o : SetupLogic::Options()) {
        SCOPED_TRACE(o.caption.toStdString());
        QString value, written;
        switch (o.kind) {
        case K::List: value = written = o.items.last(); break;
        case K::Text: value = written = u"x\u00e9"_s; break;
        case K::Integer: value = written = QString::number(int(o.max)); break;
        case K::Decimal: value = u"1.5"_s, written = u"1.5"_s; break;
        case K::Check: value = written = u"-1"_s; break;
        }
        EXPECT_TRUE(setup->Change(o, value));
        EXPECT_EQ(data->Settings->ReadString(o.section, o.key, u"?"_s), written);
        EXPECT_EQ(setup->Value(o), written);
        if (o.kind == K::Check) {
            setup->Change(o, u"0"_s);
            EXPECT_EQ(data->Settings->ReadString(o.section, o.key, u"?"_s), u"0"_s);
        }
    }
}

TEST_F(SetupLogicTest, ValuesThatDoNotFitAreRefusedAndTheStoredOneStays) {
    auto option = [](const QString& key) {
        for (const SetupLogic::Option& o : SetupLogic::Options())
            if (o.key == key) return o;
        throw std::logic_error("no option");
    };
    const struct {
        QString key, typed, message;
    } cases[] = {
        {u"Term"_s, u"six"_s, u"'six' is not a valid integer value."_s},
        {u"Deposit"_s, u"10,5x"_s, u"'10,5x' is not a valid floating point value."_s},
        {u"MinimumMarkup"_s, u"200"_s, u"Minimum Markup % (1 - 199, 0=Off): takes 0 to 199."_s},
        {u"Vat"_s, u"nan"_s, u"'nan' is not a valid floating point value."_s},
        {u"OtherDescr"_s, u"Gift Certificate"_s, u"\"Gift Certificate\" is longer than the 15 characters a sale can store."_s},
        {u"Comport"_s, u"COM21"_s, u"'COM21' is not one of the choices."_s},
    };
    for (const auto& c : cases) {
        const SetupLogic::Option o = option(c.key);
        const QString before = data->Settings->ReadString(o.section, o.key, u"?"_s);
        prompts.ExpectMessage(c.message);
        EXPECT_FALSE(setup->Change(o, c.typed));
        EXPECT_EQ(data->Settings->ReadString(o.section, o.key, u"?"_s), before) << c.key.toStdString();
    }
    // A port that is not set shows nothing.
    EXPECT_EQ(setup->Value(option(u"Comport"_s)), QString());
}

TEST_F(SetupLogicTest, HeadingFooterAndLastNumbers) {
    setup->view().heading = u"Zelko Corner Shop\nMain Road"_s;
    setup->SaveHeading();
    setup->view().footer = u"Thank you"_s;
    setup->SaveFooter();
    QFile heading(data->ProgramDir + u"/client.txt"_s);
    ASSERT_TRUE(heading.open(QIODevice::ReadOnly));
    EXPECT_EQ(heading.readAll(), "Zelko Corner Shop\nMain Road");
    setup->view().lastInvNo = u"5000"_s;
    setup->Close();
    EXPECT_EQ(Statement(data->Connection, u"select InvNo from global_db"_s).Value<int>(), 5000);
    EXPECT_EQ(data->User_db.Text(u"UserName"_s), u"boss"_s);

    prompts.ExpectMessage(u"No HQ Address in setup!"_s);
    setup->ImportUsers();
    // The line to head office: five pings, each answer counted.
    const QString kPing = u" / 5 Packets, each packet of 1044 bytes was waited for 3000 Milliseconds"_s;
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, u"no-such-host.invalid"_s);
    prompts.ExpectMessage(u"Hq Ping returned 0"_s + kPing);
    setup->TestConnection();
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, u"127.0.0.1"_s);
    prompts.ExpectMessage(u"Hq Ping returned 5"_s + kPing);
    setup->TestConnection();
    data->Settings->WriteString(u"BranchSetup"_s, u"HQAddress"_s, u"10.0.0.9"_s);
    prompts.ExpectMessage(u"No Branch No in setup!"_s);
    setup->ImportUsers();
}

TEST_F(SetupLogicTest, RefusedStoresLeaveWhatIsStored) {
    // A password the server refuses: the row shows the stored one again.
    test::RefuseOnTestDb(u"user_db"_s, u"update"_s);
    setup->view().password1 = setup->view().password2 = u"new"_s;
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(RunAction(prompts, [this] { setup->SetPassword(); }));
    EXPECT_FALSE(data->User_db.Editing());
    EXPECT_EQ(data->User_db.Text(u"Password"_s), QString());
    EXPECT_EQ(stored(u"boss"_s), QString());

    // Last numbers the server refuses: the counters stay as stored.
    test::RefuseOnTestDb(u"global_db"_s, u"update"_s);
    setup->view().lastInvNo = u"7000"_s;
    prompts.ExpectMessage(u"refused by test"_s);
    EXPECT_FALSE(RunAction(prompts, [this] { setup->Close(); }));
    EXPECT_FALSE(data->GlobalTable.Editing());
    EXPECT_EQ(data->GlobalTable.Integer(u"InvNo"_s), 0);
    EXPECT_EQ(Statement(data->Connection, u"select InvNo from global_db"_s).Value<int>(), 0);
}

} // namespace

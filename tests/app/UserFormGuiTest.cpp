// The Setup window: controls show what is stored, write on change, and the
// password is set from the keyboard.

#include "app/UserForm.h"
#include "core/Helpers.h"
#include "core/Passwords.h"
#include "core/Statement.h"
#include "core/ui/DatasetGrid.h"
#include "support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

class UserFormGuiTest : public test::DbTest {};

TEST_F(UserFormGuiTest, ControlsShowWhatIsStoredAndWriteOnChange) {
    LoginAs(u"boss"_s, 5);
    data->Settings->WriteString(u"Settings"_s, u"Vat"_s, u"15"_s);
    data->Settings->WriteBool(u"Settings"_s, u"NegQty"_s, true);
    data->User_db.Open();
    TUserForm form(*data, prompts);
    form.Open();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* vat = qobject_cast<QLineEdit*>(form.OptionControls.at(u"Vat"_s));
    auto* negQty = qobject_cast<QCheckBox*>(form.OptionControls.at(u"NegQty"_s));
    auto* comport = qobject_cast<QComboBox*>(form.OptionControls.at(u"Comport"_s));
    EXPECT_EQ(vat->text(), u"15"_s);
    EXPECT_TRUE(negQty->isChecked());
    EXPECT_EQ(comport->currentIndex(), -1); // not set: shows nothing
    EXPECT_FALSE(data->Settings->ValueExists(u"ComportSection"_s, u"Comport"_s)); // opening wrote nothing

    negQty->click();
    EXPECT_FALSE(data->Settings->ReadBool(u"Settings"_s, u"NegQty"_s, true));
    comport->setFocus();
    QTest::keyClick(comport, Qt::Key_Down); // the first choice, picked from the keyboard
    EXPECT_EQ(data->Settings->ReadString(u"ComportSection"_s, u"Comport"_s, QString()), comport->currentText());
    EXPECT_FALSE(comport->currentText().isEmpty());
    auto* other = qobject_cast<QLineEdit*>(form.OptionControls.at(u"OtherDescr"_s));
    other->setFocus();
    other->selectAll();
    QTest::keyClicks(other, u"Voucher"_s);
    EXPECT_EQ(data->Settings->ReadString(u"Settings"_s, u"OtherDescr"_s, QString()), u"Voucher"_s);
    EXPECT_EQ(other->maxLength(), 15);

    // A password typed twice and Enter in "Retype Password".
    form.PasswordEdit->setFocus();
    QTest::keyClicks(form.PasswordEdit, u"s3cret"_s);
    QTest::keyClicks(form.RetypeEdit, u"s3cret"_s);
    prompts.ExpectMessage(u"Password set!"_s);
    QTest::keyClick(form.RetypeEdit, Qt::Key_Return);
    EXPECT_EQ(CheckPassword(
                  Statement(data->Connection, u"select Password from user_db"_s).Value<QString>(),
                  u"s3cret"_s),
              PasswordMatch::Yes);
}

} // namespace

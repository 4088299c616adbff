// The account pick-list over books made by zelko-books, and the settings
// keys the Ledgermate settings window writes.
#include "accounting/AccountSearch.h"
#include "accounting/Books.h"
#include "accounting/LMSettings.h"
#include "core/Statement.h"
#include "support/TestDb.h"

#include <QProcess>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// Each test gets new books made by the zelko-books tool's "init" command. The sample accounts the
// lists below expect come from it.
class AccountSearchTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        dir = tmp.filePath(u"books"_s);
        QProcess init;
        init.start(QStringLiteral(ZELKO_BOOKS_TOOL), {u"init"_s, dir});
        // The test fails if the tool runs past 30 seconds or exits with anything but 0.
        ASSERT_TRUE(init.waitForFinished(30000));
        ASSERT_EQ(init.exitCode(), 0);
    }
    // Collects the codes in the order Accounts() gives them, so the checks compare both membership
    // and order.
    static QStringList codes(const AccountSearch& s) {
        QStringList c;
        for (const auto& a : s.Accounts()) c.append(a.code);
        return c;
    }
    QString dir;
};

TEST_F(AccountSearchTest, EachModeOffersItsKindAndTypingFindsByCodeOrDescription) {
    Books books(dir);
    books.Attach({u"Account.DB"_s});
    AccountSearch search;
    // In "BankAcc" mode the value passed in is an account number, and ChosenValue gives back a
    // number too.
    search.Open(books, u"BankAcc"_s, u"4"_s);
    EXPECT_EQ(codes(search), (QStringList{u"1000"_s, u"2000"_s, u"6200"_s, u"8400"_s})); // bank and ledger only
    EXPECT_EQ(search.Current()->code, u"8400"_s); // the box's WAccountID
    EXPECT_EQ(search.ChosenValue(), u"4"_s);

    // In "CashDebAcc" mode the box holds a code, so the current row is found by code rather than
    // by number.
    search.Open(books, u"CashDebAcc"_s, u"L001"_s);
    EXPECT_EQ(codes(search), (QStringList{u"C001"_s, u"L001"_s}));
    EXPECT_EQ(search.Current()->code, u"L001"_s); // found by the code in the box
    ASSERT_TRUE(search.Jump(u"c"_s));
    EXPECT_EQ(search.ChosenValue(), u"C001"_s); // the cash debtor by its code, not its number

    // With no value in the box, the list still opens, here with the two tax accounts.
    search.Open(books, u"OutputTax"_s, {});
    EXPECT_EQ(codes(search), (QStringList{u"9500"_s, u"9510"_s}));
    search.SortBy(AccountSearch::Order::Description);
    EXPECT_EQ(codes(search), (QStringList{u"9510"_s, u"9500"_s})); // Input Tax, Output Tax
    // Upper-case "OUT" finds "Output Tax", so case does not matter in the match.
    ASSERT_TRUE(search.Jump(u"OUT"_s));
    EXPECT_EQ(search.Current()->description, u"Output Tax"_s);
    // When nothing matches, Jump returns false and the current row does not move.
    EXPECT_FALSE(search.Jump(u"x"_s));
    EXPECT_EQ(search.Current()->description, u"Output Tax"_s);
}

TEST_F(AccountSearchTest, ADebtorChosenForASaleBringsItsDetails) {
    {
        Books books(dir);
        books.Attach({u"Account.DB"_s, u"Debtor.DB"_s});
        // The name is bound as a value and holds both a double and a single quote. It arrives in
        // ClientName unchanged.
        books.Exec(u"insert into Account.DB (SAccountCode, SDescription, WAccountID, WAccountTypeID) "
                   "values ('OB01', ?, 50, 1)"_s,
                   {u"O\"Brien's Hardware"_s});
        books.Exec(u"insert into Debtor.DB (WAccountID, STelephone1, SPostal1, SPostalCode, SReference, SEmail) "
                   "values (50, '021 555', '1 Main Rd', '7700', 'VAT9', 'ob@example.com')"_s);
    }
    // An open sale in the local database. InvoiceTable opened over it is the row CopyDetails
    // writes into.
    Statement(data->Connection, u"insert into invoice_db (InvClose, InvBy) values ('Open', 'anna')"_s).Execute();
    Dataset& inv = data->InvoiceTable;
    inv.Open();
    Books books(dir);
    books.Attach({u"Account.DB"_s});
    AccountSearch search;
    search.Open(books, u"InvDebAcc"_s, {});
    ASSERT_TRUE(search.Jump(u"OB"_s));
    // CopyDetails reads the debtor's Debtor.DB row by its WAccountID. The expected text shows
    // where each field goes: telephone to ClientTelW, postal line to ClientAdr1, postal code to
    // ClientPCode, reference to ClientVatNo, e-mail to ClientEMail, and the code to GLDebNo.
    search.CopyDetails(books, inv);
    inv.Post();
    EXPECT_EQ(Statement(data->Connection, u"select concat_ws('|', ClientName, ClientTelW, ClientAdr1, ClientPCode, "
                                          "ClientVatNo, ClientEMail, GLDebNo) from invoice_db"_s)
                  .Value<QString>({}),
              u"O\"Brien's Hardware|021 555|1 Main Rd|7700|VAT9|ob@example.com|OB01"_s);

    // Longer details than the sale holds are cut to each column, never
    // inside a character; the name's cut is told.
    // The 30th character of the sale's name column would be half of the smiley.
    const QString longName = u"Gro\u00dfhandel "_s + QString(18, u'x') + u"\U0001F600 and"_s;
    {
        // A second Books on the same files stands in for the package changing the debtor. Its
        // block closes it before the search reads again.
        Books package(dir);
        package.Attach({u"Account.DB"_s, u"Debtor.DB"_s});
        package.Exec(u"update Account.DB set SDescription = ? where WAccountID = 50"_s, {longName});
        package.Exec(u"update Debtor.DB set SEmail = ?, SPostalCode = ? where WAccountID = 50"_s,
                     {QVariant(QString(38, u'e') + u"@example.com"_s), QVariant(u"77001234"_s)});
    }
    // Open is called again after the update, so the list holds the new long description.
    search.Open(books, u"InvDebAcc"_s, {});
    ASSERT_TRUE(search.Jump(u"OB"_s));
    // Here CopyDetails returns true because the name had to be cut.
    EXPECT_TRUE(search.CopyDetails(books, inv));
    inv.Post();
    const Row stored = *Statement(data->Connection,
                                  u"select ClientName, ClientEMail, ClientPCode from invoice_db"_s)
                            .First();
    EXPECT_EQ(stored.Text(0), u"Gro\u00dfhandel "_s + QString(18, u'x'));
    // The e-mail is 38 + 12 = 50 characters and comes back exactly as long as the column allows.
    EXPECT_EQ(stored.Text(1).size(), inv.FieldWidth(u"ClientEMail"_s));
    // The postal code is cut with left() to the column width. If it fits, it is stored whole.
    EXPECT_EQ(stored.Text(2), u"77001234"_s.left(inv.FieldWidth(u"ClientPCode"_s)));
}

TEST_F(AccountSearchTest, TheSettingsWindowWritesEachKeyAtOnce) {
    LMSettings lm(*data->Settings);
    for (const LMSettings::Key& k : LMSettings::Keys()) {
        const QString key = QString::fromUtf16(k.key);
        SCOPED_TRACE(key.toStdString());
        // Flags are written as "-1" for on and "0" for off. Each call writes at once, with no
        // separate save.
        if (k.flag) {
            lm.SetFlag(key, true);
            EXPECT_EQ(data->Settings->ReadString(u"LMSetup"_s, key, {}), u"-1"_s);
            EXPECT_TRUE(lm.Flag(key));
            lm.SetFlag(key, false);
            EXPECT_EQ(data->Settings->ReadString(u"LMSetup"_s, key, {}), u"0"_s);
        } else {
            // Each Change writes the whole new text, so after two calls the file holds the later
            // one, "/bo".
            lm.Change(key, u"/b"_s); // a path typed a character at a time
            EXPECT_EQ(lm.Text(key), u"/b"_s);
            lm.Change(key, u"/bo"_s);
            EXPECT_EQ(data->Settings->ReadString(u"LMSetup"_s, key, {}), u"/bo"_s);
        }
    }
    // The capital-D spellings are the same keys.
    EXPECT_EQ(lm.Text(u"LMSalesAccountId"_s), u"/bo"_s);
    // The loop wrote "/bo" to every text key last, so reading it back under another spelling shows
    // both spellings reach one stored value.
    EXPECT_EQ(lm.Text(u"LMBatchTypeId"_s), u"/bo"_s);
    // The cash debtor key's pick mode is "CashDebAcc", the same mode that lists only debtors in
    // the search.
    EXPECT_EQ(QString::fromUtf16(LMSettings::Find(u"LMCashDebNo"_s)->pickMode), u"CashDebAcc"_s);
}

} // namespace

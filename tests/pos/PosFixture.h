#pragma once
// A till on a fresh database: a logged-in cashier, stock rows and the sale
// window's logic with recording stand-ins for the windows it opens.

#include "core/Sql.h"
#include "core/UserAction.h"
#include "accounting/AccountSearch.h"
#include "pos/InvoiceLogic.h"
#include "pos/ItemCache.h"
#include "print/PageWriter.h"
#include "support/TestDb.h"

#include <deque>

namespace zelko::test {

struct RecordingInvoiceWindows : InvoiceWindows {
    void OpenStockSearch() override { ++stockSearch; }
    double ChooseSalesPrice(double price1, double price2) override {
        offered.append({price1, price2});
        const double answer = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.pop_front();
        return answer;
    }
    // The pick-list: the account typed into `chooseCode` is chosen; none when empty.
    bool ChooseAccount(AccountSearch& search) override {
        ++accountSearch;
        return !chooseCode.isEmpty() && search.Jump(chooseCode);
    }
    QString chooseCode;
    void OpenBarcodeLabels() override { ++labels; }
    void OpenLayBuy() override { ++layBuy; }
    // The offline search: the first item found for cachedSearchText.
    qint64 ChooseCachedItem(const std::function<std::vector<CachedItem>(const QString&)>& search) override {
        const std::vector<CachedItem> found = search(cachedSearchText);
        return found.empty() ? 0 : found.front().nr;
    }
    QString cachedSearchText;
    // Pages go to a record of every text, one record per print.
    void PrintPages(const QString& title, const std::function<void(PageWriter&)>& render) override {
        titles.append(title);
        printed.push_back(std::make_unique<RecordingCanvas>());
        PageWriter writer(*printed.back());
        render(writer);
    }
    QStringList titles;
    std::vector<std::unique_ptr<RecordingCanvas>> printed;
    int stockSearch = 0, accountSearch = 0, labels = 0, layBuy = 0;
    QList<QPair<double, double>> offered;
    std::deque<double> answers; // prices the "Choose Sales Price" dialog returns
};

class PosFixture : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(QStringLiteral("anna"), 3);
        // Sales close without a receipt unless a test asks for one.
        prompts.AnswerConfirmAlways(QStringLiteral("Do you want to print the Receipt?"), false);
        logic = std::make_unique<InvoiceLogic>(*data, prompts, windows);
    }
    void TearDown() override {
        logic.reset();
        DbTest::TearDown();
    }

    struct Item {
        QString description;
        QString barcode;
        double price = 10;
        double cost = 5;
        double qty = 10;
        double price2 = 0;
        bool nonStock = false;
        QString lmStockNo;
    };
    int addStock(const Item& i) {
        Dataset& q = data->Query4;
        q.Close();
        q.SqlClear();
        q.SqlAdd(QStringLiteral("insert into stock_db (Description, Barcode, SalesPrice, CostPrice, Qty, "
                                "SalesPrice2, NonStockItem, LMStockNo, ModelNo) values (") +
                 SqlQuote(i.description) + u',' + SqlQuote(i.barcode) + u',' + SqlNumber(i.price) + u',' +
                 SqlNumber(i.cost) + u',' + SqlNumber(i.qty) + u',' + SqlNumber(i.price2) + u',' +
                 SqlQuote(i.nonStock ? QStringLiteral("True") : QStringLiteral("False")) + u',' +
                 SqlQuote(i.lmStockNo) + u",\"M-1\")");
        q.ExecSql();
        return q.LastInsertId().toInt();
    }
    QVariant scalar(const QString& sql) {
        Dataset& q = data->Query4;
        q.Close();
        q.SqlClear();
        q.SqlAdd(sql);
        q.Open();
        const QVariant v = q.IsEmpty() ? QVariant() : q.ValueAt(0, 0);
        q.Close();
        return v;
    }
    void exec(const QString& sql) {
        Dataset& q = data->Query4;
        q.Close();
        q.SqlClear();
        q.SqlAdd(sql);
        q.ExecSql();
    }
    // Opens the window and starts a new, stored invoice.
    void openWithNewInvoice() {
        logic->Open();
        logic->NewInvoice();
        logic->BarcodeFocused();
    }
    // One user action, as the window runs it: a failure is shown once.
    bool act(const std::function<void()>& action) { return RunAction(prompts, action); }
    void scan(const QString& code) {
        logic->view().barcode = code;
        act([this] { logic->BarcodeEnter(); });
    }
    // Types an amount into a tender field and presses Enter there.
    void pay(Tender field, const QString& amount) {
        act([&] {
            logic->TenderEntered(field);
            logic->view().tender[int(field)] = amount;
            logic->TenderReturn(field);
        });
    }
    QString status() { return data->InvoiceTable.Text(QStringLiteral("InvClose")); }

    RecordingInvoiceWindows windows;
    std::unique_ptr<InvoiceLogic> logic;
};

} // namespace zelko::test

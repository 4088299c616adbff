// The stock reports on a real database: which items each list holds, the
// HQ quantity left, pages laid out one at a time with their captions and
// numbers, and the average sales per month.
#include "print/PageWriter.h"
#include "stock/StockReports.h"
#include "core/Helpers.h"
#include "core/Statement.h"
#include "support/TestDb.h"

#include <QFile>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

struct Previews : StockReportsLogic::Windows {
    void Preview(const QString& title, PagedReport& report) override {
        titles << title;
        canvas = std::make_unique<RecordingCanvas>();
        PageWriter writer(*canvas);
        RenderAllPages(report, writer);
    }
    QStringList titles;
    std::unique_ptr<RecordingCanvas> canvas;
};

class StockReportsTest : public test::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        LoginAs(u"boss"_s, 4);
        // Own stock: pen (10 on hand, 3 sent on a closed transfer, 2 on an
        // open one), ink at 0 below its alert level, a service (non-stock)
        // below its alert level, a ruler low; a branch's mug.
        test::ExecOnTestDb(u"insert into branch_db (Nr, Name) values (7, 'Town')"_s);
        test::ExecOnTestDb(
            u"insert into stock_db (Nr, LMStockNo, Description, Barcode, Qty, AlertQty, NonStockItem, BranchNo, "
            "CostPrice) values (1, 'PE1', 'Pen', '600', 10, 2, 'False', NULL, 10), (2, 'IN2', 'Ink', '601', 0, 5, "
            "'False', NULL, 1), (3, 'SE3', 'Service', '', 1, 5, 'True', NULL, 0), (4, 'RU4', 'Ruler', '602', 1, 5, "
            "'False', NULL, 2), (5, 'MU5', 'Mug', '603', 4, 9, 'False', 7, 3)"_s);
        test::ExecOnTestDb(u"insert into stocktrnsfer_db (Nr, Closed) values (1, 'True'), (2, 'False')"_s);
        test::ExecOnTestDb(u"insert into stocktrnsferitem_db (LinkID, StockNo, Qty) values (1, 1, 3), (2, 1, 2)"_s);
    }
    QStringList listed(StockReportsLogic& logic, bool outOfStock) {
        if (outOfStock)
            logic.OutOfStockList(day);
        else
            logic.StockList(day);
        QStringList rows;
        const QStringList texts = previews.canvas->Texts();
        for (qsizetype i = 0; i < texts.size(); ++i)
            if (texts[i].size() == 3 && texts[i][2].isDigit() && texts[i][0].isUpper()) // an LM stock number
                rows << texts.mid(i - 1, 6).join(u' ');
        return rows;
    }
    const QDate day{2026, 12, 12};
    Previews previews;
};

TEST_F(StockReportsTest, WhatEachListHolds) {
    StockReportsLogic logic(*data, prompts, previews);
    logic.Open(day);
    EXPECT_EQ(logic.view().branches, QStringList{u"Town"_s});
    // Own stock, zero excluded: LM stock number order, HQ left = 10 - 3.
    EXPECT_EQ(listed(logic, false), (QStringList{u"1 PE1 Pen 600 10 7"_s, u"4 RU4 Ruler 602 1 1"_s,
                                                 u"3 SE3 Service  1 1"_s}));
    EXPECT_EQ(previews.titles.last(), u"Stock List for 2026/12/12"_s);
    EXPECT_NE(previews.canvas->Find(u"HQ Qty Left"_s), nullptr);
    logic.view().excludeZero = false;
    EXPECT_EQ(listed(logic, false).size(), 4);
    // Out of stock: below the alert level, never a non-stock item; ink at 0
    // only when zero items are not excluded.
    EXPECT_EQ(listed(logic, true), (QStringList{u"2 IN2 Ink 601 0 "_s, u"4 RU4 Ruler 602 1 "_s}));
    logic.view().excludeZero = true;
    EXPECT_EQ(listed(logic, true), (QStringList{u"4 RU4 Ruler 602 1 "_s}));
    EXPECT_EQ(previews.titles.last(), u"Out of stock List for 2026/12/12"_s);
    // A branch's list: its rows, no HQ column.
    logic.view().local = false;
    logic.view().branch = 0;
    EXPECT_EQ(listed(logic, false), (QStringList{u"5 MU5 Mug 603 4 "_s}));
    EXPECT_EQ(previews.canvas->Find(u"HQ Qty Left"_s), nullptr);

    // Below rights 4 every report is refused.
    LoginAs(u"till"_s, 3);
    for (int i = 0; i < 3; ++i) prompts.ExpectMessage(u"You don't have permision to go in here!"_s);
    logic.StockList(day);
    logic.OutOfStockList(day);
    logic.AverageSales();
    EXPECT_EQ(previews.titles.size(), 5); // none more
}

TEST_F(StockReportsTest, ALongListIsLaidOutAPageAtATime) {
    QStringList values;
    for (int i = 0; i < 250; ++i) values << u"('L%1', 'Item %1', 1, 0, 'False')"_s.arg(i + 100);
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, Qty, AlertQty, NonStockItem) values "_s +
                       values.join(u','));
    StockListReport report(data->Connection, StockListReport::Kind::Stock, std::nullopt, true, day);
    RecordingCanvas all;
    PageWriter writer(all);
    const int pages = report.PageCount(writer);
    ASSERT_GE(pages, 3);
    RenderAllPages(report, writer);
    EXPECT_EQ(all.Pages(), pages);
    for (int p = 1; p <= pages; ++p) {
        EXPECT_TRUE(all.Texts(p).contains(u"Stock Description"_s)) << p;
        EXPECT_TRUE(all.Texts(p).contains(u"Page "_s + QString::number(p))) << p;
    }
    EXPECT_EQ(all.Texts().count(u"Stock List for 2026/12/12"_s), 1);
    // Every item once, in order across the pages; one page alone gives the
    // same lines as that page of the whole.
    QStringList items;
    for (const QString& t : all.Texts())
        if (t.startsWith(u"Item "_s) || t == u"Pen"_s || t == u"Ruler"_s || t == u"Service"_s) items << t;
    EXPECT_EQ(items.size(), 253);
    EXPECT_EQ(items.first(), u"Item 100"_s);
    RecordingCanvas last;
    PageWriter lastWriter(last);
    report.RenderPage(pages - 1, lastWriter);
    QStringList lastPage = all.Texts(pages);
    EXPECT_EQ(last.Texts(), lastPage);
}

TEST_F(StockReportsTest, TheAverageSalesPerMonth) {
    auto sale = [this](const QString& status, int date, const QString& code, double qty) {
        Statement insert(data->Connection, u"insert into invoice_db (InvClose, InvDate) values (?, ?)"_s);
        insert.Bind(status).Bind(date).Execute();
        Statement(data->Connection, u"insert into invoiceitem_db (LinkID, LMStockNo, Qty) values (?, ?, ?)"_s)
            .Bind(insert.LastInsertId()).Bind(code).Bind(qty)
            .Execute();
    };
    sale(u"Close"_s, 20270110, u"PE1"_s, 4);
    sale(u"LaybC"_s, 20270301, u"pe1"_s, 5); // the server compares without case
    sale(u"LaybO"_s, 20270115, u"PE1"_s, 100);
    sale(u"Open"_s, 20270115, u"PE1"_s, 100);
    sale(u"Close"_s, 20270406, u"PE1"_s, 100); // after the range
    struct Case {
        QDate to;
        int months;
        QString average;
    };
    for (const Case& c : {Case{{2027, 4, 1}, 2, u"4.5"_s}, Case{{2027, 4, 5}, 3, u"3"_s}}) {
        AverageSalesReport report(data->Connection, {2027, 1, 1}, c.to, {});
        EXPECT_EQ(report.Months(), c.months);
        EXPECT_EQ(QString::number(report.Average(u"PE1"_s), 'g', 15), c.average);
    }
    AverageSalesReport month(data->Connection, {2027, 1, 1}, {2027, 1, 31}, {});
    EXPECT_EQ(month.Months(), 0);
    EXPECT_EQ(month.Average(u"PE1"_s), 4); // the month's total

    // The page: client.txt, the heading, a line per item with cost + 14 %.
    QFile client(tmp.filePath(u"client.txt"_s));
    ASSERT_TRUE(client.open(QIODevice::WriteOnly));
    client.write("Corner Shop\r\nMain Road\r\n"); // written on Windows
    client.close();
    // 1.25 + 14 % is 1.425: printed 1.43.
    test::ExecOnTestDb(u"insert into stock_db (LMStockNo, Description, CostPrice) values ('HALF1', 'Half cent', 1.25)"_s);
    StockReportsLogic logic(*data, prompts, previews);
    logic.Open(day);
    logic.view().from = QDate(2027, 1, 1);
    logic.view().to = QDate(2027, 4, 5);
    logic.AverageSales();
    EXPECT_TRUE(previews.canvas->Texts().contains(u"1.43"_s));
    const QStringList texts = previews.canvas->Texts();
    EXPECT_EQ(texts.mid(0, 3), (QStringList{u"Corner Shop"_s, u"Main Road"_s, u"Print average sales per month"_s}));
    const qsizetype pen = texts.indexOf(u"PE1"_s);
    ASSERT_GE(pen, 1);
    EXPECT_EQ(texts.mid(pen - 1, 6), (QStringList{u"1"_s, u"PE1"_s, u"Pen"_s, u"3"_s, u"10"_s, u"11.40"_s}));
}

} // namespace

// The README's pictures: windows drawn offscreen from their real widgets
// over a fresh test database, a sheet of labels as it prints, and an X
// report's text. Written to docs/pictures (ZELKO_PICTURES to override).
#include "app/MainForm.h"
#include "app/MainLogic.h"
#include "app/RecordingWindows.h"
#include "app/UserForm.h"
#include "cashup/CashDrawer.h"
#include "cashup/ui/CashMovementDialog.h"
#include "core/Helpers.h"
#include "print/PageWriter.h"
#include "stock/Labels.h"
#include "stock/ui/BarcodePrintingForm.h"
#include "support/TestDb.h"
#include "support/TestServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

// A set variable wins over the built-in folder even when empty; the folder is made if missing.
QString picture(const QString& name) {
    const QString dir = qEnvironmentVariableIsSet("ZELKO_PICTURES")
                            ? qEnvironmentVariable("ZELKO_PICTURES")
                            : QStringLiteral(ZELKO_PICTURES_DIR);
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

// Shown and given 50 ms of the event loop so the widget is laid out and painted before grab; a
// failed save returns from this helper through ASSERT_TRUE and marks the test failed.
void save(QWidget& w, const QString& name) {
    w.show();
    QTest::qWait(50);
    ASSERT_TRUE(w.grab().save(picture(name)));
}

class Pictures : public test::DbTest {};

TEST_F(Pictures, BarcodePrintingOnASheet) {
    TBarcodePrintingForm form(*data, prompts, u"StockA"_s);
    form.SheetCheck->setChecked(true);
    // The same 7 is passed to the sheet report below.
    form.StartAtEdit->setValue(7);
    form.ChangedCheck->setChecked(true);
    form.ChangedSinceEdit->setDate(QDate(2026, 12, 1));
    save(form, u"barcode-printing.png"_s);

    std::vector<LabelText> labels;
    const QStringList names{u"Rooibos tea 100 bags"_s, u"Apricot jam 450 g"_s,
                            u"Brown bread"_s,          u"Full cream milk 1 l"_s,
                            u"Maize meal 2.5 kg"_s,    u"Peanut butter 400 g"_s};
    for (int i = 0; i < names.size(); ++i) {
        // Twelve digits, the last one i; the loop adds the thirteenth with the EAN-13 weights 1
        // and 3 alternating. For i = 0 the weighted sum is 66, so the check digit is (10 - 6) % 10
        // = 4.
        QString code = u"60012345670"_s + QString::number(i); // and its check digit
        int sum = 0;
        for (int d = 0; d < 12; ++d)
            sum += code.at(d).digitValue() * (d % 2 ? 3 : 1);
        code += QString::number((10 - sum % 10) % 10);
        // Prices run from "R 12.50" for i = 0 up by 7 to "R 47.50" for i = 5; each label is queued
        // twice, twelve in all.
        labels.push_back({code, names[i], u"R "_s + QString::number(12.5 + 7 * i, 'f', 2)});
        labels.push_back(labels.back());
    }
    LabelSheetReport sheet(LabelLayout::DefaultSheet(), labels, 7);
    ImagePage page(sheet.PaperSize(), 60);
    // Only the first page is rendered.
    sheet.RenderPage(0, page.Writer());
    QImage image = page.Image(); // the sheet's edge, for a white page
    QPainter edge(&image);
    edge.setPen(Qt::gray);
    // adjusted(0, 0, -1, -1) keeps the right and bottom lines of the one-pixel frame inside the
    // image.
    edge.drawRect(image.rect().adjusted(0, 0, -1, -1));
    edge.end();
    ASSERT_TRUE(image.save(picture(u"label-sheet.png"_s)));
}

TEST_F(Pictures, SetupsDailyBackup) {
    LoginAs(u"boss"_s, 5);
    data->Settings->WriteString(u"Backup"_s, u"Folder"_s, u"/srv/backups/zelkopos"_s);
    data->User_db.Open();
    TUserForm form(*data, prompts);
    form.Open();
    form.resize(900, 700);
    form.show();
    // at throws if no control is named Folder; the cursor at 0 shows the start of a long path.
    qobject_cast<QLineEdit*>(form.OptionControls.at(u"Folder"_s))->setCursorPosition(0);
    // Only the group box titled Daily Backup is saved; when none has that title the test saves
    // nothing and still passes.
    for (QGroupBox* box : form.findChildren<QGroupBox*>())
        if (box->title() == u"Daily Backup"_s)
            ASSERT_TRUE(box->grab().save(picture(u"setup-daily-backup.png"_s)));
}

TEST_F(Pictures, CashInOut) {
    LoginAs(u"anna"_s, 3);
    TCashMovementDialog dialog(*data, prompts);
    dialog.KindBox->setCurrentIndex(2);
    dialog.AmountEdit->setText(u"40.00"_s);
    dialog.ReasonEdit->setText(u"Postage stamps"_s);
    save(dialog, u"cash-in-out.png"_s);
}

TEST_F(Pictures, TheBackupWarning) {
    data->Connection.Close();
    test::RecordingWindows windows;
    MainLogic logic(*data, prompts, windows);
    logic.Create(ProgramFile());
    data->ProgramDir = tmp.path();
    const test::ServerInfo s = test::TestServer();
    data->Settings->WriteString(u"Login"_s, u"DataBase"_s, test::TestDatabaseName());
    data->Settings->WriteString(u"Login"_s, u"Username"_s, s.user);
    data->Settings->WriteString(u"Login"_s, u"Password"_s, EncodePassword(s.password));
    data->Settings->WriteString(u"Login"_s, u"Ip"_s, s.host);
    data->Settings->WriteString(u"Backup"_s, u"Folder"_s, tmp.filePath(u"backups"_s));
    QDir().mkpath(tmp.filePath(u"backups"_s));
    // An empty file named like a backup of the test database, its timestamp three days before now,
    // in the backup folder set above; opening it for writing creates it.
    QFile old(
        QDir(tmp.filePath(u"backups"_s))
            .filePath(test::TestDatabaseName() + u'-' +
                      QDateTime::currentDateTime().addDays(-3).toString(u"yyyyMMdd-HHmmss"_s) +
                      u".sql.gz"_s));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    TMainForm form(logic);
    // Start runs after Create, with the Login and Backup settings written above.
    ASSERT_TRUE(form.Start());
    form.resize(1000, 600);
    form.show();
    QTest::qWait(50);
    ASSERT_TRUE(form.statusBar()->grab().save(picture(u"backup-warning.png"_s)));
}

// A plain test with no database: the report's lines come from head and f and are written as text.
TEST(PicturesText, AnXReport) {
    ShiftFigures f;
    f.sales = 143;
    // Digit separators only group the literal: 18'436'50 is the integer 1843650.
    f.salesTotal = 18'436'50;
    f.tenders[0] = 9'812'40;
    f.tenders[1] = 8'120'10;
    f.tenders[2] = 350'00;
    f.refundLines = 2;
    f.refunds = -89'90;
    f.discounts = 154'00;
    f.deposits = 3;
    f.depositTotal = 600'00;
    f.payments = 5;
    f.paymentTotal = 1'250'00;
    f.floatTotal = 500'00;
    f.paidOuts = 1;
    f.paidOut = 40'00;
    f.noSales = 2;
    ShiftReportHead head;
    head.title = u"X REPORT"_s;
    head.user = u"anna"_s;
    head.printedAt = u"2026/12/13 14:05"_s;
    head.otherCaption = u"Other"_s;
    head.client = {u"Corner Store"_s, u"12 Main Road"_s};
    QFile out(picture(u"x-report.txt"_s));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Lines joined by newlines, plus one at the end; Truncate replaces an earlier file.
    out.write(ShiftReportLines(head, f).join(u'\n').toUtf8() + "\n");
}

} // namespace

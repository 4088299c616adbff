/*
 * Tests ExtractBuffer with its form: lines come from Add or from a posted message, show in the
 * form's text area, and are saved through a save-file dialog scripted by ScriptedPrompts. Text
 * edited in the area flows back into the buffer. A second test drives a real QFileDialog from
 * QtPrompts with a zero-delay timer, to check that a name typed without an extension takes the
 * chosen filter's one.
 */
#include "core/ExtractBuffer.h"
#include "core/ui/ExtractForm.h"
#include "core/ui/QtPrompts.h"
#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace zelko;

namespace {

TEST(ExtractBuffer, MessageAddsLinesAndSaveDialogWritesThem) {
    ExtractBuffer buffer;
    test::ScriptedPrompts prompts;
    TExtractForm form(buffer, prompts);
    EXPECT_EQ(form.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);

    buffer.Add(u"Nr,Error"_s);
    // PostMessage adds the text as a line and returns true only for message 0x0401 with first
    // parameter 1 and a non-null text.
    EXPECT_TRUE(buffer.PostMessage(0x0401, 1, "12,Can't post"));
    EXPECT_FALSE(buffer.PostMessage(0x0401, 0, "ignored")); // first parameter not 1
    EXPECT_FALSE(buffer.PostMessage(0x0402, 1, "ignored")); // another message
    EXPECT_FALSE(buffer.PostMessage(0x0401, 1, nullptr));
    EXPECT_EQ(buffer.Lines(), (QStringList{u"Nr,Error"_s, u"12,Can't post"_s}));
    EXPECT_EQ(form.Memo1->toPlainText(), u"Nr,Error\n12,Can't post"_s);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"errors.csv"_s);
    // ExpectSaveFile sets the name the next save dialog answers, and the title it must show.
    prompts.ExpectSaveFile(u"Csv Extraction"_s, path);
    EXPECT_TRUE(buffer.SaveWithDialog(prompts));
    EXPECT_EQ(prompts.lastDialog.filter, u"Csv Files|*.csv|All Files|*.*"_s);
    EXPECT_EQ(prompts.lastDialog.defaultSuffix, u"csv"_s);
    EXPECT_TRUE(prompts.lastDialog.confirmOverwrite);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds each line ended by CR LF, the last one included.
    EXPECT_EQ(f.readAll(), QByteArray("Nr,Error\r\n12,Can't post\r\n"));

    prompts.ExpectSaveFile(u"Csv Extraction"_s, QString()); // cancelled
    EXPECT_FALSE(buffer.SaveWithDialog(prompts));

    prompts.ExpectSaveFile(u"Csv Extraction"_s, u"/nonexistent-dir/x.csv"_s)
        .ExpectMessageStartingWith(u"Cannot save /nonexistent-dir/x.csv: "_s);
    EXPECT_FALSE(buffer.SaveWithDialog(prompts));

    // what the user types in the text area is what gets saved
    form.Memo1->setPlainText(u"edited"_s);
    EXPECT_EQ(buffer.Lines(), QStringList{u"edited"_s});
    buffer.Clear();
    EXPECT_TRUE(form.Memo1->toPlainText().isEmpty());
}

TEST(QtPromptsTest, ANameTypedWithoutExtensionTakesTheChosenFiltersOne) {
    QTemporaryDir dir;
    QtPrompts prompts;
    FileDialogOptions options;
    options.title = u"Export Grid"_s;
    options.filter = u"CSV Files|*.csv|Excel Workbook|*.xlsx"_s;
    options.defaultSuffix = u"csv"_s;
    options.initialName = dir.path();
    // The timer fires while SaveFileName runs the modal dialog, so the lambda finds it as the
    // active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return ADD_FAILURE() << "no file dialog";
        // The dialog's own type list and name field are looked up by their object names.
        auto* types = dialog->findChild<QComboBox*>(u"fileTypeCombo"_s);
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        if (!types || !name) return ADD_FAILURE() << "not the dialog's own widgets";
        types->setFocus();
        QTest::keyClick(types, Qt::Key_Down); // "Excel Workbook"
        name->setFocus();
        QTest::keyClicks(name, u"report"_s);
        QTest::keyClick(name, Qt::Key_Return);
    });
    // The name report, typed without an extension, gets xlsx from the filter picked, not the csv
    // default suffix.
    EXPECT_EQ(QFileInfo(prompts.SaveFileName(options)).fileName(), u"report.xlsx"_s);
}

} // namespace

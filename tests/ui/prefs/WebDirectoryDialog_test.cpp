// The web-directory sheet offscreen: window-modal over the preferences window, OK
// mailing what was typed to the directory address of the settings and showing the
// result on the preferences window, Cancel sending nothing.

#include "ui/prefs/WebDirectoryDialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/RecordingMail.h"
#include "support/TestSupport.h"

namespace {

const QString kDirectory = QStringLiteral("webdirectory@127.0.0.1");

// The dialog is declared last and so destroyed first. It is a plain member that showForm makes a
// child of prefsWindow, and a window destroyed before it would try to delete an object that is not
// on the heap.
class WebDirectoryDialogTest : public ::testing::Test {
protected:
    WebDirectoryDialogTest()
        : settings(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                   QStringLiteral("/QND2.conf")) {
        settings.set(qnd::setting::webDirectoryAddress, kDirectory);
        prefsWindow.resize(600, 400);
        prefsWindow.show();
    }

    // The texts are set after showForm, so they replace whatever the form shows on opening.
    WebDirectoryDialog& openWith(const QString& url, const QString& notes) {
        dialog.showForm(&prefsWindow);
        dialog.urlText()->setText(url);
        dialog.notesTextField()->setPlainText(notes);
        return dialog;
    }

    qnd::Defaults settings;
    qnd::test::RecordingMail mail;
    QWidget prefsWindow;
    WebDirectoryDialog dialog{settings, mail};
};

TEST_F(WebDirectoryDialogTest, IsASheetOnTheWindowItIsShownFor) {
    dialog.showForm(&prefsWindow);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.isWindow());
    EXPECT_EQ(dialog.parentWidget(), &prefsWindow);
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
}

TEST_F(WebDirectoryDialogTest, OKMailsTheEntryAndShowsTheResultOnThePreferencesWindow) {
    struct Case {
        const char* url;
        bool mailSucceeds;
        const char* title;
        int mails;
    };
    const Case cases[] = {
        {"http://", true, "Invalid URL", 0},
        {"http://a", true, "Data Sent", 1},
        {"http://a", false, "Email failure", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.url) + (c.mailSucceeds ? "" : " failing"));
        qnd::test::RecordingMail caseMail;
        caseMail.succeed = c.mailSucceeds;
        // A new dialog for each case starts without a result sheet, and it is destroyed before the
        // mail object it refers to.
        WebDirectoryDialog d(settings, caseMail);
        d.showForm(&prefsWindow);
        d.urlText()->setText(QString::fromLatin1(c.url));
        d.notesTextField()->setPlainText(QStringLiteral("Hilltop station"));
        // Found by its label, as a user would; the result sheet has an OK button too, but that
        // does not exist before the click.
        QPushButton* ok = nullptr;
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->text() == QLatin1String("OK")) ok = b;
        ASSERT_NE(ok, nullptr);
        ok->click();

        EXPECT_FALSE(d.isVisible());
        ASSERT_EQ(caseMail.sent().size(), c.mails);
        if (c.mails == 1) {
            // The address and the notes are joined by three carriage returns, with no line feeds.
            EXPECT_EQ(caseMail.sent()[0].content, QStringLiteral("http://a\r\r\rHilltop station"));
            EXPECT_EQ(caseMail.sent()[0].address, kDirectory);
        }
        QMessageBox* sheet = d.resultSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(sheet->parentWidget(), &prefsWindow);
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_EQ(sheet->buttons().size(), 1);
        EXPECT_EQ(sheet->buttons()[0]->text(), QStringLiteral("OK"));
        sheet->buttons()[0]->click();
        // The sheet need not be gone when the click returns, so events run until it is. The sheet
        // pointer must not be used after this.
        EXPECT_TRUE(qnd::test::waitUntil([&] { return d.resultSheet() == nullptr; }));
    }
}

TEST_F(WebDirectoryDialogTest, CancelSendsNothing) {
    WebDirectoryDialog& d = openWith(QStringLiteral("http://wx.example/"), QStringLiteral("notes"));
    QPushButton* cancel = nullptr;
    for (QPushButton* b : d.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Cancel")) cancel = b;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(mail.sent().isEmpty());
    // Cancelling is silent: no result sheet appears either.
    EXPECT_EQ(d.resultSheet(), nullptr);
}

}  // namespace

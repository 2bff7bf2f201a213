#pragma once
// The FTP account sheet: user name, password and server URL of the simple pages'
// or the custom pages' FTP account, over the preferences window, with a Test button
// that uploads the test page with what is typed (FTPAccountTest) and shows how it
// went.
//
// One sheet serves both accounts for the life of the program. showDetails() fills
// it from the chosen account and shows it modal to that window only, without a
// nested event loop. OK hides it and hands the three texts, unchecked, to the
// preferences (setFTPPrefs), which store them into the account the sheet was
// opened for; Cancel hides it and stores nothing. A running test goes on to its end
// on the hidden sheet. The window's frame is kept under "FTP DetailsFrame".
//
// Thread-safety: a widget; main thread only.

#include <QDialog>
#include <functional>

#include "platform/SecretStore.h"
#include "publish/ftp/FTPAccountTest.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

namespace qnd::publish {
class FTPAccountDetails;
}

class FTPDetailsSheet final : public QDialog {
    Q_OBJECT
public:
    /// The preferences' setFTPPrefs(user, password, url): what the Secret Service said
    /// to the password. A refused password keeps the sheet open, saying why.
    using FTPPrefsSetter = std::function<qnd::SecretResult(
        const QString& user, const QString& password, const QString& url)>;

    /// `accounts`, `settings` (the frame; active-mode transfers for the test) and
    /// `clock` (the test's steps) must outlive the sheet.
    FTPDetailsSheet(FTPPrefsSetter setFTPPrefs, qnd::publish::FTPAccountDetails& accounts,
                    qnd::Defaults& settings, qnd::Clock& clock,
                    qnd::publish::FTPAccountTest::Options testOptions = {},
                    QWidget* parent = nullptr);
    ~FTPDetailsSheet() override;

    /// Shows the sheet over `parent`'s window for the custom pages' account
    /// (`customWeb`) or the simple pages' one, its test text empty and progress 0.
    void showDetails(QWidget* parent, bool customWeb);

    /// The buttons.
    void FTPDetailsOK();
    void FTPDetailsCancel();
    void FTPDetailsTest();

    QLineEdit* userField() const { return user_; }
    QLineEdit* passwordField() const { return password_; }
    QLineEdit* urlField() const { return url_; }
    QLabel* testText() const { return testText_; }
    /// Shows the test's progress, 0.0 to 10.0, in tenths.
    QProgressBar* testProgress() const { return progress_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* testButton() const { return test_; }
    const qnd::publish::FTPAccountTest& accountTest() const { return *accountTest_; }

    /// The progress bar's steps per unit of the test's progress.
    static constexpr int kProgressScale = 10;

public Q_SLOTS:
    /// Escape and the window's close box cancel.
    void reject() override;

private:
    void showProgress(double progress);
    void saveFrame();

    FTPPrefsSetter setFTPPrefs_;
    qnd::publish::FTPAccountDetails& accounts_;
    qnd::Defaults& settings_;
    QLineEdit* user_;
    QLineEdit* password_;
    QLineEdit* url_;
    QLabel* testText_;
    QProgressBar* progress_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* test_;
    qnd::publish::FTPAccountTest* accountTest_;
};

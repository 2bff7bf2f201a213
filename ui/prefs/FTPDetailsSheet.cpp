/*
 * Lets the user edit one FTP account in a dialog that is built once and refilled by each
 * showDetails(). The account chosen there supplies the three texts; OK passes them to the setter
 * given at construction, and the sheet hides only if that setter reports success. Test starts an
 * FTPAccountTest that fetches the fields through a callback and reports back by signals to the
 * label and the progress bar. The label is shared by test messages, loading problems and refused
 * passwords, so the latest one replaces the one before.
 */
#include "ui/prefs/FTPDetailsSheet.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/ftp/FTPAccountDetails.h"
#include "ui/prefs/controls/SecretField.h"

using qnd::publish::FTPAccountTest;

FTPDetailsSheet::FTPDetailsSheet(FTPPrefsSetter setFTPPrefs,
                                 qnd::publish::FTPAccountDetails& accounts, qnd::Defaults& settings,
                                 qnd::Clock& clock, FTPAccountTest::Options testOptions,
                                 QWidget* parent)
    : QDialog(parent),
      setFTPPrefs_(std::move(setFTPPrefs)),
      accounts_(accounts),
      settings_(settings),
      user_(new QLineEdit(this)),
      password_(new QLineEdit(this)),
      url_(new QLineEdit(this)),
      testText_(new QLabel(this)),
      progress_(new QProgressBar(this)),
      ok_(new QPushButton(tr("OK"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)),
      test_(new QPushButton(tr("Test"), this)),
      accountTest_(new FTPAccountTest(
          [this] {
              // Reads the fields when the test asks for them, not when the sheet is built, so a
              // test works on what is typed, stored or not.
              return qnd::publish::FTPTestFields{user_->text(), password_->text(), url_->text()};
          },
          settings, clock, std::move(testOptions), this)) {
    setWindowTitle(tr("FTP Account"));
    password_->setEchoMode(QLineEdit::Password);
    url_->setPlaceholderText(QStringLiteral("ftp://server/folder/"));
    testText_->setWordWrap(true);
    testText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for three lines from the start, so that a longer message does not push the layout
    // about.
    testText_->setMinimumHeight(testText_->fontMetrics().lineSpacing() * 3);
    testText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The bar counts whole steps, so its end is kStopped times kProgressScale; showProgress()
    // scales by the same factor.
    progress_->setRange(0, static_cast<int>(FTPAccountTest::kStopped) * kProgressScale);
    progress_->setTextVisible(false);
    progress_->setValue(0);

    connect(accountTest_, &FTPAccountTest::textChanged, testText_, &QLabel::setText);
    connect(accountTest_, &FTPAccountTest::progressChanged, this, &FTPDetailsSheet::showProgress);

    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &FTPDetailsSheet::FTPDetailsOK);
    connect(cancel_, &QPushButton::clicked, this, &FTPDetailsSheet::FTPDetailsCancel);
    connect(test_, &QPushButton::clicked, this, &FTPDetailsSheet::FTPDetailsTest);

    auto* form = new QFormLayout;
    form->addRow(tr("User name:"), user_);
    form->addRow(tr("Password:"), password_);
    form->addRow(tr("Server URL:"), url_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(test_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(testText_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    const QByteArray frame =
        QByteArray::fromBase64(settings_.get(qnd::setting::FTPDetailsFrame).toLatin1());
    // Falls back to 460 by 240 both when no frame is stored and when the stored one cannot be
    // restored.
    if (frame.isEmpty() || !restoreGeometry(frame)) resize(460, 240);
}

FTPDetailsSheet::~FTPDetailsSheet() = default;

void FTPDetailsSheet::showDetails(QWidget* parent, bool customWeb) {
    // Clears what an earlier test or a refused password left from the last time the sheet was
    // shown.
    testText_->clear();
    progress_->setValue(0);
    QWidget* window = parent ? parent->window() : nullptr;
    // Reparents only on a change, and passes the flags so that the sheet stays a window of its
    // own. Without a parent it becomes top-level, and is then modal to the whole application.
    if (window != parentWidget()) setParent(window, windowFlags());
    // A sheet: modal to the window it is shown on only, and no nested event loop.
    setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    const qnd::publish::FTPAccountTexts texts =
        accounts_.load(qnd::publish::FTPAccountDetails::kindFor(customWeb));
    user_->setText(texts.user);
    password_->setText(texts.password);
    url_->setText(texts.url);
    // Said where the test speaks, so that an empty password is not taken for none stored.
    if (!texts.problem.isEmpty()) testText_->setText(texts.problem);
    show();
    raise();
    activateWindow();
}

// The frame is saved first, so it is kept even if the password is refused and the sheet stays
// open.
void FTPDetailsSheet::FTPDetailsOK() {
    saveFrame();
    // With an empty setter nothing is stored and the sheet just hides.
    if (setFTPPrefs_) {
        const qnd::SecretResult stored =
            setFTPPrefs_(user_->text(), password_->text(), url_->text());
        if (!stored.ok) {
            // The user must not leave believing the password was kept.
            testText_->setText(qnd::prefs::secretProblemText(stored));
            // Returning before hide() leaves the sheet open with the typed texts intact, ready for
            // another OK.
            return;
        }
    }
    hide();
}

void FTPDetailsSheet::FTPDetailsCancel() {
    saveFrame();
    hide();
}

// Neither stores nor closes anything; the outcome arrives through the signals connected in the
// constructor.
void FTPDetailsSheet::FTPDetailsTest() {
    accountTest_->startTest();
}

// QDialog sends Escape and the close box here. Going through Cancel saves the frame too, which the
// base version would not do; the base is not called, so no rejected or finished signal follows.
void FTPDetailsSheet::reject() {
    FTPDetailsCancel();
}

// Rounds to the nearest step: 2.46 becomes 24.6 and shows as 25, where a plain cast would give 24.
void FTPDetailsSheet::showProgress(double progress) {
    progress_->setValue(static_cast<int>(std::lround(progress * kProgressScale)));
}

// Writes the Base64 text that the constructor decodes for the next sheet built.
void FTPDetailsSheet::saveFrame() {
    settings_.set(qnd::setting::FTPDetailsFrame, QString::fromLatin1(saveGeometry().toBase64()));
}

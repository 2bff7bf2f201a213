/*
 * Shows a release text and opens the product page when the user asks for it. showUpdate() only
 * queues present(), which fills the window and brings it forward; from there the buttons lead to
 * doUpdate() or cancelUpdate(), and both end in close(). Nothing here sets delete-on-close, so
 * closing merely hides the window and a later showUpdate() can fill it again.
 */
#include "ui/update/AutoUpdateWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Texts are looked up under the "QND2" context; one with no translation comes back unchanged.
QString localText(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

}  // namespace

// Both functions must be non-empty, since doUpdate() calls them without a check.
AutoUpdateWindow::AutoUpdateWindow(std::function<QString()> productPage, LineSink log,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), productPage_(std::move(productPage)), log_(std::move(log)) {
    setWindowTitle(localText("QND Update"));
    versionInfoText_ = new QPlainTextEdit(this);
    versionInfoText_->setReadOnly(true);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(12);
    versionInfoText_->setFont(font);

    update_ = new QPushButton(localText("Update"), this);
    cancel_ = new QPushButton(localText("Cancel"), this);
    update_->setDefault(true);
    connect(update_, &QPushButton::clicked, this, [this] { doUpdate(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancelUpdate(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(update_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(versionInfoText_);
    layout->addLayout(buttons);
    resize(480, 320);
}

AutoUpdateWindow::~AutoUpdateWindow() = default;

// The lambda holds its own copy of the text, so the caller need not wait for the window to show
// it.
void AutoUpdateWindow::showUpdate(const QString& releaseText) {
    // Called on the checking worker's thread: the window is filled on its own.
    QMetaObject::invokeMethod(
        this, [this, releaseText] { present(releaseText); }, Qt::QueuedConnection);
}

void AutoUpdateWindow::present(const QString& releaseText) {
    // The feed's text is the maker's, never markup to act on.
    versionInfoText_->setPlainText(releaseText);
    show();
    raise();
    activateWindow();
    versionInfoText_->viewport()->update();
}

void AutoUpdateWindow::doUpdate() {
    const QString page = productPage_();
    // A false result is logged with the address, so the user can still open it by hand; the window
    // closes either way.
    if (!QDesktopServices::openUrl(QUrl(page)))
        log_(localText("The web browser could not be opened on %1: please open it there yourself.")
                 .arg(page));
    close();
}

void AutoUpdateWindow::cancelUpdate() {
    close();
}

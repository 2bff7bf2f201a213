/*
 * Loads an HTML file into a text browser, brings the window up and reports whether the file could
 * be opened.
 */
#include "core/windows/DocumentWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

DocumentWindow::DocumentWindow(const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window), text_(new QTextBrowser(this)) {
    setWindowTitle(title);
    text_->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    resize(640, 520);
}

DocumentWindow::~DocumentWindow() = default;

bool DocumentWindow::showDocument(const QString& path) {
    QFile file(path);
    // Returns before anything changes, so after a failure the earlier document, its path and the
    // window's visibility stay as they were.
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Relative links and pictures are found beside the document.
    text_->setSearchPaths({QFileInfo(path).absolutePath()});
    text_->setHtml(QString::fromUtf8(file.readAll()));
    path_ = path;
    show();
    raise();
    activateWindow();
    return true;
}

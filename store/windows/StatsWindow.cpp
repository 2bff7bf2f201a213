#include "store/windows/StatsWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSizePolicy>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/windows/QueryDialog.h"

StatsWindow::StatsWindow(std::function<void()> requestStatsString, qnd::Defaults& defaults,
                         QWidget* parent)
    : QWidget(parent), requestStatsString_(std::move(requestStatsString)), defaults_(defaults) {
    setObjectName(QStringLiteral("StatsManager"));
    setWindowTitle(QCoreApplication::translate("StatsWindow", "Statistics"));
    statsTextField_ = new QTextBrowser(this);
    statsTextField_->setReadOnly(true);
    statsTextField_->setLineWrapMode(QTextEdit::NoWrap);
    spinner_ = new QProgressBar(this);
    spinner_->setTextVisible(false);
    spinner_->setMaximumWidth(120);
    // Shown only while a text is being built. A bar left on screen at rest keeps
    // some styles animating it, and waking the program, for as long as the window
    // is open; a hidden one is stopped for sure. Its place is kept, so the Query
    // button does not move.
    QSizePolicy keepPlace = spinner_->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    spinner_->setSizePolicy(keepPlace);
    stopSpinner();
    auto* queryButton =
        new QPushButton(QCoreApplication::translate("StatsWindow", "Query..."), this);
    queryButton->setObjectName(QStringLiteral("query"));
    connect(queryButton, &QPushButton::clicked, this, &StatsWindow::query);

    auto* bar = new QHBoxLayout;
    bar->addWidget(spinner_);
    bar->addStretch();
    bar->addWidget(queryButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(statsTextField_);
    layout->addLayout(bar);
    resize(760, 640);
}

StatsWindow::~StatsWindow() = default;

bool StatsWindow::isBusy() const {
    // A range of 0..0 is the moving busy bar.
    return spinner_->maximum() == 0 && !spinner_->isHidden();
}

void StatsWindow::doStats() {
    spinner_->setRange(0, 0);
    spinner_->show();
    if (requestStatsString_) requestStatsString_();
}

void StatsWindow::displayStatsString(const QString& html) {
    statsTextField_->setHtml(html);
    stopSpinner();
}

void StatsWindow::stopSpinner() {
    spinner_->hide();
    spinner_->setRange(0, 1);
    spinner_->setValue(0);
}

void StatsWindow::query() {
    if (queryDialog_) queryDialog_->doQuery(this);
}

void StatsWindow::closeEvent(QCloseEvent* event) {
    defaults_.set(qnd::setting::StatsWinOpen, false);
    event->accept();
}

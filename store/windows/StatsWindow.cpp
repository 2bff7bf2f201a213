#include "store/windows/StatsWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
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
    spinner_->setRange(0, 1);
    spinner_->setValue(0);
    spinner_->setTextVisible(false);
    spinner_->setMaximumWidth(120);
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
    return spinner_->maximum() == 0;
}

void StatsWindow::doStats() {
    spinner_->setRange(0, 0);
    if (requestStatsString_) requestStatsString_();
}

void StatsWindow::displayStatsString(const QString& html) {
    statsTextField_->setHtml(html);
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

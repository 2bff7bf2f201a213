/*
 * Creates the three messaging tabs under one parent widget and forwards the program's reports to
 * the tab concerned. The tabs are held through guarded pointers that Qt sets to null when a widget
 * is destroyed, so a report is forwarded after a null check.
 */
#include "ui/prefs/messaging/MessagingPanes.h"

namespace qnd::prefs {

MessagingPanes::MessagingPanes(PaneContext ctx, MessagingPaneHost& host,
                               SmtpPasswordStore passwords, QWidget* parent)
    : sampling_(new SamplingPane(ctx, parent)),
      alerts_(new AlertsPane(ctx, host, parent)),
      mail_(new MailPane(ctx, host, std::move(passwords), parent)) {}

QList<PrefsPane*> MessagingPanes::panes() const {
    // An entry is null if its tab has already been destroyed.
    return {sampling_.data(), alerts_.data(), mail_.data()};
}

BindingTable MessagingPanes::bindings() {
    BindingTable table = SamplingPane::bindings();
    for (const BindingTable& part : {AlertsPane::bindings(), MailPane::bindings()})
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

// A report after its tab is gone (the window closing down) has nothing to show.
void MessagingPanes::clearCanDoSMSTest() {
    if (mail_) mail_->clearCanDoSMSTest();
}

void MessagingPanes::setCanDoSMSTest() {
    if (mail_) mail_->setCanDoSMSTest();
}

void MessagingPanes::kickBrowser() {
    if (alerts_) alerts_->kickBrowser();
}

}  // namespace qnd::prefs

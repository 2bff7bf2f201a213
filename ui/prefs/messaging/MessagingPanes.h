#pragma once
// The sampling, alerts and mail tabs made together over one host, and the reports
// the program sends them (the SMS test button, the rule list) routed to the tab
// that shows them.
//
// Thread-safety: main thread only.

#include <QList>
#include <QPointer>

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/PrefsRoutes.h"
#include "ui/prefs/messaging/AlertsPane.h"
#include "ui/prefs/messaging/MailPane.h"
#include "ui/prefs/messaging/SamplingPane.h"

namespace qnd::prefs {

class MessagingPaneHost;

class MessagingPanes final : public MessagingStatus {
public:
    /// The tabs are made as children of `parent` (the window takes them into its tabs).
    MessagingPanes(PaneContext ctx, MessagingPaneHost& host,
                   SmtpPasswordStore passwords = SmtpPasswordStore::secretService(),
                   QWidget* parent = nullptr);

    /// The tabs in the order they are shown.
    QList<PrefsPane*> panes() const;
    /// Every bound control of the three tabs.
    static BindingTable bindings();

    SamplingPane* sampling() const { return sampling_; }
    AlertsPane* alerts() const { return alerts_; }
    MailPane* mail() const { return mail_; }

    void clearCanDoSMSTest() override;
    void setCanDoSMSTest() override;
    void kickBrowser() override;

private:
    QPointer<SamplingPane> sampling_;
    QPointer<AlertsPane> alerts_;
    QPointer<MailPane> mail_;
};

}  // namespace qnd::prefs

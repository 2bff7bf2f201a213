#pragma once
// The one mail service of QND2. Every mail of the program goes through it: the
// fixed alerts' and the custom alerts' mails, the daily mail and the daily data
// mail, the preferences' test mail, and the administrator mails other parts compose
// themselves (sendEmail). It composes its own mails from the settings and the
// readings, appends a time stamp line to every body, and sends one message at a
// time over SMTP (SmtpTransport).
//
// Every failure — a refused header, a missing password, a relay that refuses, a
// TLS failure, a time-out, an exception — is a failed send with a reason: written
// to the console as "Mail Failed with error: ...", handed to the caller of
// sendEmail1, and shown in the controller's mail-failure flag until the next
// successful send. The service itself never retries.
//
// Thread-safety: the senders (sendEmail, sendEmail1, the alerts' mails, the custom
// mails, send_24_hour_test, send_data) may be called from any thread: the alert
// cycle's, the main thread, the mail thread and other workers. They block their
// caller for the exchange; one lock makes the reading of the relay settings and the
// SMTP exchange one critical section, so at most one message is in transit and the
// others wait. The time stamp is taken before the lock.
// set_controller, check_email_test, test_email, shutdown and the destructor belong
// to the main thread: the daily mails and the test mail are sent on the service's
// own mail thread, so the main thread never waits for a mail server.
// createDataForLocation, getDataString and is_email_address_valid may be called
// from any thread.

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "alerts/AlertMail.h"
#include "alerts/AlertServices.h"
#include "platform/Status.h"

namespace qnd {
class WorkerThread;
}

namespace qnd::mail {

class MailTransport;
class SmtpPasswordSource;

/// What the preferences show after a test mail (on the main thread).
struct MailTestResult {
    QString address;
    /// True when the mail was sent, and for an empty address (nothing was sent).
    bool sent = false;
    /// False for an empty address: nothing was tried, nothing to show.
    bool showSheet = false;
    /// "Mail Test OK" or "Mail Test Failed".
    QString title;
    /// The sheet's message; for a failure the "test2" text, a blank line and the reason.
    QString message;
    /// "All OK", or why the mail was not sent.
    QString reason;
};

class MailManager final : public AlertMail {
public:
    /// The program's service: created on first use, kept for the process.
    static MailManager& sharedInstance();

    /// A service over its own transport and password source (tests); null ones give
    /// the program's (SMTP over libcurl, the Secret Service).
    explicit MailManager(std::unique_ptr<MailTransport> transport = nullptr,
                         std::unique_ptr<SmtpPasswordSource> passwords = nullptr);
    /// Main thread. Waits for the mail thread's work to finish.
    ~MailManager() override;
    MailManager(const MailManager&) = delete;
    MailManager& operator=(const MailManager&) = delete;

    /// Main thread, once at start-up: keeps the host (not owned), notes the current
    /// hour for the daily check, starts the mail thread, and there moves an old
    /// settings file's clear-text SMTP password into the Secret Service. Null, as the
    /// controller goes, forgets the host: nothing is logged to it from then on.
    void set_controller(AlertHost* host);
    /// Main thread, at quit: ends the mail thread, waiting at most `limit` for a mail
    /// in transit. Daily and test mails asked for afterwards are not sent.
    void shutdown(std::chrono::milliseconds limit);

    // ---- The sender ----

    /// An empty address answers false at once, nothing sent; otherwise sendEmail1's
    /// result (its reason dropped). The administrator mails go through this.
    bool sendEmail(const QString& subject, const QString& content, const QString& address) override;
    /// Sends one mail: the body gets the time stamp line "\n\nQND TimeStamp:
    /// %H:%M:%S %d-%b-%y". `reason` (may be null) receives "All OK" or why it failed.
    /// Sends even to an empty address (the relay refuses it). Afterwards the host's
    /// mail-failure flag is set to whether it failed.
    bool sendEmail1(const QString& subject, const QString& content, const QString& address,
                    QString* reason);
    /// 1 or 2: true when Email1 or Email2 is not empty; any other number false.
    bool is_email_address_valid(int which) override;

    // ---- The fixed alerts' mails (address, location 0-2): true when sent ----

    bool ice_email_warning(const QString& address, int location) override;
    bool ice_email_alert(const QString& address, int location) override;
    bool rain_email_alert(const QString& address, int location) override;
    bool clear_sky_email_alert(const QString& address, int location) override;

    // ---- The custom alerts' mails ----

    /// The trigger (or, with `test`, the test) mail to Email1 and to Email2, each when
    /// not empty.
    void mailCustomAlerts(int location, const QString& text, const QString& alertName,
                          bool test) override;
    /// The clear mail to Email1 and Email2; `test` is not passed on.
    void mailCustomAlertsClear(int location, const QString& text, const QString& alertName,
                               bool test) override;
    bool mailCustomAlert(const QString& address, int location, const QString& text,
                         const QString& alertName, bool test);
    bool mailCustomAlertClear(const QString& address, int location, const QString& text,
                              const QString& alertName);

    // ---- The daily mails ----

    /// Main thread, at the end of every sampling cycle. When the hour of day went from
    /// 23 to 0 since the last check, hands the daily mail and the daily data mail to the
    /// mail thread and returns true; otherwise only notes the hour.
    bool check_email_test();
    /// The daily mail to one address.
    void send_24_hour_test(const QString& address);
    /// The daily data mail (`data` plus the user's text) to one address.
    void send_data(const QString& address, const QString& data);
    /// The daily data mail's part for one location: its heading and the tables the
    /// settings choose.
    QString createDataForLocation(int location);
    /// One quantity's table of the last day: 1440 values oldest first, 8 a line.
    QString getDataString(DataTypeCode code, int location);

    // ---- The preferences' test mail ----

    /// Main thread. Sends the test mail on the mail thread and calls `done` on the
    /// main thread with the outcome, unless `context` (when given) was destroyed by
    /// then. An empty address sends nothing and reports success without a sheet.
    /// `done` is always called later, never from inside this call.
    void test_email(const QString& address, QObject* context,
                    std::function<void(const MailTestResult&)> done);

    /// The hour of day the daily check saw last.
    int last_run_hour() const { return lastRunHour_.load(); }

private:
    Status deliver(const QString& subject, const QString& body, const QString& address,
                   double date_s);
    bool iceMail(const QString& address, int location, bool alert);
    void runDailyMails(const QString& nowText, const QString& earlierText, const QString& email1,
                       const QString& email2);
    void log(const QString& line) const;
    void console(const QString& line) const;
    void ensureWorker();

    std::atomic<AlertHost*> host_{nullptr};
    std::atomic<int> lastRunHour_;

    QMutex sendMutex_;                          // held for the relay settings and the SMTP exchange
    std::unique_ptr<MailTransport> transport_;  // used under sendMutex_
    std::unique_ptr<SmtpPasswordSource> passwords_;  // used under sendMutex_

    // Main thread only.
    std::unique_ptr<QObject> mainContext_;  // lives on the main thread; results go through it
    std::unique_ptr<WorkerThread> worker_;
    bool stopped_ = false;
};

}  // namespace qnd::mail

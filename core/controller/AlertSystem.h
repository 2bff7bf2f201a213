#pragma once
// The alerts the controller owns for the run: the rule store and its lock, each
// location's custom-rule checker and fixed ice, rain and clear-sky alerts, the
// rain-bucket alert, the SMS modem, and the sender of the rule tester's test
// mail. It makes the alert cycle that drives them when the worker chain asks.
//
// It is made once the data folder is settled (the rule store creates the rules
// file on a first start), and lives until the controller goes, after the worker
// chain has stopped the alert cycle.
//
// Thread-safety: made and destroyed on the main thread. The alerts are used by the
// alert cycle on its thread; the rule store by the main thread under the alert
// lock; the test sender hands its work to a thread of its own.

#include <array>
#include <memory>

#include "alerts/AlertLock.h"
#include "alerts/rules/RuleList.h"
#include "alerts/windows/RuleTestSender.h"

class AlertHost;
class AlertMail;
class AlertsThread;
class ModemHost;
class SmsSender;
class TovrinRulesController;
class clearSkyAlert;
class customAlert;
class iceAlert;
class modem;
class rainAlert;
class rainBucketAlert;

namespace qnd {
class Clock;
class WorkerThread;
}  // namespace qnd

class AlertSystem final : public RuleTestSender, private RuleList {
public:
    struct Collaborators {
        AlertHost& host;
        AlertMail& mail;
        /// The clock of the cycle's timers and the alerts' time.
        qnd::Clock& clock;
        /// Seconds from the alert thread's start to its first tick.
        double firstTickDelay_s;
        /// What the SMS modem uses of the program.
        ModemHost& modemHost;
    };

    explicit AlertSystem(Collaborators with);
    ~AlertSystem() override;
    AlertSystem(const AlertSystem&) = delete;
    AlertSystem& operator=(const AlertSystem&) = delete;

    /// The alert cycle over these alerts, for the worker chain to start.
    std::unique_ptr<AlertsThread> makeCycle();

    TovrinRulesController& getRulesController() { return *rules_; }
    customAlert& getCustomAlert(int location) { return *custom_.at(size_t(location)); }
    SmsSender& sms();
    modem& smsModem() { return *sms_; }
    AlertLock& alertLock() { return lock_; }
    /// Tells the three custom-alert checkers the rule list's length, under the lock.
    void passNumberOfRules();

    /// The rule tester's send: the test mail and SMS of location 0's checker, sent on
    /// the test thread so the main thread never waits for the mail server.
    void sendTest(const RuleDictionary& rule, const CurrentAlertData& data) override;

private:
    // The checkers see the store through this: they are made before it, since the
    // store tells them the rule count as it loads.
    AlertLock& lock() override { return lock_; }
    QList<RuleDictionary>& getRulesArray() override;

    Collaborators with_;
    AlertLock lock_;
    std::unique_ptr<modem> sms_;
    std::array<std::unique_ptr<customAlert>, 3> custom_;
    std::unique_ptr<TovrinRulesController> rules_;
    std::array<std::unique_ptr<iceAlert>, 3> ice_;
    std::array<std::unique_ptr<rainAlert>, 3> rain_;
    std::array<std::unique_ptr<clearSkyAlert>, 3> clearSky_;
    std::unique_ptr<rainBucketAlert> rainBucket_;
    std::unique_ptr<qnd::WorkerThread> testThread_;
};

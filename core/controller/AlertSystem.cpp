/*
 * Builds the alert objects for three locations and wires them to one rule store, one modem and one
 * lock. Rule counts flow from the store to the checkers, through a callback or
 * passNumberOfRules(). The cycle made here borrows the alerts, while test messages go through a
 * separate worker thread.
 */
#include "core/controller/AlertSystem.h"

#include "alerts/AlertServices.h"
#include "alerts/custom/customAlert.h"
#include "alerts/cycle/AlertCycle.h"
#include "alerts/fixed/clearSkyAlert.h"
#include "alerts/fixed/iceAlert.h"
#include "alerts/fixed/rainAlert.h"
#include "alerts/fixed/rainBucketAlert.h"
#include "alerts/rules/TovrinRulesController.h"
#include "alerts/sms/modem.h"
#include "platform/WorkerThread.h"
#include "store/WeatherAlgorithms.h"

// The modem comes first because the alerts take a reference to it, and the checkers come before
// the rule store because its callback walks custom_.
AlertSystem::AlertSystem(Collaborators with) : with_(with) {
    AlertHost& host = with_.host;
    sms_ = std::make_unique<modem>(with_.modemHost);
    for (int location = 0; location < 3; ++location) {
        // The checker gets this object as its RuleList while rules_ is still null, so the list
        // must not be asked for until the store below has been made.
        custom_[size_t(location)] =
            std::make_unique<customAlert>(location, static_cast<RuleList&>(*this), host, with_.mail,
                                          *sms_, &WeatherAlgorithms::calcHeatIndex);
    }
    rules_ = std::make_unique<TovrinRulesController>(host, lock_, [this](int count) {
        for (auto& checker : custom_) checker->setNumberOfRules(count);
    });
    for (int location = 0; location < 3; ++location) {
        const size_t i = size_t(location);
        ice_[i] = std::make_unique<iceAlert>(location, host, with_.mail, *sms_, &with_.clock);
        rain_[i] = std::make_unique<rainAlert>(location, host, with_.mail, *sms_, &with_.clock);
        clearSky_[i] =
            std::make_unique<clearSkyAlert>(location, host, with_.mail, *sms_, &with_.clock);
    }
    rainBucket_ = std::make_unique<rainBucketAlert>(host, with_.mail, *sms_, &with_.clock);
    testThread_ = std::make_unique<qnd::WorkerThread>(QStringLiteral("Alert tests"));
    testThread_->start();
}

// Members are destroyed in reverse order of declaration, so the test thread goes before the
// checkers its jobs point to, and the checkers before the modem.
AlertSystem::~AlertSystem() = default;

SmsSender& AlertSystem::sms() {
    return *sms_;
}

QList<RuleDictionary>& AlertSystem::getRulesArray() {
    return rules_->getRulesArray();
}

void AlertSystem::passNumberOfRules() {
    // Held over both the count and the hand-out, so the list cannot change length in between for
    // code that takes the same lock.
    QMutexLocker locker(&lock_.mutex());
    const int count = static_cast<int>(rules_->getRulesArray().size());
    for (auto& checker : custom_) checker->setNumberOfRules(count);
}

// The cycle receives raw pointers and references into this object, so it must be gone before this
// object is.
std::unique_ptr<AlertsThread> AlertSystem::makeCycle() {
    std::array<AlertCycleLocation, 3> locations;
    for (size_t i = 0; i < 3; ++i) {
        customAlert* checker = custom_[i].get();
        locations[i] = {ice_[i].get(), clearSky_[i].get(), rain_[i].get(),
                        [checker](const QString& conditions) { checker->checkRules(conditions); }};
    }
    return std::make_unique<AlertCycle>(with_.host, with_.clock, locations, *rainBucket_,
                                        with_.firstTickDelay_s);
}

void AlertSystem::sendTest(const RuleDictionary& rule, const CurrentAlertData& data) {
    customAlert* checker = custom_[0].get();
    // The rule and data are copied into the job because the caller's references may have ended by
    // the time the thread runs it.
    const bool posted = testThread_->post([checker, rule, data] {
        checker->emailAlert(rule, data, /*test*/ true, /*clearFlag*/ false);
        checker->smsAlert(rule, data, /*test*/ true);
    });
    // A refused job will not run, so the log entry is the only trace of the test.
    if (!posted)
        with_.host.do_log_entry(QStringLiteral("***Custom Alert '%1' (Test) *** could not be sent: "
                                               "the program is shutting down.")
                                    .arg(rule.ruleName));
}

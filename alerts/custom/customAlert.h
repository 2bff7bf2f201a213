#pragma once
// The run-time checker of the user's rules at one location (index 0-2). The
// controller makes one per location at start-up and keeps it for the run; the alert
// cycle calls checkRules() once a tick for each location in use.
//
// A tick takes one snapshot of the location's weather, evaluates every rule that
// watches the location, and runs a rule's trigger actions once when it becomes true
// and its clearing actions once when it has been false at every tick for more than
// its clear minutes (6 ticks a minute). The actions are a log line, opening a file,
// a mail filled from the rule's template (AlertMailTags.h) and an SMS.
//
// The triggered state of a rule at a location lives in the rule itself
// (alertIsTriggered); the clear counters, one per rule in list order, live here.
//
// Thread-safety:
//   - checkRules() runs on the alert cycle's thread and is called WITHOUT the alert
//     lock held: it takes RuleList::lock() only to read the rules, evaluate them
//     and move the triggered flags and counters, and runs the actions (log line,
//     file, mail, SMS) on copies after releasing it, so no mail is ever sent while
//     the main thread could be waiting for that lock.
//   - setNumberOfRules() is called by the rule store WITH that lock held; it does
//     not take it.
//   - collectData() and currentData() belong to the alert cycle's thread.
//   - emailAlert(), smsAlert(), smsClearAlert(), runAlert() and runClearAlert() use
//     none of the checker's changing state and take no lock: the rule tester sends
//     its test mail from the main thread through the checker of location 0.

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "alerts/rules/RuleDictionary.h"
#include "platform/Status.h"

class AlertHost;
class AlertLocationData;
class AlertMail;
class RuleList;
class SmsSender;

class customAlert {
public:
    /// The heat index in °F from a temperature in °F and a relative humidity in %
    /// (the program's WeatherAlgorithms::calcHeatIndex).
    using HeatIndexFormula = std::function<float(float temperature_F, float rh)>;

    /// The counter value of a rule that has not been seen false since the list was
    /// loaded or its count changed: a triggered rule with a clear time of 120
    /// minutes or less clears at its first false tick.
    static constexpr int kFreshCounter = 720;

    customAlert(int location, RuleList& rules, AlertHost& host, AlertMail& mail, SmsSender& sms,
                HeatIndexFormula heatIndex);
    customAlert(const customAlert&) = delete;
    customAlert& operator=(const customAlert&) = delete;

    int location() const { return my_location; }

    /// Replaces the clear counters by `count` fresh ones. The caller holds the
    /// rule list's lock.
    void setNumberOfRules(int count);

    /// One tick, with the location's current-conditions text. Takes the rule
    /// list's lock itself (see above).
    void checkRules(const QString& conditions);

    /// Fills the snapshot of this tick from the location's data (the station's
    /// reading at location 0, the stored data at 1 and 2) and the changes over the
    /// last hour; at location 0 the rain-rate, solar and UV changes are those since
    /// the previous snapshot. Fails while the location has no stored data yet.
    qnd::Status collectData();
    /// The snapshot collectData() filled, with the conditions text of the tick.
    const CurrentAlertData& currentData() const { return current_data_struct; }

    /// The trigger actions in their order: log line, file, mail, SMS (each as the
    /// rule's check boxes say).
    void runAlert(const RuleDictionary& rule, const CurrentAlertData& data);
    /// The clearing actions, in the same order.
    void runClearAlert(const RuleDictionary& rule, const CurrentAlertData& data);
    /// Fills the rule's trigger (or clearing) template and hands it to the mail
    /// service, which logs the outcome.
    void emailAlert(const RuleDictionary& rule, const CurrentAlertData& data, bool test,
                    bool clearFlag);
    /// The SMS of a trigger, or of a clearing; `test` changes nothing.
    void smsAlert(const RuleDictionary& rule, const CurrentAlertData& data, bool test);
    void smsClearAlert(const RuleDictionary& rule, const CurrentAlertData& data, bool test);

private:
    void sendSms(const RuleDictionary& rule, bool clearing);
    /// The current values of location 1 or 2 from its newest stored reading.
    void collectStored(AlertLocationData& data);
    /// The current values of the station's location from its live reading.
    void collectStation(AlertLocationData& data);
    /// The changes; none known for a quantity without a current value.
    void collectChanges(AlertLocationData& data);

    const int my_location;
    RuleList& rules_;
    AlertHost& controller;
    AlertMail& mail_;
    SmsSender& sms_;
    const HeatIndexFormula heatIndex_;

    QList<int> not_in_alert_count_array;  // guarded by rules_.lock()

    // The alert cycle's thread only.
    CurrentAlertData current_data_struct;
    std::optional<float> delta_calc_old_solar;
    std::optional<float> delta_calc_old_uv;
    std::optional<float> delta_calc_old_rain_rate;
    bool have_old_data_for_deltas = false;
};

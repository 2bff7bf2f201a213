/*
 * Checks the rules that watch one location and acts when one of them starts or stops being true.
 * checkRules() drives the tick: collectData() fills current_data_struct, testRule() judges the
 * rules against a copy of it, and state changes are queued as PendingAction entries. Triggered
 * flags and clear counters move under the rule list's lock, while the tick's log, file, mail and
 * SMS work runs from the queue once the lock is released. The collecting methods keep location 0's
 * previous rain rate, solar and UV values between ticks, so they must stay on one thread.
 */
#include "alerts/custom/customAlert.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QStringList>
#include <climits>
#include <utility>
#include <vector>

#include "alerts/AlertMail.h"
#include "alerts/AlertServices.h"
#include "alerts/SmsSender.h"
#include "alerts/custom/AlertMailTags.h"
#include "alerts/fixed/AlertText.h"
#include "alerts/rules/RuleEvaluation.h"
#include "alerts/rules/RuleList.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("customAlert", text);
}

// An action a tick decided on under the lock, run after it is released.
struct PendingAction {
    bool clearing = false;
    RuleDictionary rule;  // a copy: the list may change once the lock is released
};

}  // namespace

customAlert::customAlert(int location, RuleList& rules, AlertHost& host, AlertMail& mail,
                         SmsSender& sms, HeatIndexFormula heatIndex)
    : my_location(location),
      rules_(rules),
      controller(host),
      mail_(mail),
      sms_(sms),
      heatIndex_(std::move(heatIndex)) {
    // Q_ASSERT is compiled out of release builds, where collectStation() copes with an empty
    // formula by using the plain temperature.
    Q_ASSERT(heatIndex_);
}

void customAlert::setNumberOfRules(int count) {
    // Every rule's count of false ticks is lost here, also for rules that did not change. Starting
    // from 720, a triggered rule with 200 clear minutes (limit 1200) clears at its 481st false
    // tick in a row instead of its 1201st. A negative count gives an empty list.
    not_in_alert_count_array = QList<int>(qMax(count, 0), kFreshCounter);
}

void customAlert::checkRules(const QString& conditions) {
    current_data_struct.currentConditionsStr = conditions;
    {
        QMutexLocker lock(&rules_.lock().mutex());
        // A tick without rules takes no snapshot, so the values kept for the next tick-to-tick
        // change stay those of the last snapshot taken.
        if (rules_.getRulesArray().isEmpty()) return;
    }
    // The snapshot is taken outside the lock: it reads the data managers, which
    // have locks of their own that the main thread may hold while it waits for this.
    if (const qnd::Status collected = collectData(); !collected.ok()) {
        // A failed collection ends the tick before any flag or counter moves: rules neither
        // trigger nor clear, and the tick does not count as a false one.
        controller.consoleTrace(collected.message());
        return;
    }
    const CurrentAlertData snapshot = current_data_struct;

    std::vector<PendingAction> actions;
    QStringList trace;
    {
        QMutexLocker lock(&rules_.lock().mutex());
        QList<RuleDictionary>& list = rules_.getRulesArray();
        if (not_in_alert_count_array.size() != list.size()) {
            // The store passes every change of the count; a list that differs was
            // changed without it. New rules count as fresh, so nothing clears early
            // that had not been triggered anyway, and nothing is read out of range.
            trace.append(QStringLiteral("customAlert %1: %2 rules but %3 clear counters; "
                                        "counters adjusted")
                             .arg(my_location)
                             .arg(list.size())
                             .arg(not_in_alert_count_array.size()));
            // resize() keeps the counters already there and gives only added places the fresh
            // value; a shorter list drops counters from the end.
            not_in_alert_count_array.resize(list.size(), kFreshCounter);
        }
        const RuleTrace toTrace = [&trace](const QString& line) { trace.append(line); };
        for (qsizetype i = 0; i < list.size(); ++i) {
            RuleDictionary& rule = list[i];
            if (!locationMaskCovers(rule.locationMenu, my_location)) continue;
            bool& triggered = rule.alertIsTriggered[static_cast<size_t>(my_location)];
            int& counter = not_in_alert_count_array[i];
            if (testRule(rule, my_location, snapshot, toTrace)) {
                // Only the change from not triggered to triggered queues an action, so a rule that
                // stays true for an hour acts once.
                if (!triggered) {
                    actions.push_back({false, rule});
                    triggered = true;
                    rule.hasTriggeredFlags = true;
                }
                // One true tick starts the count again, so false ticks must be consecutive to
                // clear the rule.
                counter = 0;
            } else {
                // The counter stops at INT_MAX, since a rule may stay false for the whole run and
                // signed overflow is undefined.
                if (counter < INT_MAX) ++counter;
                const long long limit = 6LL * rule.clearMinutes();
                // With 10 clear minutes the limit is 60, so the 61st false tick in a row clears
                // the rule; with 0 the first one does. A counter that passes the limit while the
                // rule is not triggered queues nothing.
                if (counter > limit && triggered) {
                    actions.push_back({true, rule});
                    triggered = false;
                    rule.hasTriggeredFlags = true;
                }
            }
        }
    }

    for (const QString& line : std::as_const(trace)) controller.consoleTrace(line);
    // Actions run in list order on this thread, and a mail is sent synchronously, so a slow mail
    // server delays the rest of the tick but does not keep the rule list locked.
    for (const PendingAction& action : actions) {
        if (action.clearing) {
            runClearAlert(action.rule, snapshot);
        } else {
            runAlert(action.rule, snapshot);
        }
    }
}

qnd::Status customAlert::collectData() {
    AlertLocationData* const d = controller.locationData(my_location);
    if (!d) {
        return qnd::Status::notFound(
            QStringLiteral("customAlert %1: the location's stored data is not ready; its "
                           "rules are not checked this tick")
                .arg(my_location));
    }
    if (my_location != 0 && !d->hasMeasuredData()) {
        // Its current values are defaults no observation gave: no rule may fire on them.
        return qnd::Status::notFound(
            QStringLiteral("customAlert %1: the location has no measured reading yet; its "
                           "rules are not checked this tick")
                .arg(my_location));
    }
    if (my_location != 0) {
        collectStored(*d);
    } else {
        collectStation(*d);
    }
    // Has to come last: it takes tick-to-tick differences from the current values and marks the
    // changes of missing ones as unknown.
    collectChanges(*d);
    return qnd::Status::success();
}

void customAlert::collectStored(AlertLocationData& d) {
    CurrentAlertData& s = current_data_struct;
    // What the newest reading carried, and nothing for what it did not.
    const auto held = [&d](DataTypeCode code, float value) -> std::optional<float> {
        // The getter has already run when this check is made, but its default or older value is
        // discarded, so the snapshot holds an absence and not a made-up number.
        if (!d.currentHoldsValue(code)) return std::nullopt;
        return value;
    };
    s.currentTemperature = held(DataType::Temperature, d.get_current_temperature_converted());
    s.currentHumidity = held(DataType::Humidity, d.get_current_rh());
    s.currentDewpoint = held(DataType::Dewpoint, d.get_current_dewpoint_converted());
    s.currentPressure = held(DataType::Pressure, d.get_current_pressure_converted());
    s.currentWindspeed = held(DataType::Gust, d.get_current_gust_converted());
    s.currentWinddirection = held(DataType::WindDirection, d.get_current_winddirection());
    s.currentInternalTemperature =
        held(DataType::IndoorTemperature, d.get_current_internal_temperature_converted());
    s.currentHeatIndex = held(DataType::HeatIndex, d.get_current_heat_index_converted());
    s.currentRainRate = held(DataType::RainRate, d.get_current_rain_rate_converted());
    s.currentDailyRain = d.measuredDailyRain();
    // The other locations' readings have no solar radiation or UV.
    s.currentSolar = std::nullopt;
    s.currentUV = std::nullopt;
}

void customAlert::collectStation(AlertLocationData& d) {
    CurrentAlertData& s = current_data_struct;
    // Only what the station's reading carries: a missing value is not what the
    // station host last held for it.
    const WeatherReading hw = controller.getImmediateHWWeather();
    // The flag is tested before the conversion, so a value the station did not deliver never
    // reaches convert().
    const auto conv = [&d](bool got, float value, DataTypeCode code) -> std::optional<float> {
        if (!got) return std::nullopt;
        return static_cast<float>(d.convert(value, code));
    };
    const auto plain = [](bool got, float value) -> std::optional<float> {
        if (!got) return std::nullopt;
        return value;
    };
    s.currentTemperature =
        conv(hw.got_ext_temperature, hw.ext_temperature_in_C, DataType::Temperature);
    s.currentDewpoint = conv(hw.got_dewpoint, hw.dewpoint_in_C, DataType::Dewpoint);
    s.currentPressure = conv(hw.got_rel_pressure, hw.rel_pressure_in_MB, DataType::Pressure);
    s.currentWindspeed = conv(hw.got_windspeed, hw.windspeed_in_KMH, DataType::WindSpeed);
    s.currentWinddirection = plain(hw.got_winddirection, hw.average_winddirection);
    s.currentInternalTemperature =
        conv(hw.got_int_temperature, hw.int_temperature_in_C, DataType::Temperature);
    s.currentRainRate =
        conv(hw.got_precipitation_per_hour, hw.precipitation_in_mm_per_hour, DataType::RainRate);
    s.currentDailyRain = d.measuredDailyRain();
    s.currentSolar = plain(hw.got_solar_radiation, hw.solar_radiation_WM2);
    s.currentUV = plain(hw.got_uv_index, hw.uv_index);
    s.currentHumidity = plain(hw.got_ext_hum, static_cast<float>(hw.ext_humidity));
    // Cleared first, because current_data_struct outlives the tick and would otherwise keep the
    // last heat index when temperature or humidity is missing.
    s.currentHeatIndex = std::nullopt;
    if (hw.got_ext_temperature && hw.got_ext_hum) {
        // The formula works in °F while the reading and convert() are metric. 30 °C goes in as 86
        // °F; a result of 95 °F comes back as 35 °C and is then put in the user's unit. Without a
        // formula the temperature itself passes through, 30 °C again.
        const float temperature_F = hw.ext_temperature_in_C * 9.0f / 5.0f + 32.0f;
        const float heatIndex_F =
            heatIndex_ ? heatIndex_(temperature_F, static_cast<float>(hw.ext_humidity))
                       : temperature_F;
        const auto heatIndex_C =
            static_cast<float>((static_cast<double>(heatIndex_F) - 32.0) * 0.5555555555555556);
        s.currentHeatIndex = static_cast<float>(d.convert(heatIndex_C, DataType::HeatIndex));
    }
}

void customAlert::collectChanges(AlertLocationData& d) {
    CurrentAlertData& s = current_data_struct;
    s.deltaTemperature = d.getHourDelta(DataType::Temperature);
    s.deltaDewpoint = d.getHourDelta(DataType::Dewpoint);
    s.deltaPressure = d.getHourDelta(DataType::Pressure);
    s.deltaWindspeed = d.getHourDelta(DataType::WindSpeed);
    s.deltaInternalTemperature = d.getHourDelta(DataType::IndoorTemperature);
    s.deltaHeatIndex = d.getHourDelta(DataType::HeatIndex);
    s.deltaHumidity = d.getHourDelta(DataType::Humidity);

    if (my_location != 0) {
        s.deltaRainRate = d.getHourDelta(DataType::RainRate);
        s.deltaSolar = d.getHourDelta(DataType::SolarRadiation);
        s.deltaUV = d.getHourDelta(DataType::UVIndex);
    } else {
        // The station's own values change from tick to tick, not over the hour; a
        // value missing now or at the tick before has no change.
        const auto tickChange = [this](const std::optional<float>& now,
                                       const std::optional<float>& before) {
            // The first snapshot has nothing to compare with and counts as no change, 0, not as
            // unknown.
            if (!have_old_data_for_deltas) return 0.0f;
            return now && before ? *now - *before : kNoChangeKnown;
        };
        // These differences must be taken before the old values are overwritten below, or they
        // would come out as 0. Rain rates of 2.5, 4.0, none and 4.2 from the first snapshot on
        // give 0, 1.5, unknown and unknown.
        s.deltaRainRate = tickChange(s.currentRainRate, delta_calc_old_rain_rate);
        s.deltaSolar = tickChange(s.currentSolar, delta_calc_old_solar);
        s.deltaUV = tickChange(s.currentUV, delta_calc_old_uv);
        have_old_data_for_deltas = true;
        delta_calc_old_rain_rate = s.currentRainRate;
        delta_calc_old_solar = s.currentSolar;
        delta_calc_old_uv = s.currentUV;
    }

    // No change is known of a quantity the reading does not carry now.
    const std::pair<const std::optional<float>*, float*> pairs[] = {
        {&s.currentTemperature, &s.deltaTemperature},
        {&s.currentDewpoint, &s.deltaDewpoint},
        {&s.currentPressure, &s.deltaPressure},
        {&s.currentWindspeed, &s.deltaWindspeed},
        {&s.currentInternalTemperature, &s.deltaInternalTemperature},
        {&s.currentHeatIndex, &s.deltaHeatIndex},
        {&s.currentHumidity, &s.deltaHumidity},
        {&s.currentRainRate, &s.deltaRainRate},
        {&s.currentSolar, &s.deltaSolar},
        {&s.currentUV, &s.deltaUV},
    };
    // This overrides whatever was worked out above, also the 0 of a first snapshot, so
    // fillAlertMailTags() prints no figure for the change of a missing quantity.
    for (const auto& [current, change] : pairs) {
        if (!current->has_value()) *change = kNoChangeKnown;
    }
}

void customAlert::runAlert(const RuleDictionary& rule, const CurrentAlertData& data) {
    controller.do_log_entry(tr("***Custom Alert '%1' Triggered***").arg(rule.ruleName));
    if (rule.launchCheckBox) controller.openUserItem(rule.launchPath);
    if (rule.emailCheckBox) emailAlert(rule, data, false, false);
    if (rule.SMSCheckBox) smsAlert(rule, data, false);
}

void customAlert::runClearAlert(const RuleDictionary& rule, const CurrentAlertData& data) {
    controller.do_log_entry(tr("***Custom Alert '%1' Cleared***").arg(rule.ruleName));
    if (rule.launchClearCheckBox) controller.openUserItem(rule.launchClearPath);
    if (rule.emailClearCheckBox) emailAlert(rule, data, false, true);
    if (rule.SMSClearCheckBox) smsClearAlert(rule, data, false);
}

void customAlert::emailAlert(const RuleDictionary& rule, const CurrentAlertData& data, bool test,
                             bool clearFlag) {
    // Values come from the snapshot passed in, but the time, location name and unit labels are
    // read at this moment, so a mail delayed by earlier actions shows its own sending time.
    const QString text =
        fillAlertMailTags(clearFlag ? rule.emailClearTextView : rule.emailTextView, rule.ruleName,
                          controller.getLocationString(my_location), data,
                          qnd::Clock::shared().now(), AlertMailUnits::fromHost(controller));
    controller.consoleTrace(text);
    if (clearFlag) {
        mail_.mailCustomAlertsClear(my_location, text, rule.ruleName, test);
    } else {
        mail_.mailCustomAlerts(my_location, text, rule.ruleName, test);
    }
}

// The snapshot goes unused: sendSms() asks the host for the conditions text as it sends, so an SMS
// can differ from the mail of the same trigger.
void customAlert::smsAlert(const RuleDictionary& rule, const CurrentAlertData&, bool) {
    sendSms(rule, false);
}

void customAlert::smsClearAlert(const RuleDictionary& rule, const CurrentAlertData&, bool) {
    sendSms(rule, true);
}

void customAlert::sendSms(const RuleDictionary& rule, bool clearing) {
    // One pass of arg() over the format: a name holding "%1" stays as it is.
    const QString text =
        (clearing ? tr("***Custom Alert Clear***  %1 alert for %2 cleared. Current conditions: "
                       "%3. Posted at %4.")
                  : tr("Alert from QND.  ***Custom Alert***  %1 alert for %2 triggered! Current "
                       "conditions: %3. Posted at %4."))
            .arg(rule.ruleName, controller.getLocationString(my_location),
                 controller.get_current_str(my_location),
                 alerttext::localTime(qnd::Clock::shared().now(), "%H:%M:%S"));
    // Read for the log line only; sendSMS() is given the text alone.
    const QString number = qnd::Defaults::standard().get(qnd::setting::SMSTelNumber);
    controller.do_log_entry(
        (clearing ? tr("Sending %1 Alert Clear SMS to %2.") : tr("Sending %1 Alert SMS to %2."))
            .arg(rule.ruleName, number));
    sms_.sendSMS(text);
}

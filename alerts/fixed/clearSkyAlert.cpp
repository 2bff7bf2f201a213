/*
 * Turns a stream of condition texts into occasional deliveries. Each tick combines the word match
 * with the hour window, and one counter of quiet ticks decides whether a hit is delivered or
 * merely restarts the quiet period. Ticks on which the settings leave this location out return
 * early and leave the counter as it was.
 */
#include "alerts/fixed/clearSkyAlert.h"

#include <QRegularExpression>

#include "alerts/AlertMail.h"
#include "alerts/AlertServices.h"
#include "alerts/fixed/AlertText.h"
#include "alerts/rules/RuleDictionary.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
/// Quiet ticks (about two hours) before a trigger is delivered again.
constexpr int kQuietTicks = 720;

// Whole words only: "Unclear" or "Fairly cloudy" say nothing of a clear sky.
const QRegularExpression& clearWords() {
    // Compiled once, on first use. With Unicode properties the word boundaries also respect
    // accented letters. "Mostly clear" matches, since the word may stand anywhere in the text.
    static const QRegularExpression re(
        QStringLiteral("\\b(?:clear|sunny|fair)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& clearOrPartlyCloudyWords() {
    // The \s+ accepts any run of white space between the two words.
    static const QRegularExpression re(
        QStringLiteral("\\b(?:clear|sunny|fair|partly\\s+cloudy)\\b"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool inTimeWindow(int menu, int hour) {
    switch (menu) {
        case 0:
            return hour >= 6 && hour <= 18;
        case 1:
            // This window wraps past midnight, hence "or": 23 and 3 are both inside, 12 is not.
            return hour <= 5 || hour >= 19;
        case 2:
            return true;
        default:
            return false;
    }
}
}  // namespace

clearSkyAlert::clearSkyAlert(int location, AlertHost& host, AlertMail& mail, SmsSender& sms,
                             qnd::Clock* clock)
    : my_location(location),
      host_(host),
      delivery_(location, host, mail, sms, clock,
                {qnd::setting::skyAlertSMS, qnd::setting::skyAlertEmail,
                 qnd::setting::skyAlertLaunch, qnd::setting::skyAlertLaunchPath}) {}

void clearSkyAlert::check_clear_sky(const QString& conditions) {
    const qnd::Defaults& settings = qnd::Defaults::standard();
    if (!locationMaskCovers(settings.get(qnd::setting::skyAlertLocationMenu), my_location)) return;
    const bool inWindow = inTimeWindow(settings.get(qnd::setting::skyAlertTriggerTimeMenu),
                                       alerttext::localHour(delivery_.clock().now()));
    const bool triggered = check_trigger(conditions);
    // A clear sky outside the window counts as quiet. With menu 0 and a sky that stays clear, the
    // night's ticks from 19:00 to 06:00 far exceed 720, so the alert is delivered again in the
    // morning.
    if (inWindow && triggered) {
        if (not_in_alert_count >= kQuietTicks) deliver();
        // Reset on every hit, delivered or not: a hit after 719 quiet ticks sends nothing and the
        // count starts over from 0.
        not_in_alert_count = 0;
    } else if (not_in_alert_count < kQuietTicks) {
        // Past the quiet count the exact number no longer matters.
        ++not_in_alert_count;
    }
}

bool clearSkyAlert::check_trigger(const QString& conditions) {
    switch (qnd::Defaults::standard().get(qnd::setting::skyAlertTriggerMenu)) {
        case 0:
            return clearWords().match(conditions).hasMatch();
        case 1:
            return clearOrPartlyCloudyWords().match(conditions).hasMatch();
        default:
            // An unknown menu value never triggers, and is traced on every tick that gets here,
            // inside the time window or not.
            host_.consoleTrace(QStringLiteral(
                "clear_sky:check_trigger - hit default in switch - internal error, please "
                "report this to Quillmoor"));
            return false;
    }
}

void clearSkyAlert::deliver() {
    delivery_.sendSMS("Sending Clear Sky Alert SMS to %@.",
                      "Alert from QND. ***Clear Sky Alert*** Clear sky alert for %@ "
                      "triggered! Currently: %@. Posted at %@.");
    delivery_.mailEachAddress(&AlertMail::clear_sky_email_alert);
    delivery_.launchFile();
}

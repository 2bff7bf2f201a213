/*
 * Turns stored weather readings into single spoken sentences. speak_weather() is the gate after a
 * sample: it reads the settings, drops unwanted locations and unmoved readings, then picks one of
 * four sentence builders. The three weather builders read the host afresh, put each optional
 * quantity into words and fill a format by position; the result leaves through Speak(). A change
 * of preferences takes a separate path, which compares the new switches with the stored ones and
 * speaks a fixed announcement.
 */
#include "alerts/speech/SpeechManager.h"

#include <QStringList>
#include <cmath>

#include "alerts/mail/MailTexts.h"
#include "alerts/speech/SpeechHost.h"
#include "alerts/speech/SpeechTexts.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/speech/Speaker.h"

namespace {

constexpr int kLocations = 3;
// The sample index of the minute before the newest.
constexpr int kPreviousMinute = 1;

qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

using Quantity = std::optional<double> SpeechReadings::*;
// anyMoved() walks this list, so a quantity left out of it could change without counting as
// movement.
constexpr Quantity kQuantities[] = {&SpeechReadings::temperature, &SpeechReadings::dewpoint,
                                    &SpeechReadings::windspeed, &SpeechReadings::pressure};

/// Whether any of the four moved: a quantity read at one time and not at the other
/// counts as moved, one read at neither as still.
bool anyMoved(const SpeechReadings& now, const SpeechReadings& then) {
    for (const Quantity q : kQuantities) {
        const std::optional<double>& a = now.*q;
        const std::optional<double>& b = then.*q;
        if (a.has_value() != b.has_value()) return true;
        // Both hold a value or neither does by now, so testing a covers b. The comparison is
        // exact: 20.001 after 20.0 counts as moved although both are spoken as "20".
        if (a && *a != *b) return true;
    }
    return false;
}

/// The change of a quantity between two readings; none unless both read it.
std::optional<double> changeOf(const std::optional<double>& now,
                               const std::optional<double>& then) {
    if (!now || !then) return std::nullopt;
    return *now - *then;
}

}  // namespace

SpeechManager::SpeechManager(SpeechHost& host, qnd::speech::Speaker& speaker)
    : host_(host), speaker_(speaker) {}

void SpeechManager::speak_weather(int location) {
    namespace key = qnd::setting;
    const bool speech = settings().get(key::Speech);
    const bool deltas = settings().get(key::SpeechDeltas);
    const bool time = settings().get(key::SpeechTime);
    const bool ifChanged = settings().get(key::SpeechIfChanged);
    const int chosen = settings().get(key::speechLocationMenu);

    if (location < 0 || location >= kLocations || location != chosen) return;
    if (!host_.isLocationInUse(location)) return;
    // The menu setting counts locations from 0 but the name keys from 1, so location 0 reads
    // Location(1).
    const QString city = settings().get(key::Location(location + 1));

    // This filter stands before the choice of sentence, so it silences the time alone as well. A
    // missing sample at either minute also means silence.
    if (ifChanged) {
        const std::optional<SpeechReadings> now = host_.currentReadings(location);
        const std::optional<SpeechReadings> then = host_.readingsAtIndex(location, kPreviousMinute);
        if (!now || !then || !anyMoved(*now, *then)) return;
    }

    // Both switches are tested together first; otherwise deltas alone would win and the current
    // values would go unsaid. The time switch matters here only when the other two are off,
    // because the weather sentences read it in sentenceTime().
    if (speech && deltas)
        speak_combined(location, city);
    else if (deltas)
        speak_deltas(location, city);
    else if (speech)
        speak_current(location, city);
    else if (time)
        speak_time();
}

void SpeechManager::speak_speech_prefs_changes(bool speech, bool speechDeltas, bool speechTime) {
    namespace key = qnd::setting;
    // A call made after the new values were stored would find them equal here and say nothing.
    if (speech == settings().get(key::Speech) &&
        speechDeltas == settings().get(key::SpeechDeltas) &&
        speechTime == settings().get(key::SpeechTime))
        return;
    Speak(announcement(speech, speechDeltas, speechTime));
}

void SpeechManager::speak_current(int location, const QString& city) {
    const std::optional<SpeechReadings> now = host_.currentReadings(location);
    if (!now) return;
    // Arguments fill "speak2" by position: three leading texts and four pairs make its 11 places.
    // Wind speed (code 5) comes before pressure (code 4).
    Speak(qnd::mail::fill(
        qnd::speech::formatText("speak2"),
        {sentenceTime(), city, host_.get_current_str(location), spokenValue(now->temperature),
         unitWords(now->temperature, 1), spokenValue(now->dewpoint), unitWords(now->dewpoint, 2),
         spokenValue(now->windspeed), unitWords(now->windspeed, 5), spokenValue(now->pressure),
         unitWords(now->pressure, 4)}));
}

void SpeechManager::speak_deltas(int location, const QString& city) {
    const std::optional<SpeechReadings> now = host_.currentReadings(location);
    const std::optional<SpeechReadings> then = host_.readingsHourAgo(location);
    // Without a sample from an hour ago the whole sentence is dropped; when only one quantity is
    // missing, just that trend becomes "not known".
    if (!now || !then) return;
    Speak(qnd::mail::fill(
        qnd::speech::formatText("speak3"),
        {sentenceTime(), city, trendOf(changeOf(now->temperature, then->temperature)),
         trendOf(changeOf(now->dewpoint, then->dewpoint)),
         trendOf(changeOf(now->windspeed, then->windspeed)),
         trendOf(changeOf(now->pressure, then->pressure))}));
}

void SpeechManager::speak_combined(int location, const QString& city) {
    const std::optional<SpeechReadings> now = host_.currentReadings(location);
    const std::optional<SpeechReadings> then = host_.readingsHourAgo(location);
    if (!now || !then) return;
    // A fall to calm is no falling wind.
    std::optional<double> windChange = changeOf(now->windspeed, then->windspeed);
    // windChange has a value only when both samples read the wind, so *now->windspeed exists here.
    // From 6 to 0 the change of -6 becomes 0.0, "steady"; from 6 to 2 it stays -4, "falling".
    if (windChange && *windChange < 0.0 && *now->windspeed <= 0.0) windChange = 0.0;
    Speak(qnd::mail::fill(
        qnd::speech::formatText("speak1"),
        {sentenceTime(), city, host_.get_current_str(location), spokenValue(now->temperature),
         unitWords(now->temperature, 1), trendOf(changeOf(now->temperature, then->temperature)),
         spokenValue(now->dewpoint), unitWords(now->dewpoint, 2),
         trendOf(changeOf(now->dewpoint, then->dewpoint)), spokenValue(now->windspeed),
         unitWords(now->windspeed, 5), trendOf(windChange), spokenValue(now->pressure),
         unitWords(now->pressure, 4), trendOf(changeOf(now->pressure, then->pressure))}));
}

QString SpeechManager::spokenValue(const std::optional<double>& value) {
    return value ? spokenNumber(*value) : qnd::mail::lookUp("not available");
}

QString SpeechManager::unitWords(const std::optional<double>& value, DataTypeCode code) {
    // Nothing to measure in: no unit words after "not available".
    return value ? host_.getUnitsStringSpeech(code) : QString();
}

QString SpeechManager::trendOf(const std::optional<double>& change) {
    return change ? trendWord(*change) : qnd::mail::lookUp("not known");
}

void SpeechManager::speak_time() {
    Speak(timeText(host_.getCurrentTimeAsDate()));
}

void SpeechManager::Speak(const QString& text) {
    speaker_.speak(text);
}

QString SpeechManager::timeText(const QDateTime& time) {
    const int hour = time.time().hour();
    // Hours 0 and 12 both give remainder 0 and are said as 12: 0:05 becomes "12 05 AM ", 12:05 "12
    // 05 PM " and 13:05 "01 05 PM ".
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2 %3 ")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(time.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

QString SpeechManager::trendWord(double change) {
    // There is no dead band: a rise of 0.001 is "rising". A NaN fails both tests and ends as
    // "steady".
    if (change < 0.0) return qnd::mail::lookUp("falling");
    if (change > 0.0) return qnd::mail::lookUp("rising");
    return qnd::mail::lookUp("steady");
}

QString SpeechManager::spokenNumber(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    // Two fixed decimals ensure a point is present, so removing zeros cannot eat into the whole
    // part: 100 goes "100.00", "100.", "100".
    QString text = QString::number(value, 'f', 2);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    // A small negative value rounds to a signed zero: -0.001 gives "-0.00", then "-0", which is
    // spoken as "0".
    if (text == QLatin1String("-0")) text = QStringLiteral("0");
    return text;
}

QString SpeechManager::announcement(bool speech, bool speechDeltas, bool speechTime) {
    // Indexed by Speech, SpeechDeltas and SpeechTime as the bits 4, 2 and 1.
    static const char* const kSentences[8] = {
        "Speech is off.",
        "Just the current time will be spoken.",
        "The current changes will be spoken.",
        "The current time and changes will be spoken.",
        "The current weather will be spoken.",
        "The current weather and time will be spoken.",
        "The current weather and changes will be spoken.",
        "The current weather and changes will be spoken along with the time.",
    };
    // Speech and time without deltas give 4 | 1 = 5, "The current weather and time will be
    // spoken."
    const int index = (speech ? 4 : 0) | (speechDeltas ? 2 : 0) | (speechTime ? 1 : 0);
    return qnd::mail::lookUp(kSentences[index]);
}

// The blank still fills the format's first place, so the city stays the second argument.
QString SpeechManager::sentenceTime() {
    return qnd::Defaults::standard().get(qnd::setting::SpeechTime)
               ? timeText(host_.getCurrentTimeAsDate())
               : QStringLiteral(" ");
}

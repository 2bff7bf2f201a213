#pragma once
// The spoken weather. After each stored sample of the location chosen for speech
// (speechLocationMenu) it says the current values, their changes over the last
// hour, or both, each optionally after the time; with those off it can say the
// time alone. When the preferences save a new combination of the Speech,
// SpeechDeltas and SpeechTime settings it says what will be spoken from then on.
// Sentences come from the "speak1".."speak3" formats (SpeechTexts.h) and go to a
// Speaker, which queues them and never makes the caller wait.
//
// With SpeechIfChanged on, a sample is spoken only when a reading moved since the
// previous minute: each quantity is compared on its own, so that a rise and an equal
// fall elsewhere still count as movement, and one read at only one of the two times
// counts as moved.
//
// A quantity the reading did not carry (a station without an anemometer) is spoken
// as "not available", and its trend as "not known": never its default.
//
// It keeps no state between calls: every sentence is made from the settings and
// the stored readings of that moment.
//
// Thread-safety: main thread only (the sampling cycle and the preferences). The
// speaker it is given may be shared with other callers (the log).

#include <QDateTime>
#include <QString>
#include <optional>

#include "store/DataTypeCode.h"

class SpeechHost;
struct SpeechReadings;

namespace qnd::speech {
class Speaker;
}

class SpeechManager {
public:
    /// Both outlive the service.
    SpeechManager(SpeechHost& host, qnd::speech::Speaker& speaker);

    /// After a sample of `location` (0-2) was stored.
    void speak_weather(int location);
    /// Before the preferences store the three settings: announces the new
    /// combination, unless it equals the stored one.
    void speak_speech_prefs_changes(bool speech, bool speechDeltas, bool speechTime);

    /// One sentence each, for a location (0-2) under the city name.
    void speak_current(int location, const QString& city);
    void speak_deltas(int location, const QString& city);
    void speak_combined(int location, const QString& city);
    void speak_time();
    /// Hands the text to the speaker; returns at once.
    void Speak(const QString& text);

    /// "%I %M %p " (hour 01-12, minute, AM or PM, a trailing blank).
    static QString timeText(const QDateTime& time);
    /// "rising", "falling" or "steady" for a change (looked up in the string table).
    static QString trendWord(double change);
    /// A value as spoken: at most two decimals, without trailing zeros, C locale.
    static QString spokenNumber(double value);
    /// The announcement of a combination of the three settings.
    static QString announcement(bool speech, bool speechDeltas, bool speechTime);

private:
    /// The time text when SpeechTime is on, else a single blank.
    QString sentenceTime();
    /// A value the reading carried as spokenNumber() says it; one it did not carry as
    /// "not available", with no unit words after it, and its trend as "not known".
    static QString spokenValue(const std::optional<double>& value);
    QString unitWords(const std::optional<double>& value, DataTypeCode code);
    static QString trendOf(const std::optional<double>& change);

    SpeechHost& host_;
    qnd::speech::Speaker& speaker_;
};

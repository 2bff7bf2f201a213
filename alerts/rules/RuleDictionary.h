#pragma once
// One custom-alert rule, the weather snapshot a rule is evaluated against, and the
// location mask of the alert menus.
//
// A rule is up to three conditions on a location's weather, joined left to right by
// AND or OR, with what to do when it triggers and when it clears. In the rules file
// it is a dictionary with the keys named by the fields below (RulesFile.h reads and
// writes it); readers accept a number, a boolean or a text holding a number for the
// integer and boolean keys.
//
// Thread-safety: plain values.

#include <QString>
#include <QVariant>
#include <array>
#include <cmath>
#include <optional>

/// The quantity of a condition (`varmenu`).
enum class RuleVariable : int {
    ConditionsText = 0,
    Temperature = 1,
    Dewpoint = 2,
    WindSpeed = 3,
    Pressure = 4,
    InsideTemperature = 5,
    HeatIndex = 6,
    RainRate = 7,
    DailyRain = 8,
    Solar = 9,
    UV = 10,
    Humidity = 11,
};

/// The test of a condition (`varConditionMenu`).
enum class RuleCondition : int {
    WordEquals = 0,
    NoWordEquals = 1,
    TextEquals = 2,
    TextDiffers = 3,
    Above = 4,
    Below = 5,
    RisenBy = 6,
    FallenBy = 7,
};

/// How a condition joins the result so far (`logical1Menu`, `logical2Menu`): 0 no
/// further condition, 1 AND, any other value OR.
inline constexpr int kRuleLogicNone = 0;
inline constexpr int kRuleLogicAnd = 1;

/// One condition (`condition1` to `condition3`). The menu codes are kept as read, so
/// a code outside the enums above survives a load and a save.
struct RuleConditionRecord {
    int varmenu = 0;
    int varConditionMenu = 0;
    /// The word or text to compare with, or the number as typed ("3.5 mm").
    QString varConditionVariable;
};

struct RuleDictionary {
    QString ruleName = QStringLiteral("New Custom Alert");
    std::array<RuleConditionRecord, 3> conditions{};  ///< condition1..condition3
    int logical1Menu = 0;
    int logical2Menu = 0;
    bool emailCheckBox = true;
    QString emailTextView;  ///< the trigger mail's template
    bool SMSCheckBox = false;
    bool launchCheckBox = false;
    QString launchPath = QStringLiteral("Launch Path");
    /// As the editor's field or the file holds it: an integer, or a text holding one;
    /// invalid when the rule has none (then 120 minutes).
    QVariant alertClearMinutes = 120;
    bool emailClearCheckBox = true;
    QString emailClearTextView;  ///< the clearing mail's template
    bool SMSClearCheckBox = false;
    bool launchClearCheckBox = false;
    QString launchClearPath = QStringLiteral("Launch Path");
    /// The locations watched, as a location-mask menu index 0-6.
    int locationMenu = 0;
    /// Triggered at location index 0, 1, 2 (alertIsTriggered1..3).
    std::array<bool, 3> alertIsTriggered{};
    /// Whether the file held the triggered flags (a rule first written has none).
    bool hasTriggeredFlags = false;

    /// The minutes the rule must be false before it clears: the integer value of
    /// alertClearMinutes, 120 when it has none.
    int clearMinutes() const;
};

/// The data manager's answer for a change over the last hour that it cannot know
/// (no usable reading an hour before): ten million, minus ten million for the wind
/// direction. It is a mark, never a measured change.
inline constexpr float kNoChangeKnown = 10000000.0f;

/// Whether a change of the snapshot is a measured one rather than the mark above.
inline bool isChangeKnown(float change) {
    return std::fabs(change) < kNoChangeKnown / 10.0f;
}

/// The snapshot a rule is evaluated against: values in the user's display units.
/// A current value is none when the location's reading does not carry the quantity
/// (a station without that sensor, a value not valid, a location that never reports
/// it): no condition on it holds. A change (delta...) may be the mark of no change
/// known (isChangeKnown()).
struct CurrentAlertData {
    std::optional<float> currentTemperature;
    std::optional<float> currentDewpoint;
    std::optional<float> currentHumidity;  ///< percent
    std::optional<float> currentPressure;
    std::optional<float> currentWindspeed;
    std::optional<float> currentWinddirection;  ///< degrees
    std::optional<float> currentInternalTemperature;
    std::optional<float> currentHeatIndex;
    std::optional<float> currentRainRate;
    std::optional<float> currentDailyRain;
    std::optional<float> currentSolar;  ///< W/m²
    std::optional<float> currentUV;

    float deltaTemperature = 0.0f;
    float deltaDewpoint = 0.0f;
    float deltaPressure = 0.0f;
    float deltaWindspeed = 0.0f;
    float deltaInternalTemperature = 0.0f;
    float deltaHeatIndex = 0.0f;
    float deltaRainRate = 0.0f;
    float deltaHumidity = 0.0f;
    float deltaSolar = 0.0f;
    float deltaUV = 0.0f;

    /// The location's current-conditions text; absent when the location has none.
    std::optional<QString> currentConditionsStr;
};

/// A location menu of the alerts (a rule's locationMenu, iceAlertLocationMenu, ...):
/// menu index m covers the location indexes whose bit is set in m + 1.
inline bool locationMaskCovers(int menuIndex, int location) {
    if (location < 0 || location > 2) return false;
    return (((menuIndex + 1) >> location) & 1) != 0;
}

/*
 * Converts rules to and from the dictionaries of a property list, and reads and writes the whole
 * list as one file. Reading goes from the file's root array through fromPropertyList for each
 * entry, where small converters accept several value types and fall back instead of failing.
 * Writing goes the other way through toPropertyList. Both directions share the key constants, and
 * a null text or an invalid variant stands for a key that is absent. No state is kept between
 * calls.
 */
#include "alerts/rules/RulesFile.h"

#include <algorithm>
#include <climits>

#include "platform/CFormat.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"

namespace rulesfile {

namespace {

// These spellings are the file format. A changed one makes the value in existing files read as
// missing, and the next save drops the old key.
const QString kRuleName = QStringLiteral("ruleName");
const QString kConditionKeys[3] = {QStringLiteral("condition1"), QStringLiteral("condition2"),
                                   QStringLiteral("condition3")};
const QString kVarMenu = QStringLiteral("varmenu");
const QString kVarConditionMenu = QStringLiteral("varConditionMenu");
const QString kVarConditionVariable = QStringLiteral("varConditionVariable");
const QString kLogical1 = QStringLiteral("logical1Menu");
const QString kLogical2 = QStringLiteral("logical2Menu");
const QString kEmail = QStringLiteral("emailCheckBox");
const QString kEmailText = QStringLiteral("emailTextView");
const QString kSms = QStringLiteral("SMSCheckBox");
const QString kLaunch = QStringLiteral("launchCheckBox");
const QString kLaunchPath = QStringLiteral("launchPath");
const QString kClearMinutes = QStringLiteral("alertClearMinutes");
const QString kEmailClear = QStringLiteral("emailClearCheckBox");
const QString kEmailClearText = QStringLiteral("emailClearTextView");
const QString kSmsClear = QStringLiteral("SMSClearCheckBox");
const QString kLaunchClear = QStringLiteral("launchClearCheckBox");
const QString kLaunchClearPath = QStringLiteral("launchClearPath");
const QString kLocation = QStringLiteral("locationMenu");
const QString kTriggered[3] = {QStringLiteral("alertIsTriggered1"),
                               QStringLiteral("alertIsTriggered2"),
                               QStringLiteral("alertIsTriggered3")};

// Booleans are left out on purpose: the converters below test for them first and turn them into 0
// or 1.
bool isInteger(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

// Casting a NaN or an out-of-range double to int is undefined behaviour. Only a NaN differs from
// itself, and std::clamp would let it through, so it is caught first; 1e12 becomes 2147483647, and
// 2.9 is cut to 2.
int clampToInt(double v) {
    if (v != v) return 0;
    return static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
}

/// The integer value of a number, a boolean or a text holding a number; `fallback`
/// for anything else (a missing key among them).
int integerOf(const QVariant& v, int fallback) {
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isInteger(v)) {
        // Clamped while still wide, because a plain cast would wrap: 4294967296 would turn into 0
        // instead of 2147483647.
        return static_cast<int>(std::clamp<long long>(v.toLongLong(), INT_MIN, INT_MAX));
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        return clampToInt(v.toDouble());
    }
    if (v.typeId() == QMetaType::QString) {
        // The bytes need a name of their own, since constData() points into them and has to stay
        // valid during the parse.
        const QByteArray text = v.toString().toUtf8();
        int consumed = 0;
        const double number = qnd::parseLeadingDouble(text.constData(), &consumed);
        // The count of consumed characters tells a text without a number, which takes the
        // fallback, from a text that really says "0".
        return consumed == 0 ? fallback : clampToInt(number);
    }
    return fallback;
}

/// A text key: a missing key reads as empty, a present empty one stays non-null,
/// so "missing" (a null text) is told from "empty" by the caller where it matters.
QString textOf(const QVariant& v) {
    // A number or a boolean under a text key is not converted; it reads as null, just like a
    // missing key.
    if (v.typeId() != QMetaType::QString) return {};
    QString text = v.toString();
    if (text.isNull()) text = QStringLiteral("");
    return text;
}

/// alertClearMinutes kept as a number or a text, as the rule's readers take it.
QVariant clearMinutesOf(const QVariant& v) {
    // The type is kept where integerOf would flatten it: a text stays as typed and a fraction
    // stays a fraction, so a load and a save do not alter them. Anything else gives an invalid
    // variant, which toPropertyList takes as "leave the key out".
    if (v.typeId() == QMetaType::Bool) return QVariant::fromValue<qint64>(v.toBool() ? 1 : 0);
    if (isInteger(v)) return QVariant::fromValue<qint64>(v.toLongLong());
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return v.toDouble();
    if (v.typeId() == QMetaType::QString) return v.toString();
    return {};
}

// Returns an integer rather than a bool so that the map holds 0 or 1 and not a boolean value.
qint64 flag(bool on) {
    return on ? 1 : 0;
}

// What an entry that is no rule holds, for the user's message.
QString kindOfEntry(const QVariant& entry) {
    // Dictionaries do not get here, since read() takes them as rules before asking for a kind.
    switch (entry.typeId()) {
        case QMetaType::QString:
            return QStringLiteral("a text");
        case QMetaType::QVariantList:
            return QStringLiteral("a list");
        case QMetaType::Bool:
            return QStringLiteral("a true/false value");
        case QMetaType::QByteArray:
            return QStringLiteral("data");
        case QMetaType::QDateTime:
            return QStringLiteral("a date");
        default:
            return QStringLiteral("a number");
    }
}

}  // namespace

// The controller falls back to this path when it is constructed with an empty one.
QString defaultPath() {
    return qnd::paths::dataFolder() + QStringLiteral("/QND rules.plist");
}

// The dictionary is built afresh from the rule's fields, so a key that fromPropertyList does not
// know is gone after a load and a save. A new field needs a line in both functions.
QVariantMap toPropertyList(const RuleDictionary& rule) {
    QVariantMap dict;
    dict.insert(kRuleName, rule.ruleName.isNull() ? QStringLiteral("") : rule.ruleName);
    // All three conditions are written, also those the logic menus leave unused, so their settings
    // are still there when the user links them again.
    for (size_t i = 0; i < 3; ++i) {
        const RuleConditionRecord& c = rule.conditions[i];
        QVariantMap condition;
        condition.insert(kVarMenu, QVariant::fromValue<qint64>(c.varmenu));
        condition.insert(kVarConditionMenu, QVariant::fromValue<qint64>(c.varConditionMenu));
        condition.insert(kVarConditionVariable, c.varConditionVariable.isNull()
                                                    ? QStringLiteral("")
                                                    : c.varConditionVariable);
        dict.insert(kConditionKeys[i], condition);
    }
    dict.insert(kLogical1, QVariant::fromValue<qint64>(rule.logical1Menu));
    dict.insert(kLogical2, QVariant::fromValue<qint64>(rule.logical2Menu));
    dict.insert(kEmail, flag(rule.emailCheckBox));
    dict.insert(kEmailText, rule.emailTextView.isNull() ? QStringLiteral("") : rule.emailTextView);
    dict.insert(kSms, flag(rule.SMSCheckBox));
    dict.insert(kLaunch, flag(rule.launchCheckBox));
    dict.insert(kLaunchPath, rule.launchPath.isNull() ? QStringLiteral("") : rule.launchPath);
    const QVariant minutes = clearMinutesOf(rule.alertClearMinutes);
    // An absent key is not the same as 0 minutes, so nothing is written in place of a missing
    // value.
    if (minutes.isValid()) dict.insert(kClearMinutes, minutes);
    dict.insert(kEmailClear, flag(rule.emailClearCheckBox));
    // A rule that never had a clearing template keeps having none, so the editor
    // goes on offering the default one.
    if (!rule.emailClearTextView.isNull()) dict.insert(kEmailClearText, rule.emailClearTextView);
    dict.insert(kSmsClear, flag(rule.SMSClearCheckBox));
    dict.insert(kLaunchClear, flag(rule.launchClearCheckBox));
    dict.insert(kLaunchClearPath,
                rule.launchClearPath.isNull() ? QStringLiteral("") : rule.launchClearPath);
    dict.insert(kLocation, QVariant::fromValue<qint64>(rule.locationMenu));
    // The three flags go together: either all are written or none.
    if (rule.hasTriggeredFlags) {
        for (size_t i = 0; i < 3; ++i) dict.insert(kTriggered[i], rule.alertIsTriggered[i]);
    }
    return dict;
}

RuleDictionary fromPropertyList(const QVariantMap& dict) {
    RuleDictionary rule;
    rule.ruleName = textOf(dict.value(kRuleName));
    for (size_t i = 0; i < 3; ++i) {
        // A missing condition, or one that is no dictionary, gives an empty map here, so its two
        // codes become 0 and its text null.
        const QVariantMap condition = dict.value(kConditionKeys[i]).toMap();
        RuleConditionRecord& c = rule.conditions[i];
        c.varmenu = integerOf(condition.value(kVarMenu), 0);
        c.varConditionMenu = integerOf(condition.value(kVarConditionMenu), 0);
        c.varConditionVariable = textOf(condition.value(kVarConditionVariable));
    }
    rule.logical1Menu = integerOf(dict.value(kLogical1), 0);
    rule.logical2Menu = integerOf(dict.value(kLogical2), 0);
    // Any number other than 0 counts as ticked, so 1, 2, true and the text "1" all switch the box
    // on; a missing key leaves it off.
    rule.emailCheckBox = integerOf(dict.value(kEmail), 0) != 0;
    rule.emailTextView = textOf(dict.value(kEmailText));
    rule.SMSCheckBox = integerOf(dict.value(kSms), 0) != 0;
    rule.launchCheckBox = integerOf(dict.value(kLaunch), 0) != 0;
    rule.launchPath = textOf(dict.value(kLaunchPath));
    rule.alertClearMinutes = clearMinutesOf(dict.value(kClearMinutes));
    rule.emailClearCheckBox = integerOf(dict.value(kEmailClear), 0) != 0;
    // The null text must survive here, since toPropertyList leaves the key out only for null. A
    // template the user emptied is present in the file, reads as empty but not null, and is
    // written again.
    if (dict.contains(kEmailClearText)) {
        rule.emailClearTextView = textOf(dict.value(kEmailClearText));
    } else {
        rule.emailClearTextView = QString();
    }
    rule.SMSClearCheckBox = integerOf(dict.value(kSmsClear), 0) != 0;
    rule.launchClearCheckBox = integerOf(dict.value(kLaunchClear), 0) != 0;
    rule.launchClearPath = textOf(dict.value(kLaunchClearPath));
    rule.locationMenu = integerOf(dict.value(kLocation), 0);
    rule.hasTriggeredFlags = false;
    for (size_t i = 0; i < 3; ++i) {
        const QVariant v = dict.value(kTriggered[i]);
        rule.alertIsTriggered[i] = integerOf(v, 0) != 0;
        // One key present is enough; the missing ones read as false, and the next save then writes
        // all three.
        if (v.isValid()) rule.hasTriggeredFlags = true;
    }
    return rule;
}

qnd::Result<QList<RuleDictionary>> read(const QString& path, QStringList* setAside) {
    qnd::PropertyListResult file = qnd::readPropertyListFile(path);
    // The status is passed on unchanged, because the caller treats a missing file as a normal
    // first start and any other failure as damage.
    if (!file.ok()) return {file.status, {}};
    if (file.value.typeId() != QMetaType::QVariantList) {
        return {qnd::Status::invalidData(
                    QStringLiteral("\"%1\" does not hold a list of rules.").arg(path)),
                {}};
    }
    const QVariantList list = file.value.toList();
    QList<RuleDictionary> rules;
    rules.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i) {
        // One damaged entry must not cost the user every other rule.
        if (list[i].typeId() != QMetaType::QVariantMap) {
            if (setAside) {
                // Entries are counted from 1 for the user. With a rule, a text and a rule in the
                // file, the message says "entry 2 is a text" and the third entry becomes the rule
                // with index 1.
                setAside->append(
                    QStringLiteral("entry %1 is %2").arg(i + 1).arg(kindOfEntry(list[i])));
            }
            continue;
        }
        rules.append(fromPropertyList(list[i].toMap()));
    }
    return {qnd::Status::success(), std::move(rules)};
}

// The file is always replaced as a whole; an empty rule list gives an array without entries, not a
// missing file.
qnd::Status write(const QString& path, const QList<RuleDictionary>& rules) {
    QVariantList list;
    list.reserve(rules.size());
    for (const RuleDictionary& rule : rules) list.append(toPropertyList(rule));
    return qnd::writePropertyListFile(path, list);
}

}  // namespace rulesfile

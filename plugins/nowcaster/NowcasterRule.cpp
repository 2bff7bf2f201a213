/*
 * Stores, supplies and evaluates an ordered list of conditions rules. The file functions turn each
 * rule into a map under fixed keys and back, and report a failure as a status with an empty list.
 * The logic functions build a default list on the host's channels, and firstResult() goes down a
 * list, letting check_rule() compare a live reading with the rule's value, until one yields a
 * text. Order therefore decides the outcome, and moveRule() is what changes it.
 */
#include "plugins/nowcaster/NowcasterRule.h"

#include <QCoreApplication>
#include <QVariantMap>
#include <algorithm>

#include "drivers/api/ChannelData.h"
#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "plugins/api/AppPlugInManagerAPI.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("Nowcaster", text);
}

// The file's keys.
const QString kRuleName = QStringLiteral("rule_name");
const QString kResult = QStringLiteral("result_string");
const QString kChannel1 = QStringLiteral("station_channel_number_1");
const QString kValue1 = QStringLiteral("value_1");
const QString kCompare1 = QStringLiteral("compare_operation_1");
const QString kLogical = QStringLiteral("logical_operation");
const QString kChannel2 = QStringLiteral("station_channel_number_2");
const QString kValue2 = QStringLiteral("value_2");
const QString kCompare2 = QStringLiteral("compare_operation_2");

// A missing key, or a value that is no number, reads as 0, so a rule that lacks a field still
// loads.
std::int32_t intOf(const QVariantMap& m, const QString& key) {
    return static_cast<std::int32_t>(m.value(key).toLongLong());
}

double realOf(const QVariantMap& m, const QString& key) {
    return m.value(key).toDouble();
}

// The default rules' names are string-table keys ("Heavy Rain Rule Name"); a table
// without them would show the key, so the rule is then named after its result.
struct DefaultRule {
    const char* key;
    const char* result;
    bool rain;  ///< on the rain-rate channel, else on the cloud base
    double value;
};
// The first rule that holds wins, so the order carries meaning: rain limits fall from 15 to 1,
// then cloud base limits from 4500 to 0. Under an "above" comparison a rain rate of 12 fails 15
// and stops at 10, "Heavy Rain"; in rising order it would stop at 1, "Light Rain".
constexpr DefaultRule kDefaultRules[] = {
    {"Torrential Rain Rule Name", "Torrential Rain", true, 15.0},
    {"Heavy Rain Rule Name", "Heavy Rain", true, 10.0},
    {"Rain Rule Name", "Rain", true, 5.0},
    {"Light Rain Rule Name", "Light Rain", true, 1.0},
    {"Clear Rule Name", "Clear", false, 4500.0},
    {"Scattered Clouds Rule Name", "Scattered Clouds", false, 4000.0},
    {"Light Clouds Rule Name", "Light Clouds", false, 2000.0},
    {"Cloudy Rule Name", "Cloudy", false, 1500.0},
    {"Overcast Rule Name", "Overcast", false, 600.0},
    {"Heavy Clouds Rule Name", "Heavy Clouds", false, 0.0},
};

QString defaultRuleName(const DefaultRule& d) {
    const QString name = tr(d.key);
    return name == QLatin1String(d.key) ? tr(d.result) : name;
}

NowcasterRule defaultRule(const DefaultRule& d, int channel) {
    // Name, result, channel and value are set here; the comparison and the fields of the second
    // condition keep the defaults of NowcasterRule.
    NowcasterRule rule;
    rule.rule_name = defaultRuleName(d);
    rule.result_string = tr(d.result);
    rule.station_channel_number_1 = channel;
    rule.value_1 = d.value;
    return rule;
}

// An operation code outside 0 to 5, which a file may contain, never holds, so its rule never
// fires.
bool holds(float c, float v, std::int32_t operation) {
    switch (operation) {
        case 0:
            return c == v;
        case 1:
            return c != v;  // also when either is not a number
        case 2:
            return c > v;
        case 3:
            return c >= v;
        case 4:
            return c < v;
        case 5:
            return c <= v;
        default:
            return false;
    }
}

}  // namespace

namespace NowcasterRuleFile {

QString standardPath() {
    return qnd::paths::dataFolder() + QStringLiteral("/QNDCurrentConditionsRules.plist");
}

QVariant toPropertyList(const NowcasterRules& rules) {
    // The list keeps the rules' order, since that decides which one wins. The keys must stay in
    // step with fromPropertyList(): one that it does not find reads back as empty or 0.
    QVariantList list;
    for (const NowcasterRule& r : rules) {
        QVariantMap m;
        m.insert(kRuleName, r.rule_name);
        m.insert(kResult, r.result_string);
        m.insert(kChannel1, static_cast<qint64>(r.station_channel_number_1));
        m.insert(kValue1, r.value_1);
        m.insert(kCompare1, static_cast<qint64>(r.compare_operation_1));
        m.insert(kLogical, static_cast<qint64>(r.logical_operation));
        m.insert(kChannel2, static_cast<qint64>(r.station_channel_number_2));
        m.insert(kValue2, r.value_2);
        m.insert(kCompare2, static_cast<qint64>(r.compare_operation_2));
        list.append(m);
    }
    return list;
}

qnd::Result<NowcasterRules> fromPropertyList(const QVariant& root) {
    // An empty list passes this test and gives success with no rules; a root of another type is an
    // error.
    if (root.typeId() != QMetaType::QVariantList) {
        return {qnd::Status::invalidData(QStringLiteral("The rules file holds no list of rules.")),
                {}};
    }
    NowcasterRules rules;
    const QVariantList list = root.toList();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // One bad entry refuses the whole file, and the rules read before it are dropped. The
        // message counts from 1, so index 2 is reported as "Rule 3".
        if (list.at(i).typeId() != QMetaType::QVariantMap) {
            return {
                qnd::Status::invalidData(
                    QStringLiteral("Rule %1 of the rules file is not a dictionary.").arg(i + 1)),
                {}};
        }
        const QVariantMap m = list.at(i).toMap();
        NowcasterRule r;
        r.rule_name = m.value(kRuleName).toString();
        r.result_string = m.value(kResult).toString();
        r.station_channel_number_1 = intOf(m, kChannel1);
        r.value_1 = realOf(m, kValue1);
        r.compare_operation_1 = intOf(m, kCompare1);
        r.logical_operation = intOf(m, kLogical);
        r.station_channel_number_2 = intOf(m, kChannel2);
        r.value_2 = realOf(m, kValue2);
        r.compare_operation_2 = intOf(m, kCompare2);
        rules.append(r);
    }
    return {qnd::Status::success(), rules};
}

qnd::Result<NowcasterRules> read(const QString& path) {
    const qnd::PropertyListResult file = qnd::readPropertyListFile(path);
    if (!file.ok()) return {file.status, {}};
    qnd::Result<NowcasterRules> rules = fromPropertyList(file.value);
    if (!rules.ok()) {
        // fromPropertyList() does not know the path, so it is put in front of the message here. An
        // error from reading the file itself is passed on as it came.
        return {
            qnd::Status::invalidData(QStringLiteral("%1: %2").arg(path, rules.status.message())),
            {}};
    }
    return rules;
}

qnd::Status write(const QString& path, const NowcasterRules& rules) {
    // The folder is what stands before the last slash, and it has to exist before the file is
    // written: "/data/rules.plist" gives "/data". For "/rules.plist" it is empty, and none is
    // made.
    const QString folder = path.left(path.lastIndexOf(QLatin1Char('/')));
    if (!folder.isEmpty() && !qnd::paths::makeFolder(folder)) {
        return qnd::Status::ioError(QStringLiteral("Couldn't make the folder \"%1\".").arg(folder));
    }
    return qnd::writePropertyListFile(path, toPropertyList(rules));
}

}  // namespace NowcasterRuleFile

namespace NowcasterRuleLogic {

NowcasterRules createDefaultRules(AppPlugInManagerAPI& host) {
    const int rain = host.getFirstChannelOfType(ChannelType::RainRate);
    // Without a rain-rate channel there are no default rules at all, the cloud rules included: the
    // caller gets an empty list and the log one line.
    if (rain < 0) {
        host.logString(
            tr("ERROR: Current Conditions Plug-in: Could not find rain rate channel! "
               "Aborting init."));
        return {};
    }
    const int cloud = host.getFirstChannelOfType(ChannelType::CalculatedCloudBase);
    NowcasterRules rules;
    for (const DefaultRule& d : kDefaultRules)
        rules.push_back(defaultRule(d, d.rain ? rain : cloud));
    return rules;
}

void nameDefaultRules(NowcasterRules& rules) {
    for (NowcasterRule& rule : rules) {
        for (const DefaultRule& d : kDefaultRules) {
            // A name is replaced where it still equals a table key, so a name the user typed stays
            // as it is.
            if (rule.rule_name == QLatin1String(d.key)) rule.rule_name = defaultRuleName(d);
        }
    }
}

NowcasterRule newRule(AppPlugInManagerAPI& host) {
    NowcasterRule rule;
    rule.rule_name = tr("New Rule");
    rule.station_channel_number_1 = host.getFirstChannelOfType(ChannelType::OutsideTemperature);
    return rule;
}

std::optional<QString> check_rule(const NowcasterRule& rule, AppPlugInManagerAPI& host) {
    // Narrowed to float because the reading is one. As a double, 0.1 differs from the float
    // nearest to 0.1, so an "equal" rule for 0.1 could not hold on a reading of 0.1.
    const float v = static_cast<float>(rule.value_1);
    const float c = host.getChannelValue(rule.station_channel_number_1);
    // A dead sensor says nothing about the weather: a "below" rule must not fire on it.
    if (c == kNoChannelValue) return std::nullopt;
    if (!holds(c, v, rule.compare_operation_1)) return std::nullopt;
    // A rule that holds but has no text counts as not fired, so firstResult() goes on to the next
    // one instead of ending with an empty text.
    if (rule.result_string.isEmpty()) return std::nullopt;
    return rule.result_string;
}

std::optional<QString> firstResult(const NowcasterRules& rules, AppPlugInManagerAPI& host) {
    for (const NowcasterRule& rule : rules) {
        if (auto result = check_rule(rule, host)) return result;
    }
    // Also the answer for an empty list. None is distinct from any rule's text, since check_rule()
    // never returns an empty one.
    return std::nullopt;
}

NowcasterRules moveRule(NowcasterRules rules, int dragged, int dropRow) {
    // A dragged row outside the list leaves the order unchanged.
    if (dragged < 0 || dragged >= rules.size()) return rules;
    const NowcasterRule rule = rules.takeAt(dragged);
    // dropRow names a gap in the list as it was before the rule was taken out, so a gap below the
    // rule moves up by one. In A, B, C, D, row 0 dropped at gap 3 goes to 2 and gives B, C, A, D;
    // row 3 dropped at gap 1 stays 1 and gives A, D, B, C.
    const int to = dropRow > dragged ? dropRow - 1 : dropRow;
    if (to >= rules.size()) {
        rules.append(rule);
    } else {
        // A negative drop row puts the rule at the top, as one past the end was appended above.
        rules.insert(std::max(to, 0), rule);
    }
    return rules;
}

}  // namespace NowcasterRuleLogic

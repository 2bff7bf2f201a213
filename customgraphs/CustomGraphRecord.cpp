/*
 * Converts a custom graph record to and from a property list, and builds a new record with its
 * starting values. Tables pair each key with a pointer to the member it fills; fromPropertyList
 * and toPropertyList walk the same tables, so a key added to one table is both read and written.
 * Reading is lenient: a missing or unusable value becomes zero, false or empty text. Keys that no
 * table knows travel in other_keys and are written out again.
 */
#include "customgraphs/CustomGraphRecord.h"

#include <QMetaType>
#include <cmath>
#include <limits>
#include <span>

namespace customgraphs {
namespace {

// One table per stored type, so that reading, writing and the set of known keys
// cannot drift apart.
struct IntKey {
    const char* key;
    int CustomGraphRecord::*member;
};
struct FloatKey {
    const char* key;
    float CustomGraphRecord::*member;
};
struct BoolKey {
    const char* key;
    bool CustomGraphRecord::*member;
};
struct StringKey {
    const char* key;
    QString CustomGraphRecord::*member;
};
// Stands for four stored keys, one per colour part, where the other tables have one key per row.
struct ColourKey {
    const char* prefix;  // followed by red, green, blue, alpha
    GraphColour CustomGraphRecord::*member;
};
// Points into GraphFrame and not into the record, so it is applied to the record's window member.
struct FrameKey {
    const char* key;
    float GraphFrame::*member;
};

constexpr const char* kUniqueId = "unique_id";

constexpr IntKey kIntKeys[] = {
    {"type_menu", &CustomGraphRecord::type_menu},
    {"period_menu", &CustomGraphRecord::period_menu},
    {"series1_menu", &CustomGraphRecord::series1_menu},
    {"series2_menu", &CustomGraphRecord::series2_menu},
    {"series3_menu", &CustomGraphRecord::series3_menu},
    {"drawing_style_menu1", &CustomGraphRecord::drawing_style_menu1},
    {"drawing_style_menu2", &CustomGraphRecord::drawing_style_menu2},
    {"drawing_style_menu3", &CustomGraphRecord::drawing_style_menu3},
    {"web_width", &CustomGraphRecord::web_width},
    {"web_height", &CustomGraphRecord::web_height},
};
constexpr FloatKey kFloatKeys[] = {
    {"drawing_width1", &CustomGraphRecord::drawing_width1},
    {"drawing_width2", &CustomGraphRecord::drawing_width2},
    {"drawing_width3", &CustomGraphRecord::drawing_width3},
    {"shadow_angle", &CustomGraphRecord::shadow_angle},
    {"light_distance", &CustomGraphRecord::light_distance},
};
constexpr BoolKey kBoolKeys[] = {
    {"drawing_shadow1", &CustomGraphRecord::drawing_shadow1},
    {"drawing_shadow2", &CustomGraphRecord::drawing_shadow2},
    {"drawing_shadow3", &CustomGraphRecord::drawing_shadow3},
    {"use_gradients", &CustomGraphRecord::use_gradients},
    {"disclosure_open", &CustomGraphRecord::disclosure_open},
    {"window_open", &CustomGraphRecord::window_open},
};
constexpr StringKey kStringKeys[] = {
    {"graph_name", &CustomGraphRecord::graph_name},
    {"web_tag", &CustomGraphRecord::web_tag},
};
constexpr ColourKey kColourKeys[] = {
    {"series1colour_", &CustomGraphRecord::series1colour},
    {"series2colour_", &CustomGraphRecord::series2colour},
    {"series3colour_", &CustomGraphRecord::series3colour},
    {"background_colour_", &CustomGraphRecord::background_colour},
};
// Parallel to kColourMembers: the same index must mean the same part in both, or colours would be
// stored under the wrong key. Index 2 is "blue" here and GraphColour::blue there.
constexpr const char* kColourParts[] = {"red", "green", "blue", "alpha"};
constexpr float GraphColour::*kColourMembers[] = {&GraphColour::red, &GraphColour::green,
                                                  &GraphColour::blue, &GraphColour::alpha};
constexpr FrameKey kFrameKeys[] = {
    {"window_orig_x", &GraphFrame::x},
    {"window_orig_y", &GraphFrame::y},
    {"window_width", &GraphFrame::width},
    {"window_height", &GraphFrame::height},
};

// Stops the build when a table changes and the declared count does not. The sum is 1 id + 10
// integers + 5 floats + 6 booleans + 2 texts + 4 × 4 colour parts + 4 frame values = 44.
static_assert(1 + std::size(kIntKeys) + std::size(kFloatKeys) + std::size(kBoolKeys) +
                  std::size(kStringKeys) + 4 * std::size(kColourKeys) + std::size(kFrameKeys) ==
              kCustomGraphRecordKeyCount);

QString colourKey(const ColourKey& colour, int part) {
    // For the first colour and part 0 this gives "series1colour_red".
    return QLatin1String(colour.prefix) + QLatin1String(kColourParts[part]);
}

// The number a stored value stands for: integers and reals as they are, booleans
// as 0 or 1, text by its leading number; anything else (or nothing) as 0.
double numberOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? 1.0 : 0.0;
        case QMetaType::QString: {
            bool ok = false;
            const double parsed = value.toString().trimmed().toDouble(&ok);
            return ok ? parsed : 0.0;
        }
        default: {
            bool ok = false;
            const double parsed = value.toDouble(&ok);
            return ok ? parsed : 0.0;
        }
    }
}

// Whole numbers are taken exactly (a 64-bit id does not fit a double); reals are
// truncated toward zero and held inside the integer's range.
template <typename Int>
Int integerOf(const QVariant& value) {
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::UInt) {
        const qint64 whole = value.toLongLong();
        // For int, a stored 3000000000 becomes 2147483647 instead of wrapping. For qint64 neither
        // limit can be passed.
        if (whole > std::numeric_limits<Int>::max()) return std::numeric_limits<Int>::max();
        if (whole < std::numeric_limits<Int>::min()) return std::numeric_limits<Int>::min();
        return static_cast<Int>(whole);
    }
    // Reals and numeric text come this way: 2.9 gives 2, -2.9 gives -2 and "12.7" gives 12.
    const double number = std::trunc(numberOf(value));
    // Tested before the limits because NaN fails both comparisons and would reach the cast, which
    // is undefined for it.
    if (std::isnan(number)) return 0;
    // Uses >= because the largest qint64 rounds up to 2^63 as a double, a value the cast below
    // could not hold.
    if (number >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    if (number <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(number);
}

// Text starting with Y or T in either case is true, so "Yes" and "true" both count. Other text
// goes by its number: "1" is true, while "No" does not parse, gives 0 and is false.
bool truthOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive) ||
            text.startsWith(QLatin1Char('T'), Qt::CaseInsensitive))
            return true;
    }
    return numberOf(value) != 0.0;
}

QString textOf(const QVariant& value) {
    // Does not turn other types into text: a graph_name stored as the number 7 reads as empty.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Widens to double, so the list holds one real type. A float survives the round trip, since
// narrowing the widened value gives the same float back.
QVariant real(float value) {
    return QVariant(static_cast<double>(value));
}
QVariant integer(qint64 value) {
    return QVariant(value);
}

}  // namespace

CustomGraphRecord CustomGraphRecord::withDefaults(qint64 id, const QString& name,
                                                  const QString& tag) {
    CustomGraphRecord r;
    r.unique_id = id;
    r.graph_name = name;
    r.web_tag = tag;
    // Only the first series gets a menu value here; series 2 and 3 keep what the record's own
    // construction gives them, as do the other fields not set below.
    r.series1_menu = 1;
    r.drawing_width1 = r.drawing_width2 = r.drawing_width3 = 0.6f;
    // Series 1 to 3 start as blue, green and red on a white background, each with alpha 1.
    r.series1colour = {0.0f, 0.0f, 0.8f, 1.0f};
    r.series2colour = {0.0f, 0.8f, 0.0f, 1.0f};
    r.series3colour = {0.8f, 0.0f, 0.0f, 1.0f};
    r.background_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    r.shadow_angle = 0.3f;
    r.light_distance = 3.0f;
    r.web_width = 314;
    r.web_height = 232;
    r.window = {70.0f, 100.0f, kDefaultWindowWidth, kDefaultWindowHeight};
    r.disclosure_open = true;
    r.window_open = true;
    return r;
}

CustomGraphRecord CustomGraphRecord::fromPropertyList(const QVariantMap& dictionary) {
    CustomGraphRecord r;
    QVariantMap rest = dictionary;
    // take removes the key as it reads it, so what is left in rest at the end is exactly the
    // unknown keys. For an absent key it returns an invalid value, which the converters turn into
    // 0, false or empty text.
    auto take = [&rest](const QString& key) { return rest.take(key); };

    r.unique_id = integerOf<qint64>(take(QLatin1String(kUniqueId)));
    for (const IntKey& k : kIntKeys) r.*k.member = integerOf<int>(take(QLatin1String(k.key)));
    for (const FloatKey& k : kFloatKeys)
        r.*k.member = static_cast<float>(numberOf(take(QLatin1String(k.key))));
    for (const BoolKey& k : kBoolKeys) r.*k.member = truthOf(take(QLatin1String(k.key)));
    for (const StringKey& k : kStringKeys) r.*k.member = textOf(take(QLatin1String(k.key)));
    for (const ColourKey& k : kColourKeys) {
        for (int part = 0; part < 4; ++part)
            (r.*k.member).*kColourMembers[part] =
                static_cast<float>(numberOf(take(colourKey(k, part))));
    }
    for (const FrameKey& k : kFrameKeys)
        r.window.*k.member = static_cast<float>(numberOf(take(QLatin1String(k.key))));
    // A missing width reads as 0, which would leave no visible window, so 0 is replaced by the
    // default size. An origin of 0 is a valid position and stays.
    if (r.window.width == 0.0f) r.window.width = kDefaultWindowWidth;
    if (r.window.height == 0.0f) r.window.height = kDefaultWindowHeight;
    // Must come after the last take, since the lambda works on rest by reference.
    r.other_keys = std::move(rest);
    return r;
}

QVariantMap CustomGraphRecord::toPropertyList() const {
    // Starts from the unknown keys and inserts the known ones over them, so the record's own
    // fields win if other_keys holds the same key.
    QVariantMap d = other_keys;
    d.insert(QLatin1String(kUniqueId), integer(unique_id));
    for (const IntKey& k : kIntKeys) d.insert(QLatin1String(k.key), integer(this->*k.member));
    for (const FloatKey& k : kFloatKeys) d.insert(QLatin1String(k.key), real(this->*k.member));
    for (const BoolKey& k : kBoolKeys) d.insert(QLatin1String(k.key), QVariant(this->*k.member));
    for (const StringKey& k : kStringKeys)
        d.insert(QLatin1String(k.key), QVariant(this->*k.member));
    for (const ColourKey& k : kColourKeys) {
        for (int part = 0; part < 4; ++part)
            d.insert(colourKey(k, part), real((this->*k.member).*kColourMembers[part]));
    }
    for (const FrameKey& k : kFrameKeys) d.insert(QLatin1String(k.key), real(window.*k.member));
    return d;
}

}  // namespace customgraphs

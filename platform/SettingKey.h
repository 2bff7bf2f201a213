#pragma once
// Typed settings keys. A Key<T> names one setting of the shared settings file and
// says how its value reads: bool, int, double, float or text (QString). Defaults
// reads and writes a key only through its type (Defaults::get/set), so a setting the
// catalogue calls a boolean cannot be read as a number by mistake.
//
// A Family<T> is a set of keys numbered from 1 that share one pattern
// ("Location%1InUse"); calling it with a number gives that member's key.
//
// The keys themselves, with the defaults the program registers for them, are in
// platform/SettingsCatalogue.h; a station driver's keys of its own are in the
// driver's key header.
//
// Thread-safety: constants and pure functions, usable from any thread.

#include <QString>
#include <array>
#include <type_traits>

namespace qnd::setting {

/// How a setting's value reads (the typed-read rules are Defaults').
enum class Type : unsigned char { Bool, Int, Double, Float, Text };

template <typename T>
inline constexpr bool isSettingType =
    std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, double> ||
    std::is_same_v<T, float> || std::is_same_v<T, QString>;

template <typename T>
constexpr Type typeOf() {
    static_assert(isSettingType<T>, "a setting reads as bool, int, double, float or QString");
    if constexpr (std::is_same_v<T, bool>)
        return Type::Bool;
    else if constexpr (std::is_same_v<T, int>)
        return Type::Int;
    else if constexpr (std::is_same_v<T, double>)
        return Type::Double;
    else if constexpr (std::is_same_v<T, float>)
        return Type::Float;
    else
        return Type::Text;
}

/// One setting of the settings file.
template <typename T>
class Key {
    static_assert(isSettingType<T>, "a setting reads as bool, int, double, float or QString");

public:
    using Value = T;

    constexpr explicit Key(const char* name) : pattern_(name) {}

    /// The key as the settings file holds it.
    QString name() const {
        const QString pattern = QString::fromLatin1(pattern_);
        return number_ == 0 ? pattern : pattern.arg(number_);
    }
    /// The key, or for a family's member the family's pattern.
    constexpr const char* pattern() const { return pattern_; }

private:
    template <typename>
    friend class Family;
    constexpr Key(const char* pattern, int number) : pattern_(pattern), number_(number) {}

    const char* pattern_;
    int number_ = 0;  // a family member's number; 0 for a key of its own
};

/// Keys numbered from 1 under one pattern, "%1" standing for the number.
template <typename T>
class Family {
    static_assert(isSettingType<T>, "a setting reads as bool, int, double, float or QString");

public:
    constexpr explicit Family(const char* pattern) : pattern_(pattern) {}

    /// The member numbered `n`: LocationInUse(2) is "Location2InUse".
    constexpr Key<T> operator()(int n) const { return Key<T>(pattern_, n); }
    constexpr const char* pattern() const { return pattern_; }

private:
    const char* pattern_;
};

/// How a catalogue entry comes by its value before the user stores one.
enum class Registration : unsigned char {
    Text,      ///< registered with the text the catalogue gives
    Computed,  ///< registered with a value made at start-up (a path below HOME, a numbered text)
    None,      ///< read without registration: its reader gets the getter's empty value
};

/// The most members a family registers.
inline constexpr int kMaxMembers = 5;

/// What one entry registers: a key of its own registers one value, a family its
/// members 1..count, member n with texts[n - 1].
struct Registered {
    Registration how = Registration::None;
    int count = 0;
    std::array<const char*, kMaxMembers> texts{};
};

/// Not registered.
inline constexpr Registered unregistered{};
/// Registered with a value computed at start-up (a key of its own).
inline constexpr Registered computed{Registration::Computed, 1, {}};

/// Registered with `text`.
constexpr Registered text(const char* text) {
    return {Registration::Text, 1, {text}};
}
/// Members 1..count computed at start-up.
constexpr Registered computedMembers(int count) {
    return {Registration::Computed, count, {}};
}
/// Members 1..count each registered with `text`.
constexpr Registered each(int count, const char* text) {
    Registered r{Registration::Text, count, {}};
    for (int i = 0; i < count; ++i) r.texts[static_cast<std::size_t>(i)] = text;
    return r;
}
/// Members registered with these texts, member 1's first.
template <typename... Texts>
constexpr Registered members(Texts... texts) {
    static_assert(sizeof...(Texts) >= 1 && sizeof...(Texts) <= kMaxMembers);
    return {Registration::Text, static_cast<int>(sizeof...(Texts)), {texts...}};
}

/// A registration given as a plain text is that text.
constexpr Registered registration(const char* t) {
    return text(t);
}
constexpr Registered registration(Registered r) {
    return r;
}

/// One entry of the catalogue, whatever its type: what the registration table and
/// the catalogue's checks walk.
struct Entry {
    const char* pattern;  ///< the key, or a family's pattern
    bool family;
    Type type;
    Registered registered;
};

}  // namespace qnd::setting

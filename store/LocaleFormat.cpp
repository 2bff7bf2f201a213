/*
 * Turns a format with printf-style conversions and a list of arguments into user-visible text. A
 * key goes through lookUp(), which prefers a translation and then the built-in English table, and
 * the resulting format is scanned by formatWith(). There readConversion() parses each conversion
 * into a Conversion, and render() chooses the output by the conversion letter and the argument's
 * kind. Numbers reach the C formatter only through a pattern rebuilt from those checked parts,
 * while texts are padded here. The only outside state is the application's translations and the
 * default QLocale.
 */
#include "store/LocaleFormat.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/CFormat.h"

namespace textformat {

// Casting a double outside the range of long long is undefined, so such values are clamped first;
// 9.2e18 lies just under 2^63, about 9.223e18. Infinities, NaN and texts give 0, and other numbers
// lose their fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
long long Arg::integer() const {
    if (kind_ == Kind::Integer) return integer_;
    if (kind_ == Kind::Text) return 0;
    if (!std::isfinite(number_)) return 0;
    constexpr double kMax = 9.2e18;
    if (number_ >= kMax) return std::numeric_limits<long long>::max();
    if (number_ <= -kMax) return std::numeric_limits<long long>::min();
    return static_cast<long long>(number_);
}

namespace {

// In width and precision, -1 means "not written", which differs from 0: "%.0f" stores precision 0,
// while "%f" leaves -1 and gets printf's own default of six decimals.
struct Conversion {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
    int position = 0;  ///< 1-based argument named by "n$", 0 when none
};

bool isFlag(QChar c) {
    return c == u'-' || c == u'+' || c == u' ' || c == u'0' || c == u'#';
}

// Length modifiers are read and dropped, so "%ld" and "%d" print alike: the argument's real type
// is known here, and integerText() puts in the length that fits it.
bool isLengthModifier(QChar c) {
    return c == u'h' || c == u'l' || c == u'L' || c == u'q' || c == u'j' || c == u'z' || c == u't';
}

// Reads a conversion starting after its '%'; false when the text there is not one.
bool readConversion(const QString& f, qsizetype& i, Conversion& conv) {
    // The scan moves its own cursor and writes i back only on success, so after a failure the
    // caller still stands where it was. conv may be partly filled by then and must be discarded.
    qsizetype p = i;
    // Leaves out untouched when there are no digits, which keeps the -1 of an unwritten width.
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
    // nonsense, hence the limit to codes below 128.
    const auto readNumber = [&](int& out) {
        long long v = 0;
        bool any = false;
        while (p < f.size() && f[p].isDigit() && f[p].unicode() < 128) {
            // Capping at every digit prevents overflow however long the number is, and bounds the
            // padding a format can ask for: 99999 goes 9, 99, 999, 1000, 1000.
            v = std::min<long long>(v * 10 + (f[p].unicode() - u'0'), 1000);
            ++p;
            any = true;
        }
        if (any) out = static_cast<int>(v);
        return any;
    };
    // "n$" names the argument.
    {
        // Digits here may be an argument number or already the flags and width, and only a
        // following '$' tells which. "%2$d" sets position 2; "%05d" reads 5, finds no '$' and goes
        // back, so that the 0 is read as a flag and the 5 as the width.
        const qsizetype save = p;
        int n = 0;
        if (readNumber(n) && p < f.size() && f[p] == u'$' && n > 0) {
            conv.position = n;
            ++p;
        } else {
            p = save;
        }
    }
    while (p < f.size() && isFlag(f[p])) conv.flags.push_back(static_cast<char>(f[p++].unicode()));
    readNumber(conv.width);
    if (p < f.size() && f[p] == u'.') {
        ++p;
        // A point without digits means precision 0, as in printf, so "%.f" prints no decimals.
        conv.precision = 0;
        readNumber(conv.precision);
    }
    while (p < f.size() && isLengthModifier(f[p])) ++p;
    if (p >= f.size()) return false;
    const char16_t c = f[p].unicode();
    switch (c) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'@':
        case u's':
        case u'c':
            conv.conversion = static_cast<char>(c);
            break;
        default:
            return false;
    }
    i = p + 1;
    return true;
}

// Pads texts as printf would, but with spaces only: the '0' flag has no effect here. A text longer
// than the width is never cut.
QString pad(const QString& text, const Conversion& conv) {
    if (conv.width <= 0 || text.size() >= conv.width) return text;
    const bool left = conv.flags.find('-') != std::string::npos;
    return left ? text.leftJustified(conv.width, u' ') : text.rightJustified(conv.width, u' ');
}

// Leaves out conv.position, since each pattern is used with a single value: "%2$-7.1f" becomes
// "%-7.1f". The length must match the type of the value passed along with the pattern.
std::string printfPattern(const Conversion& conv, const char* length, char conversion) {
    std::string s = "%" + conv.flags;
    if (conv.width >= 0) s += std::to_string(conv.width);
    if (conv.precision >= 0) s += "." + std::to_string(conv.precision);
    s += length;
    s.push_back(conversion);
    return s;
}

QString numberText(const Conversion& conv, double v) {
    // The conv holds only flags, digits and one conversion letter checked above.
    const std::string s = printfPattern(conv, "", conv.conversion);
    // The decimal sign is swapped after printing, so rounding and width stay printf's. A number
    // has at most one point, so replacing every '.' touches nothing else.
    QString out = QString::fromStdString(qnd::cformatStd(s.c_str(), v));
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) out.replace(u'.', point);
    return out;
}

// The value is a long long, so the pattern needs "ll" whatever length the format named. The
// unsigned conversions show a negative value as its 64-bit pattern: -1 under "%x" gives sixteen
// f's.
QString integerText(const Conversion& conv, long long v) {
    const char conversion = conv.conversion == 'i' ? 'd' : conv.conversion;
    const std::string s = printfPattern(conv, "ll", conversion);
    return QString::fromStdString(qnd::cformatStd(s.c_str(), v));
}

// The letter picks the branch and the argument's kind picks the getter, so a mismatch converts the
// value instead of misreading it: 2.9 under "%d" prints 2, and a text under "%.1f" is printed
// whole, only padded.
QString render(const Conversion& conv, const Arg& a) {
    switch (conv.conversion) {
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            if (a.kind() == Arg::Kind::Text) return pad(a.text(), conv);
            return numberText(conv, a.number());
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o':
            if (a.kind() == Arg::Kind::Text) return pad(a.text(), conv);
            return integerText(conv, a.integer());
        case 'c':
            if (a.kind() == Arg::Kind::Text) return pad(a.text().left(1), conv);
            // Only the low 16 bits are kept, as one UTF-16 unit.
            return pad(QString(QChar(static_cast<char16_t>(a.integer() & 0xffff))), conv);
        default: {  // '@', 's'
            if (a.kind() == Arg::Kind::Text) {
                QString t = a.text();
                // Precision shortens a text only under "%s"; "%@" ignores it.
                if (conv.precision >= 0 && conv.conversion == 's') t = t.left(conv.precision);
                return pad(t, conv);
            }
            if (a.kind() == Arg::Kind::Integer) return pad(QString::number(a.integer()), conv);
            // A fractional number under "%@" or "%s" is printed with 'g' and its default of six
            // significant digits, so 12.50 appears as 12.5. Flags and width still apply.
            Conversion g = conv;
            g.conversion = 'g';
            g.precision = -1;
            return numberText(g, a.number());
        }
    }
}

QString formatWith(const QString& f, std::initializer_list<Arg> args) {
    // Gives the arguments indexes for "n$". The pointers refer to the caller's list, which
    // outlives this call.
    const std::vector<const Arg*> list = [&] {
        std::vector<const Arg*> v;
        for (const Arg& a : args) v.push_back(&a);
        return v;
    }();
    QString out;
    out.reserve(f.size() + 16);
    std::size_t next = 0;
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        if (c != u'%') {
            out.append(c);
            ++i;
            continue;
        }
        // "%%" has to be caught first, because readConversion() knows no '%' conversion. A literal
        // percent sign should be doubled in a format: in "50% of" the space is a valid flag and
        // the 'o' a conversion.
        if (i + 1 < f.size() && f[i + 1] == u'%') {
            out.append(u'%');
            i += 2;
            continue;
        }
        qsizetype j = i + 1;
        Conversion conv;
        if (!readConversion(f, j, conv)) {
            out.append(c);  // not a conversion: kept as written
            ++i;
            continue;
        }
        // A numbered conversion does not advance next, so "%2$@ %@" prints the second argument and
        // then the first.
        const std::size_t which =
            conv.position > 0 ? static_cast<std::size_t>(conv.position - 1) : next++;
        // The position comes from the format and may exceed the list, so it is checked before use.
        // A missing argument leaves out its padding too.
        if (which < list.size()) out.append(render(conv, *list[which]));
        i = j;
    }
    return out;
}

}  // namespace

QString format(const QString& f, std::initializer_list<Arg> args) {
    return formatWith(f, args);
}

namespace {

// The English texts of the keys that are not English texts themselves. A string
// table entry for the key wins; these stand in when the table has none.
struct ShortKey {
    const char* key;
    const char* text;
};
// The record formats all take six arguments in the same order: text, number, text, text, number,
// text. Reordering the conversions in one of them needs "n$", or the callers' values land in the
// wrong places.
constexpr ShortKey kShortKeys[] = {
    {"ISO_639-1Language_code", "en"},
    {"statsAnn1",
     "Year  Jan    Feb    Mar    Apr    May    Jun    Jul    Aug    Sep    Oct    Nov    Dec    "
     "Mean\n"},
    {"statsAnn2",
     "Year  Jan    Feb    Mar    Apr    May    Jun    Jul    Aug    Sep    Oct    Nov    Dec    "
     "Total\n"},
    {"New High Temperature Record",
     "%@: new high temperature record. The record was %.1f %@ on %@; it is now %.1f %@."},
    {"New Low Temperature Record",
     "%@: new low temperature record. The record was %.1f %@ on %@; it is now %.1f %@."},
    {"New High Windspeed Record",
     "%@: new high wind speed record. The record was %.1f %@ on %@; it is now %.1f %@."},
    {"New High Pressure Record",
     "%@: new high pressure record. The record was %.1f %@ on %@; it is now %.1f %@."},
    {"New Low Pressure Record",
     "%@: new low pressure record. The record was %.1f %@ on %@; it is now %.1f %@."},
    {"New High Solar Record",
     "%@: new high solar radiation record. The record was %.1f %@ on %@; it is now %.1f %@."},
    {"New High U.V. Record",
     "%@: new high UV index record. The record was %.1f %@ on %@; it is now %.1f %@."},
    {"New Annual High Temperature Record",
     "%@: highest temperature of the year. It was %.1f %@ on %@; it is now %.1f %@."},
    {"New Annual Low Temperature Record",
     "%@: lowest temperature of the year. It was %.1f %@ on %@; it is now %.1f %@."},
    {"New Annual High Windspeed Record",
     "%@: highest wind speed of the year. It was %.1f %@ on %@; it is now %.1f %@."},
    {"New Annual High Pressure Record",
     "%@: highest pressure of the year. It was %.1f %@ on %@; it is now %.1f %@."},
    {"New Annual Low Pressure Record",
     "%@: lowest pressure of the year. It was %.1f %@ on %@; it is now %.1f %@."},
    {"New Annual High Solar Record",
     "%@: highest solar radiation of the year. It was %.1f %@ on %@; it is now %.1f %@."},
    {"New Annual High U.V. Record",
     "%@: highest UV index of the year. It was %.1f %@ on %@; it is now %.1f %@."},
};

}  // namespace

// translate() returns the key itself when it finds no translation, so equality with the key is the
// sign of a missing entry. A translation identical to a short key therefore also gives way to the
// English text.
QString lookUp(const char* context, const char* key) {
    const QString text = QCoreApplication::translate(context, key);
    if (text != QLatin1String(key)) return text;
    for (const ShortKey& k : kShortKeys) {
        if (std::strcmp(k.key, key) == 0) return QString::fromUtf8(k.text);
    }
    return text;
}

QString tr(const char* context, const char* key, std::initializer_list<Arg> args) {
    return format(lookUp(context, key), args);
}

}  // namespace textformat

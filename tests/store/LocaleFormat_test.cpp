// Formats from the string table applied to typed arguments: printf's widths and
// rounding, the user's decimal sign, and formats that do not fit their arguments.

#include "store/LocaleFormat.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

TEST(LocaleFormatTest, Conversions) {
    struct Case {
        const char* format;
        std::vector<textformat::Arg> args;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"%.1f%@ %@", {14.25f, "°C", "(4.0)"}, "14.2°C (4.0)"},
        {"%-7.1f|", {3.14159}, "3.1    |"},
        {"%6.2f|", {3.14159}, "  3.14|"},
        {"%03.0f Degrees", {90.0f}, "090 Degrees"},
        {"%i  ", {2024}, "2024  "},
        {"%d%%", {50}, "50%"},
        {"%2$@ %1$@", {"a", "b"}, "b a"},
        // A format that does not fit its arguments prints them their own way.
        {"%d", {2.5}, "2"},
        {"%f", {"text"}, "text"},
        {"%@", {1.5}, "1.5"},
        // A missing argument prints nothing; an unknown conversion stays as written.
        {"%.1f and %@", {1.0}, "1.0 and "},
        {"100%n %k", {}, "100%n %k"},
        {"trailing %", {}, "trailing %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QString out;
        switch (c.args.size()) {
            case 0:
                out = textformat::format(QString::fromUtf8(c.format), {});
                break;
            case 1:
                out = textformat::format(QString::fromUtf8(c.format), {c.args[0]});
                break;
            case 2:
                out = textformat::format(QString::fromUtf8(c.format), {c.args[0], c.args[1]});
                break;
            default:
                out = textformat::format(QString::fromUtf8(c.format),
                                         {c.args[0], c.args[1], c.args[2]});
                break;
        }
        EXPECT_EQ(out, QString::fromUtf8(c.text));
    }
}

TEST(LocaleFormatTest, NumbersUseTheUsersDecimalSign) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(textformat::format(QStringLiteral("%-7.2f|%.1f"), {1013.25, 2.0}),
              QStringLiteral("1013,25|2,0"));
    QLocale::setDefault(saved);
}

}  // namespace

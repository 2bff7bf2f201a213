// The items' styled text in RTF: what the writer gives reads back the same, RTF of
// other writers is understood, and what is not RTF is refused rather than read as
// an empty text.

#include "plugins/stripcomposer/RtfText.h"

#include <gtest/gtest.h>

#include "support/CaseNames.h"

namespace qnd::test {
namespace {

using qnd::test::PrintTo;

TextStyle style(const char* family, double size, bool bold, bool italic, QColor colour) {
    return {QString::fromLatin1(family), size, bold, italic, colour};
}

struct RoundTripCase {
    const char* name;
    StyledText text;
};

class RtfRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RtfRoundTrip, ReadsBackWhatItWrote) {
    const QByteArray rtf = rtftext::write(GetParam().text);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    const qnd::Result<StyledText> back = rtftext::read(rtf);
    ASSERT_TRUE(back.ok()) << back.status.message().toStdString();
    EXPECT_EQ(back.value, GetParam().text) << rtf.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RtfRoundTrip,
    ::testing::Values(
        RoundTripCase{"Empty", {}},
        RoundTripCase{
            "Plain",
            {{QStringLiteral("Temperature"), style("DejaVu Sans", 12, false, false, Qt::black)}}},
        RoundTripCase{"HalfPointsBoldItalicColour",
                      {{QStringLiteral("Wind "), style("DejaVu Sans", 10.5, true, false, Qt::red)},
                       {QStringLiteral("12 km/h"),
                        style("DejaVu Serif", 18, false, true, QColor(12, 200, 34))}}},
        // Characters RTF must escape, outside ASCII, and outside the 16-bit range.
        RoundTripCase{"Escapes",
                      {{QStringLiteral("{a}\\b\tc\n°C é – 😀"),
                        style("Font {with} braces", 12, false, false, Qt::blue)}}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& p) { return std::string(p.param.name); });

TEST(RtfText, ReadsTheRtfOfOtherWriters) {
    // Unknown words and destinations, \'hh bytes, \uc0 escapes without fallback, and a
    // colour table whose first entry is the automatic colour.
    const QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2580\\cocoasubrtf220\n"
        "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;\\f1\\fnil Menlo-Bold;}\n"
        "{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;}\n"
        "{\\*\\expandedcolortbl;;\\csgenericrgb\\c100000\\c0\\c0;}\n"
        "\\pard\\tx560\\pardirnatural\\partightenfactor0\n\n"
        "\\f0\\fs24 \\cf0 Caf\\'e9 \\uc0\\u8211 \\b\\f1\\fs36\\cf2 Hot}";
    const qnd::Result<StyledText> text = rtftext::read(rtf);
    ASSERT_TRUE(text.ok()) << text.status.message().toStdString();
    ASSERT_EQ(text.value.size(), 2);
    EXPECT_EQ(text.value[0].text, QStringLiteral("Café –"));
    EXPECT_EQ(text.value[0].style, style("Helvetica", 12, false, false, Qt::black));
    EXPECT_EQ(text.value[1].text, QStringLiteral("Hot"));
    EXPECT_EQ(text.value[1].style, style("Menlo-Bold", 18, true, false, Qt::red));
}

TEST(RtfText, RefusesWhatIsNotRtf) {
    for (const char* bad : {"", "Custom Text", "{\\rtf1 unfinished", "{\\rtf1 a}}"}) {
        const qnd::Result<StyledText> text = rtftext::read(QByteArray(bad));
        EXPECT_FALSE(text.ok()) << bad;
    }
}

}  // namespace
}  // namespace qnd::test

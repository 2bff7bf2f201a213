// Reading decoder replies: line breaks and runs of blanks, keys never seen at the
// first character, number words that need a blank after them, texts in quotes, and
// words that are not numbers.

#include "core/tools/DecoderOutput.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/clocklog_fixture.h"

namespace {

// Checks how a decoder's reply is turned into values, mostly by tables whose rows name themselves
// through CaseName(). A reply first goes through removeNewlines(), and the number and text readers
// then look for a key in the result. The steps depend on each other: the line break before a key
// becomes the blank that keeps the key off the first character, and the one after a number becomes
// the blank that ends the word. A failed number read gives 0, while a failed text read leaves the
// caller's string as it was.
struct NormaliseCase {
    std::string name;
    QString in;
    QString out;
};

class RemoveNewlinesTest : public ::testing::TestWithParam<NormaliseCase> {};

// Each line break gives a blank of its own, while an ordinary blank or tab is dropped when it
// follows another one. So "\r\n" gives two blanks and "a \nb" keeps both, but in "a\n   b" the
// three blanks after the break vanish.
TEST_P(RemoveNewlinesTest, BreaksBecomeBlanksAndRunsShrink) {
    EXPECT_EQ(DecoderOutput::removeNewlines(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoveNewlinesTest,
    ::testing::Values(NormaliseCase{"CrLfGivesTwoBlanks", "a\r\nb", "a  b"},
                      NormaliseCase{"BlankThenBreakBothSurvive", "a \nb", "a  b"},
                      NormaliseCase{"BreakStartsARunThatSwallowsBlanks", "a\n   b", "a b"},
                      NormaliseCase{"RunKeepsItsFirstCharacter", "a\t\t  b", "a\tb"},
                      NormaliseCase{"BlanksShrink", "a    b", "a b"},
                      NormaliseCase{"NextLineCharacter", QStringLiteral("a") + QChar(0x85) + u'b',
                                    "a b"},
                      NormaliseCase{"LeadingBreaks", "\n\nkey", "  key"},
                      NormaliseCase{"NothingToDo", "key: \"v\"", "key: \"v\""}),
    clocklog_test::CaseName());

// The value is what the caller's variable holds afterwards, also when nothing is found; it is
// narrowed to float for the comparison.
struct NumberCase {
    std::string name;
    QString reply;
    QString key;
    bool found;
    double value;
};

class DecodeFloatTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DecodeFloatTest, ReadsTheWordAfterTheFirstBlank) {
    const NumberCase& c = GetParam();
    // A start value that no row expects, so a failed read must be seen to write 0 and not merely
    // leave the variable alone.
    float value = 99.0f;
    const QString text = DecoderOutput::removeNewlines(c.reply);
    EXPECT_EQ(DecoderOutput::decode_float(text, c.key, value), c.found);
    EXPECT_FLOAT_EQ(value, static_cast<float>(c.value));
}

// The word begins after the first blank that follows the key, not right after the key: in
// "OBS.windspeed:5 7 " the 5 is passed over and 7 is read. It must also end in a blank, so "12.5"
// at the very end of the reply isn't found, while a line break after it is enough.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeFloatTest,
    ::testing::Values(
        NumberCase{"Plain", "\nOBS.temperature: 12.5 \n", "OBS.temperature:", true, 12.5},
        NumberCase{"Negative", "\nOBS.dewpoint: -3.25e1 \n", "OBS.dewpoint:", true, -32.5},
        NumberCase{"LineBreakEndsTheWord", "\nOBS.pressure: 1013.2\nmore", "OBS.pressure:", true,
                   1013.2},
        NumberCase{"KeyAtFirstCharacterIsNotSeen", "OBS.temperature: 12.5 \n",
                   "OBS.temperature:", false, 0.0},
        NumberCase{"NoBlankAfterTheWord", "\nOBS.temperature: 12.5", "OBS.temperature:", false,
                   0.0},
        NumberCase{"KeysAreCaseSensitive", "\nobs.temperature: 12.5 \n", "OBS.temperature:", false,
                   0.0},
        NumberCase{"MissingKey", "\nOBS.dewpoint: 1 \n", "OBS.temperature:", false, 0.0},
        NumberCase{"EmptyWord", "\nOBS.temperature: \n\n", "OBS.temperature:", false, 0.0},
        NumberCase{"NotANumberIsMissingNotZero", "\nOBS.temperature: N/A \n",
                   "OBS.temperature:", false, 0.0},
        NumberCase{"WordStartsAtTheFirstBlankAfterTheKey", "\nOBS.windspeed:5 7 \n",
                   "OBS.windspeed:", true, 7.0}),
    clocklog_test::CaseName());

// These texts skip removeNewlines(), so the leading blank is written out by hand. Reading stops at
// the first character that can't belong to an integer: 2.9 gives 2, without rounding. The two
// failures follow a successful read, so the 0 shows that the old value is overwritten.
TEST(DecodeIntTest, ReadsTheLeadingIntegerAndNeverTheFirstCharacter) {
    int value = -1;
    EXPECT_TRUE(DecoderOutput::decode_int(" protocolversion: 1 ", "protocolversion:", value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(DecoderOutput::decode_int(" protocolversion: 2.9 ", "protocolversion:", value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(DecoderOutput::decode_int("protocolversion: 1 ", "protocolversion:", value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(DecoderOutput::decode_int(" protocolversion: one ", "protocolversion:", value));
    EXPECT_EQ(value, 0);
}

struct TextCase {
    std::string name;
    QString reply;
    bool found;
    QString value;  ///< what the place holds afterwards (it starts as "untouched")
};

class DecodeStringTest : public ::testing::TestWithParam<TextCase> {};

// Unlike the numbers, a text that isn't found leaves the place alone, so a caller can set a
// default first. An empty pair of quotes counts as found and does replace it.
TEST_P(DecodeStringTest, ReadsBetweenTheNextPairOfQuotes) {
    const TextCase& c = GetParam();
    QString value = QStringLiteral("untouched");
    const QString text = DecoderOutput::removeNewlines(c.reply);
    EXPECT_EQ(DecoderOutput::decode_string(text, "decodername:", value), c.found);
    EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeStringTest,
    ::testing::Values(TextCase{"Plain", "\ndecodername: \"My tool\" \n", true, "My tool"},
                      TextCase{"LineBreakInsideBecomesABlank", "\ndecodername: \"two\nlines\"",
                               true, "two lines"},
                      TextCase{"EmptyTextIsFound", "\ndecodername: \"\" \n", true, ""},
                      TextCase{"KeyAtFirstCharacter", "decodername: \"x\" ", false, "untouched"},
                      TextCase{"NoClosingQuote", "\ndecodername: \"open\n", false, "untouched"},
                      TextCase{"NoQuotes", "\ndecodername: x \n", false, "untouched"},
                      TextCase{"MissingKey", "\nauthorname: \"x\" \n", false, "untouched"}),
    clocklog_test::CaseName());

// The bytes C3 A3 are valid UTF-8 for one character. A lone 85 is not, so that text is read as
// Latin-1, where each byte is one character. The result, U+0085, is the next-line character that
// removeNewlines() turns into a blank.
TEST(DecodeTest, InvalidUtf8IsReadAsLatin1SoNoByteIsLost) {
    EXPECT_EQ(DecoderOutput::decode("S\xc3\xa3o"), QStringLiteral("S\u00e3o"));
    EXPECT_EQ(DecoderOutput::decode("a\x85z"), QStringLiteral("a\u0085z"));
}

}  // namespace

/*
 * Holds the number text of month files to fixed rules, first as it is written, then as it is read
 * back. The writers in textnum must give the same characters as printf for the same value, and the
 * scanners in qn2scan must agree with strtof or with a table of expected results. A scanner takes
 * a start and an end pointer, reports success as its return value and hands the result back
 * through a pointer, which the tests read after success. The tests share no state, and the random
 * ones use fixed seeds so that a failure can be repeated.
 */
#include "store/MonthFileScan.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/CFormat.h"
#include "store/TextNumbers.h"

namespace {

using namespace std::string_view_literals;

// ---- number text, written ----

TEST(TextNumbersTest, FixedMatchesCPrintfForFloatsAtEveryPrecision) {
    std::mt19937 rng(20240331);
    std::uniform_real_distribution<float> wide(-2000.0f, 2000.0f);
    // Hand-picked edges: negative values that round to zero keep their sign, so -0.001 at two
    // places is "-0.00". The float nearest 1.005 lies just below it and gives "1.00", and 3.4e38
    // needs 39 digits before the point.
    std::vector<float> values = {0.0f,         -0.0f,   0.5f,      1.5f,        2.5f,     -2.5f,
                                 0.125f,       0.005f,  1.005f,    0.045f,      1013.25f, 1e7f,
                                 1e-7f,        -0.001f, 99999.99f, 16777216.0f, 3.4e38f,  FLT_MIN,
                                 FLT_TRUE_MIN, 1e15f,   1e16f};
    for (int i = 0; i < 20000; ++i) values.push_back(wide(rng));
    // Exact ties at each precision (k + 0.5 units of the last digit, exact in binary).
    for (int k = 0; k < 40; ++k) values.push_back(static_cast<float>(k) * 0.25f + 0.125f);
    // Under round-half-to-even the ties go both ways: 0.125 at two places becomes 0.12, but 0.375
    // becomes 0.38. A writer that rounds halves up would pass the second and fail the first.
    for (const float v : values) {
        for (int precision = 0; precision <= 4; ++precision) {
            std::string ours;
            textnum::putFixed(ours, v, precision);
            // Widening a float to double is exact, so both sides format the same value. ASSERT
            // stops at the first mismatch instead of reporting up to 100,000 of them.
            ASSERT_EQ(ours, qnd::cformatStd("%.*f", precision, static_cast<double>(v)))
                << "value " << v << " precision " << precision;
        }
    }
    // The spelling of NaN and its sign differs between C libraries, so the expected text is taken
    // from the library and not written out here.
    for (const double special : {double(NAN), -double(NAN), double(INFINITY), -double(INFINITY)}) {
        std::string ours;
        textnum::putFixed(ours, special, 2);
        EXPECT_EQ(ours, qnd::cformatStd("%.2f", special));
    }
}

TEST(TextNumbersTest, IntegersMatchCPrintf) {
    // Width 5 is a minimum: 7 is padded to "    7", -1234 fills the field exactly, and 123456 must
    // come out whole with six digits.
    for (const long long v : {0LL, 7LL, -7LL, 12345LL, 123456LL, -1234LL, 44639LL}) {
        std::string a, b;
        textnum::putIntWidth(a, v, 5);
        textnum::putInt(b, v);
        EXPECT_EQ(a, qnd::cformatStd("%5lli", v));
        EXPECT_EQ(b, qnd::cformatStd("%lli", v));
    }
    // The sign counts towards the two characters, so -3 stays "-3", while 5 becomes "05" and 100
    // keeps its three digits.
    for (const int v : {0, 5, 31, 59, 100, -3}) {
        std::string a;
        textnum::putTwoDigits(a, v);
        EXPECT_EQ(a, qnd::cformatStd("%02i", v));
    }
}

// ---- scanning primitives ----

int keyOf(std::string_view textEndingInColon) {
    // The end pointer is the colon itself, not one past it, so ":" gives an empty range. The text
    // must not be empty, or size() - 1 would wrap round.
    return qn2scan::keyBeforeColon(textEndingInColon.data(),
                                   textEndingInColon.data() + textEndingInColon.size() - 1);
}

TEST(MonthFileScanTest, KeysAreRecognisedByTheCharactersBeforeTheColon) {
    struct Case {
        std::string_view text;
        int key;
    };
    // Numbered keys lie in consecutive blocks above this base: T1 to T8 take 0 to 7, H1 to H8 take
    // 8 to 15, then Lw, Sm, St and Lt take four each. St3 is therefore 24 + 2 = 26. Changing the
    // size of one block moves every key after it.
    const int extra = qn2scan::kKeyExtraBase;
    const Case cases[] = {
        {"T:", 0},
        {"D:", 1},
        {"W:", 2},
        {"Pr:", 3},
        {"Wd:", 4},
        {"Wc:", 5},
        {"H:", 6},
        {"Ph:", 8},
        {"P:", 9},
        {"Wg:", 10},
        {"Ti:", 11},
        {"Hi:", 12},
        {"S:", 13},
        {"U:", 14},
        {"C:", 15},
        {"V:", 16},
        {"t:", qn2scan::kKeyTime},
        {"T1:", extra + 0},
        {"T8:", extra + 7},
        {"H1:", extra + 8},
        {"H8:", extra + 15},
        {"Lw1:", extra + 16},
        {"Lw4:", extra + 19},
        {"Sm2:", extra + 21},
        {"St3:", extra + 26},
        {"Lt4:", extra + 31},
        {"Pm:", extra + 32},
        {"Py:", extra + 33},
        {"Ed:", extra + 34},
        {"Em:", extra + 35},
        {"Ey:", extra + 36},
        // Nothing before the key is checked.
        {"xT:", 0},
        {"ST1:", extra + 0},
        {"zzPr:", 3},
        // Not keys.
        {":", -1},
        {"Q:", -1},
        {"T9:", -1},
        {"T0:", -1},
        {"Lw5:", -1},
        {"Sx1:", -1},
        {"w1:", -1},
        {"1:", -1},
        {"Tx:", -1},
        {"Ex:", -1},
        {"VERS:", 13},  // ends in S: the version line is never read as a data line
    };
    for (const Case& c : cases) EXPECT_EQ(keyOf(c.text), c.key) << c.text;
}

TEST(MonthFileScanTest, IntegerValues) {
    struct Case {
        std::string_view text;
        bool ok;
        int value;
    };
    // A value ends at a space, a newline or the end of the range, and a carriage return makes it
    // fail. No digits at all reads as 0 with success, a minus counts even after the digits,
    // leading zeros do not mean octal, and a number too large is clamped to the int range.
    const Case cases[] = {
        {"4 ", true, 4},
        {"4\n", true, 4},
        {"4", true, 4},
        {"-4 ", true, -4},
        {"4-", true, -4},
        {" ", true, 0},
        {"", true, 0},
        {"020005 T:1", true, 20005},
        {"4a ", false, 0},
        {"4.0 ", false, 0},
        {"4\r\n", false, 0},
        {"99999999999 ", true, INT_MAX},
        {"-99999999999", true, INT_MIN},
    };
    for (const Case& c : cases) {
        // No row expects 12345, so a scanner that reports success without storing a value is
        // caught.
        int v = 12345;
        EXPECT_EQ(qn2scan::readIntValue(c.text.data(), c.text.data() + c.text.size(), &v), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(MonthFileScanTest, FloatValuesReadLikeStrtof) {
    struct Case {
        // An owning string, since some rows are built at run time and a view of such a temporary
        // would dangle.
        std::string text;
        bool ok;
        float value;
    };
    // Looser than the integers: trailing letters are ignored and text that is no number gives 0
    // with success. What fails is length, with 1023 characters accepted and 1024 refused. 16777217
    // is 2^24 + 1, which no float holds, so it rounds to 16777216.
    const Case cases[] = {
        {"12.50 ", true, 12.5f},
        {"-0.25\n", true, -0.25f},
        {"1013.2500 ", true, 1013.25f},
        {"7", true, 7.0f},
        {"+2.5 ", true, 2.5f},
        {".5 ", true, 0.5f},
        {"5. ", true, 5.0f},
        {"1e3 ", true, 1000.0f},
        {"0x10 ", true, 16.0f},
        {"abc ", true, 0.0f},
        {" ", true, 0.0f},
        {"1.5abc ", true, 1.5f},
        {"16777217 ", true, 16777216.0f},
        {"0.1 ", true, 0.1f},
        {"1e60 ", true, HUGE_VALF},
        {std::string(1023, '1'), true, HUGE_VALF},
        {std::string(1024, '1') + " ", false, 0.0f},
    };
    for (const Case& c : cases) {
        float v = -1.0f;
        EXPECT_EQ(qn2scan::readFloatValue(c.text.data(), c.text.data() + c.text.size(), &v), c.ok)
            << c.text.substr(0, 20);
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text.substr(0, 20);
        }
    }
    float negativeZero = 1.0f;
    const std::string_view nz = "-0.00 ";
    ASSERT_TRUE(qn2scan::readFloatValue(nz.data(), nz.data() + nz.size(), &negativeZero));
    // Zero and negative zero compare equal, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(negativeZero));
    float nan = 0.0f;
    const std::string_view n = "nan ";
    ASSERT_TRUE(qn2scan::readFloatValue(n.data(), n.data() + n.size(), &nan));
    EXPECT_TRUE(std::isnan(nan));
}

TEST(MonthFileScanTest, FastFloatPathAgreesWithTheCLibraryOnEveryDecimalShape) {
    std::mt19937 rng(857);
    // Eight digits go past 2^24, where floats stop holding every integer, so rounding is tested as
    // well as the placing of the point.
    std::uniform_int_distribution<long long> mantissa(0, 99999999);
    std::uniform_int_distribution<int> decimals(0, 8);
    for (int i = 0; i < 200000; ++i) {
        const long long m = mantissa(rng);
        const int d = decimals(rng);
        std::string text = std::to_string(m);
        if (d > 0) {
            // Zeros are added until one digit stands before the point: 5 with three decimals
            // becomes "0005", then "0.005". The size is at most d here, so the unsigned
            // subtraction cannot wrap.
            if (static_cast<int>(text.size()) <= d)
                text.insert(0, static_cast<std::size_t>(d + 1 - text.size()), '0');
            text.insert(text.size() - static_cast<std::size_t>(d), ".");
        }
        // The sign goes in last, since the padding and the place of the point are counted from the
        // digits alone.
        if (i % 3 == 0) text.insert(0, "-");
        text.push_back(' ');
        float ours = 0.0f;
        ASSERT_TRUE(qn2scan::readFloatValue(text.data(), text.data() + text.size(), &ours));
        // strtof takes its decimal sign from the C locale, so this comparison needs one that uses
        // a point, as the locale a program starts in does.
        ASSERT_EQ(ours, std::strtof(text.c_str(), nullptr)) << text;
    }
}

TEST(MonthFileScanTest, QuotedValuesCloseOnTheirOwnLine) {
    struct Case {
        std::string text;
        bool ok;
        std::string value;
        // Separate from ok, because a value of 1024 characters is refused although its closing
        // quote is found. A caller can thus tell a value that is too long from one left open.
        bool closed;
    };
    const Case cases[] = {
        {"\"Cloudy\" V:4", true, "Cloudy", true},
        {"\"\" V:4", true, "", true},
        {"\"He said \"hi\"", true, "He said ", true},
        {"\"open\nV:4 \"x\"", false, "", false},
        {"\"unterminated", false, "", false},
        {"Cloudy\"", false, "", false},
        {"\"" + std::string(1023, 'a') + "\"", true, std::string(1023, 'a'), true},
        {"\"" + std::string(1024, 'a') + "\"", false, "", true},
    };
    for (const Case& c : cases) {
        std::string_view text;
        // Starts as null, so a closing quote counts as found only if the scanner set it.
        const char* closing = nullptr;
        EXPECT_EQ(
            qn2scan::readQuotedValue(c.text.data(), c.text.data() + c.text.size(), &text, &closing),
            c.ok)
            << c.text.substr(0, 20);
        if (c.ok) {
            EXPECT_EQ(text, c.value);
        }
        EXPECT_EQ(closing != nullptr, c.closed) << c.text.substr(0, 20);
    }
}

TEST(MonthFileScanTest, VersionAndLineCounting) {
    struct Case {
        std::string_view text;
        bool versionOk;
        int version;
        int lines;
    };
    // Data lines are counted by their t: fields outside quotes, not by line breaks, so two of them
    // on one line of text count twice. An empty version reads as 0, letters make it fail, and a
    // VERS: behind an open quote is passed over in favour of the one on the next line.
    const Case cases[] = {
        {"Header\nVERS:3\n\n    0 t:010000 V:4 \n    1 t:010001 V:4 \n", true, 3, 2},
        {"VERS:12\n", true, 12, 0},
        {"VERS:\n", true, 0, 0},
        {"x:1 VERS:2\n", true, 2, 0},  // the search goes on past a colon of another key
        {"VERS:abc\n", false, 0, 0},
        {"no version here\n", false, 0, 0},
        {"    0 t:010000 V:4 VERS:3\n", false, 0, 1},  // only before the first data line
        // A t: inside quotes is no line; one after a cut-short line on the same line is.
        {"VERS:3\n    0 t:010000 C:\"x t:010101 V:4\" V:4 \n", true, 3, 1},
        {"VERS:3\n    0 t:010000 T:1    1 t:010001 V:4 \n", true, 3, 2},
        {"VERS:3\n    0 t:010000 C:\"open\n    1 t:010001 V:4 \n", true, 3, 2},
        // A quote left open ends at the line's end: no t field behind it counts.
        {"VERS:3\n    0 t:010000 C:\"open t:010101 V:4 \n    1 t:010001 V:4 \n", true, 3, 2},
        {"VERS:3\n    0 t:010000 C:\"open t:010101", true, 3, 1},
        {"C:\"x VERS:4\nVERS:3\n", true, 3, 0},
    };
    for (const Case& c : cases) {
        int v = -99;
        EXPECT_EQ(qn2scan::readVersion(c.text, &v), c.versionOk) << c.text;
        if (c.versionOk) {
            EXPECT_EQ(v, c.version) << c.text;
        }
        // Checked for failed versions too, as the count does not depend on finding one.
        EXPECT_EQ(qn2scan::countDataLines(c.text), c.lines) << c.text;
    }
    const std::string_view text = "VERS:3\n\n    0 t:010000 V:4 \n";
    // The position returned is that of the t: field, not the start of its line, and the search
    // includes the position it starts from. A loop over the lines must therefore step past each
    // hit, or it would find the same one again.
    EXPECT_EQ(qn2scan::findDataLine(text, 0), text.find("t:"));
    EXPECT_EQ(qn2scan::findDataLine(text, text.find("t:") + 1), std::string_view::npos);
    EXPECT_EQ(qn2scan::findDataLine(text, text.find("t:")), text.find("t:"));
}

}  // namespace

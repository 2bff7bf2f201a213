// Rounding and the marker cutter that reads fields out of fetched pages and tool replies.

#include "platform/QMMiscLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

TEST(QMMiscLib, QMroundfHalvesGoTowardZeroAndTheRestToTheNearest) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kTop = 2147483648.0f;  // the 32-bit limit as the nearest float
    const struct {
        float in;
        float out;
    } cases[] = {
        {0.5f, 0.0f},
        {1.5f, 1.0f},
        {-1.5f, -1.0f},
        {0.51f, 1.0f},
        {-0.51f, -1.0f},
        {-3.7f, -4.0f},
        {2.5f, 2.0f},
        {-2.5f, -2.0f},
        {2.6f, 3.0f},
        {-0.7f, -1.0f},
        {0.0f, 0.0f},
        {-0.0f, 0.0f},
        {0.49f, 0.0f},
        {-0.49f, 0.0f},
        {3.0f, 3.0f},
        {-7.0f, -7.0f},
        {99.5f, 99.0f},
        {99.500008f, 100.0f},
        {8388607.5f, 8388607.0f},  // the largest float with a half
        {16777216.0f, 16777216.0f},
        {2147483520.0f, 2147483520.0f},  // the largest float below the limit
        {1e10f, kTop},
        {-1e10f, -kTop},
        {kInf, kTop},
        {-kInf, -kTop},
        {std::numeric_limits<float>::max(), kTop},
        {std::numeric_limits<float>::denorm_min(), 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        // EXPECT_EQ compares exactly, with no tolerance for a near miss. Because -0.0f equals
        // 0.0f, the sign of a zero result is not checked.
        EXPECT_EQ(QMMiscLib::QMroundf(c.in), c.out);
    }
    // NaN has no nearest whole number and compares false with any limit, so its result of 0 is
    // checked apart from the ranges above.
    EXPECT_EQ(QMMiscLib::QMroundf(std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

// Chooses which of the two cutter functions a row calls; they take the same arguments.
enum class Case { Insensitive, Sensitive };

// What one call must give back. The cursor is checked after a failed call too, because the next
// call starts from whatever the failure left there.
struct Step {
    std::optional<const char*> text;  // nullopt: no text found (a null string)
    QMSearchRange cursor;             // the cursor after the call
};

// One source text with the calls made on it in turn. The steps share a cursor, so a step's
// expected values depend on the steps before it.
struct CutCase {
    const char* name;
    const char* left;
    const char* right;
    const char* source;
    Case sensitivity;
    qsizetype length;      // -1: the source's length
    QMSearchRange cursor;  // before the first call; {-1, -1}: the whole source
    std::vector<Step> steps;
};

// In the first row, ">" is found at 3 and "</td>" at 6, so the text is "12" and the cursor moves
// behind the right marker to 11, with 22 - 11 = 11 characters left. When the left marker is
// missing the cursor becomes {0, 0}; when just the right one is missing it becomes the left
// marker's own range, as {3, 1} in the case-sensitive row.
const std::vector<CutCase>& cutCases() {
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<CutCase> cases = {
        {"two table cells",
         ">",
         "</td>",
         "<td>12</td><td>34</td>",
         Case::Insensitive,
         -1,
         {-1, -1},
         {{"12", {11, 11}}, {"34", {22, 0}}, {std::nullopt, {0, 0}}}},
        {"markers in another case",
         ">",
         "</td>",
         "<TD>12</TD><TD>34</TD>",
         Case::Insensitive,
         -1,
         {-1, -1},
         {{"12", {11, 11}}, {"34", {22, 0}}}},
        {"case-sensitive markers in another case",
         ">",
         "</td>",
         "<TD>12</TD>",
         Case::Sensitive,
         -1,
         {-1, -1},
         {{std::nullopt, {3, 1}}}},
        {"case-insensitive left marker",
         "<b>",
         "</B>",
         "Temp: <B>21.5</b> C",
         Case::Insensitive,
         -1,
         {-1, -1},
         {{"21.5", {17, 2}}}},
        {"case-sensitive left marker missing",
         "<b>",
         "</B>",
         "Temp: <B>21.5</b> C",
         Case::Sensitive,
         -1,
         {-1, -1},
         {{std::nullopt, {0, 0}}}},
        {"missing right marker keeps the left marker's range",
         "=",
         ";",
         "a=1 b=2",
         Case::Insensitive,
         -1,
         {-1, -1},
         // the next call searches only that range, so it never reaches "b="
         {{std::nullopt, {1, 1}}, {std::nullopt, {1, 1}}}},
        {"equal quote markers walk the quoted fields",
         "\"",
         "\"",
         "\"one\" \"two\" \"\" \"four\"",
         Case::Sensitive,
         -1,
         {-1, -1},
         {{"one", {5, 16}},
          {"two", {11, 10}},
          {"", {14, 7}},
          {"four", {21, 0}},
          {std::nullopt, {0, 0}}}},
        {"touching markers give an empty text",
         "[",
         "]",
         "x[]y",
         Case::Insensitive,
         -1,
         {-1, -1},
         {{"", {3, 1}}}},
        {"the right marker is searched after the left one",
         "ab",
         "b",
         "abXb",
         Case::Insensitive,
         -1,
         {-1, -1},
         {{"X", {4, 0}}}},
        {"the right marker may lie beyond the cursor's range",
         "<",
         ">",
         "<abc>",
         Case::Insensitive,
         -1,
         {0, 1},
         {{"abc", {5, 0}}}},
        {"a length shorter than the text ends the search",
         "<",
         ">",
         "<a><b>",
         Case::Insensitive,
         3,
         {0, 3},
         {{"a", {3, 0}}, {std::nullopt, {0, 0}}}},
        {"a length beyond the text is the text's length",
         "<",
         ">",
         "<a>",
         Case::Insensitive,
         100,
         {0, 100},
         {{"a", {3, 0}}}},
        {"a stale cursor beyond the text finds nothing",
         "<",
         ">",
         "ab<x>",
         Case::Insensitive,
         -1,
         {100, 50},
         {{std::nullopt, {0, 0}}}},
        {"a stale cursor reaching beyond the text is cut to it",
         "<",
         ">",
         "ab<x>",
         Case::Insensitive,
         -1,
         {2, 1000},
         {{"x", {5, 0}}}},
        {"a negative cursor is cut to the text",
         "<",
         ">",
         "<x>",
         Case::Insensitive,
         -1,
         {-5, -5},
         {{std::nullopt, {0, 0}}}},
        {"an empty left marker is never found",
         "",
         ">",
         "<x>",
         Case::Insensitive,
         -1,
         {-1, -1},
         {{std::nullopt, {0, 0}}}},
        {"an empty right marker is never found",
         "<",
         "",
         "<x>",
         Case::Insensitive,
         -1,
         {-1, -1},
         {{std::nullopt, {0, 1}}}},
        {"empty source", "<", ">", "", Case::Insensitive, -1, {-1, -1}, {{std::nullopt, {0, 0}}}},
    };
    return cases;
}

TEST(QMMiscLib, CutterWalksTheFieldsBetweenMarkers) {
    for (const CutCase& c : cutCases()) {
        SCOPED_TRACE(c.name);
        const QString source = QString::fromUtf8(c.source);
        // A negative length in the table stands for the whole text; other values go through
        // unchanged, even 100 for a text of three characters.
        const qsizetype length = c.length < 0 ? source.size() : c.length;
        // A copy, since the table is const and the cutter moves the cursor it is given.
        QMSearchRange cursor = c.cursor;
        // Both fields must be -1 to mean the whole source. The row with {-5, -5} therefore reaches
        // the cutter as written.
        if (cursor.location == -1 && cursor.length == -1) cursor = {0, source.size()};
        int call = 0;
        for (const Step& step : c.steps) {
            // Counts from 1, so a failure names the row and which of its calls went wrong.
            SCOPED_TRACE(++call);
            const QString found = c.sensitivity == Case::Sensitive
                                      ? QMMiscLib::getStringWithLeftBoundSens(
                                            QString::fromUtf8(c.left), QString::fromUtf8(c.right),
                                            source, length, cursor)
                                      : QMMiscLib::getStringWithLeftBound(
                                            QString::fromUtf8(c.left), QString::fromUtf8(c.right),
                                            source, length, cursor);
            if (step.text) {
                // An empty text between touching markers must differ from no text at all.
                // EXPECT_EQ alone would not show it, because a null QString equals an empty one.
                EXPECT_FALSE(found.isNull());  // found, even when empty
                EXPECT_EQ(found, QString::fromUtf8(*step.text));
            } else {
                EXPECT_TRUE(found.isNull()) << found.toStdString();
            }
            EXPECT_EQ(cursor.location, step.cursor.location);
            EXPECT_EQ(cursor.length, step.cursor.length);
        }
    }
}

// A cursor kept from a longer reply must not read past a shorter one.
TEST(QMMiscLib, CursorFromALongerTextIsSafeOnAShorterOne) {
    const QString longer = QStringLiteral("\"aaaaaaaaaaaaaaaaaaaa\" \"bbbbbbbbbbbbbbbbbbbbbbbb\"");
    // Starts with the whole longer text. The first cut ends behind the second quote, at 1 + 20 + 1
    // = 22.
    QMSearchRange cursor{0, longer.size()};
    // An ASSERT, because the rest means nothing unless this call has really moved the cursor.
    ASSERT_EQ(QMMiscLib::getStringWithLeftBound("\"", "\"", longer, longer.size(), cursor),
              QString(20, QChar('a')));
    // Seven characters long, so the cursor at 22 starts well behind its end.
    const QString shorter = QStringLiteral("\"c\" \"d\"");
    // The cursor now lies beyond the shorter text; the stale length is passed too.
    const QString found =
        QMMiscLib::getStringWithLeftBound("\"", "\"", shorter, longer.size(), cursor);
    // Although the shorter text holds quoted fields, the stale cursor must not find them. It falls
    // back to {0, 0}, the same result as for a missing left marker.
    EXPECT_TRUE(found.isNull());
    EXPECT_EQ(cursor.location, 0);
    EXPECT_EQ(cursor.length, 0);
}

}  // namespace

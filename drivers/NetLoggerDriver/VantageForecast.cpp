/*
 * Turns a forecast rule number into text through two constant tables: a rule's row lists up to
 * three sentence numbers, and forecastText() looks each one up and joins the sentences with
 * blanks. The rows count sentences from 1 so that 0 can mark an unused place. The tables therefore
 * depend on each other's order: a sentence inserted anywhere but at the end shifts the meaning of
 * every row that names a later one.
 */
#include "drivers/NetLoggerDriver/VantageForecast.h"

#include <array>

namespace vantage {

namespace {

// The sentences, numbered from 1 in the rules below.
constexpr const char* kSentences[44] = {
    "Mostly clear and cooler.",
    "Mostly clear with little temperature change.",
    "Mostly clear for 12 hours with little temperature change.",
    "Mostly clear for 12 to 24 hours and cooler.",
    "Partly cloudy and cooler.",
    "Partly cloudy with little temperature change.",
    "Mostly clear and warmer.",
    "Increasing clouds and warmer.",
    "Precipitation possible within 24 to 48 hours.",
    "Increasing clouds with little temperature change.",
    "Precipitation possible within 24 hours.",
    "Precipitation possible within 12 hours.",
    "Increasing winds.",
    "Precipitation possible within 48 hours.",
    "Precipitation possible within 12 to 24 hours.",
    "Windy.",
    "Precipitation possible within 6 to 12 hours.",
    "Precipitation likley.",
    "Clearing and cooler.",
    "Precipitation ending within 6 hours.",
    "Mostly cloudy and cooler.",
    "Precipitation continuing.",
    "Precipitation likely.",
    "Mostly cloudy with little temperature change.",
    "Increasing clouds and cooler.",
    "Precipitation possible and windy within 6 hours.",
    "Precipitation possible within 12 to 24 hours possible wind shift to the W, NW, or N.",
    "Precipitation possible within 6 hours possible wind shift to the W, NW, or N.",
    "Precipitation ending within 12 hours possible wind shift to the W, NW, or N.",
    "Possible wind shift to the W, NW, or N.",
    "Precipitation possible within 24 hours possible wind shift to the W, NW, or N.",
    "Clearing, cooler and windy.",
    "Windy with possible wind shift to the W, NW, or N.",
    "Precipitation possible within 12 hours, possibly heavy at times.",
    "Precipitation ending in 12 to 24 hours.",
    "Precipitation continuing, possible heavy at times.",
    "Precipitation continuing, possibly heavy at times.",
    "Precipitation likely, possibly heavy at times.",
    "Precipitation possible within 6 hours.",
    "Windy",
    "Precipitation possibly heavy at times and ending within 12 hours.",
    "Precipitation possible within 6 to 12 hours, possibly heavy at times.",
    "Precipitation ending within 12 hours.",
    "FORECAST REQUIRES 3 HOURS OF RECENT DATA",
};

// The position in the table is the rule number, so rows can't be moved or dropped. Row 12 is {8,
// 9, 0}: sentences 8 and 9, "Increasing clouds and warmer. Precipitation possible within 24 to 48
// hours." Row 193 alone names sentence 44, the one asking for more data. Each row fills its places
// from the left and starts with a non-zero number, so every valid rule has a text. The size must
// stay kLastForecastRule + 1, because forecastText() checks against that constant.
constexpr std::array<std::array<std::uint8_t, 3>, 197> kRules = {{
    {1, 0, 0},    {2, 0, 0},    {3, 0, 0},    {4, 0, 0},    {2, 0, 0},    {5, 0, 0},
    {6, 0, 0},    {6, 0, 0},    {7, 0, 0},    {6, 0, 0},    {6, 0, 0},    {2, 0, 0},
    {8, 9, 0},    {6, 0, 0},    {2, 0, 0},    {10, 11, 0},  {2, 0, 0},    {6, 0, 0},
    {2, 0, 0},    {10, 12, 0},  {2, 0, 0},    {6, 0, 0},    {2, 0, 0},    {8, 11, 0},
    {7, 13, 0},   {6, 0, 0},    {2, 0, 0},    {8, 12, 13},  {7, 13, 0},   {8, 0, 0},
    {6, 0, 0},    {2, 0, 0},    {8, 12, 13},  {7, 13, 0},   {8, 0, 0},    {6, 0, 0},
    {2, 0, 0},    {8, 12, 13},  {6, 0, 0},    {2, 0, 0},    {7, 14, 0},   {7, 0, 0},
    {6, 0, 0},    {2, 0, 0},    {10, 9, 0},   {10, 0, 0},   {6, 0, 0},    {2, 0, 0},
    {8, 15, 0},   {6, 0, 0},    {2, 0, 0},    {8, 15, 16},  {6, 0, 0},    {2, 0, 0},
    {8, 15, 16},  {6, 0, 0},    {2, 0, 0},    {8, 17, 0},   {6, 0, 0},    {2, 0, 0},
    {8, 17, 16},  {6, 0, 0},    {2, 0, 0},    {8, 15, 16},  {6, 0, 0},    {2, 0, 0},
    {8, 12, 0},   {6, 0, 0},    {2, 0, 0},    {8, 18, 0},   {19, 20, 0},  {6, 0, 0},
    {19, 20, 0},  {2, 0, 0},    {19, 20, 0},  {5, 0, 0},    {6, 0, 0},    {1, 0, 0},
    {19, 20, 0},  {2, 0, 0},    {19, 20, 0},  {1, 0, 0},    {6, 0, 0},    {2, 0, 0},
    {10, 11, 0},  {21, 22, 0},  {6, 0, 0},    {2, 0, 0},    {21, 23, 0},  {24, 22, 0},
    {24, 23, 0},  {6, 0, 0},    {2, 0, 0},    {25, 26, 0},  {10, 26, 0},  {21, 22, 13},
    {6, 0, 0},    {2, 0, 0},    {21, 23, 13}, {24, 22, 13}, {24, 23, 13}, {6, 0, 0},
    {2, 0, 0},    {25, 27, 0},  {10, 27, 0},  {6, 0, 0},    {2, 0, 0},    {25, 28, 0},
    {10, 28, 0},  {21, 29, 0},  {21, 30, 0},  {24, 29, 0},  {24, 30, 0},  {21, 29, 0},
    {6, 0, 0},    {2, 0, 0},    {21, 31, 0},  {24, 29, 0},  {24, 31, 0},  {32, 20, 0},
    {32, 0, 0},   {21, 20, 33}, {21, 33, 0},  {32, 0, 0},   {6, 0, 0},    {2, 0, 0},
    {24, 12, 16}, {6, 0, 0},    {2, 0, 0},    {25, 34, 16}, {21, 20, 16}, {6, 0, 0},
    {2, 0, 0},    {21, 12, 16}, {21, 35, 0},  {21, 0, 0},   {21, 36, 16}, {6, 0, 0},
    {2, 0, 0},    {21, 17, 16}, {24, 37, 16}, {6, 0, 0},    {2, 0, 0},    {24, 17, 16},
    {6, 0, 0},    {2, 0, 0},    {10, 34, 16}, {21, 16, 0},  {21, 37, 16}, {6, 0, 0},
    {2, 0, 0},    {21, 38, 16}, {24, 37, 16}, {24, 38, 16}, {6, 0, 0},    {2, 0, 0},
    {25, 39, 16}, {10, 39, 40}, {25, 22, 33}, {6, 0, 0},    {2, 0, 0},    {21, 23, 33},
    {24, 22, 33}, {24, 23, 33}, {25, 39, 33}, {6, 0, 0},    {2, 0, 0},    {25, 28, 0},
    {10, 39, 33}, {10, 28, 0},  {6, 0, 0},    {2, 0, 0},    {25, 39, 33}, {10, 39, 33},
    {6, 0, 0},    {2, 0, 0},    {25, 15, 33}, {10, 15, 33}, {21, 41, 33}, {6, 0, 0},
    {2, 0, 0},    {21, 42, 33}, {24, 43, 33}, {24, 42, 33}, {21, 22, 0},  {6, 0, 0},
    {2, 0, 0},    {21, 23, 33}, {24, 22, 0},  {24, 23, 0},  {6, 0, 0},    {2, 0, 0},
    {21, 34, 16}, {44, 0, 0},   {1, 0, 0},    {1, 0, 0},    {1, 0, 0},
}};

}  // namespace

QString forecastText(int rule) {
    // Both ends are tested before the cast to an unsigned index, where -1 would become a huge
    // number. The console sends the rule in one byte, so 197 to 255 can arrive and give an empty
    // string.
    if (rule < 0 || rule > kLastForecastRule) return {};
    QString text;
    for (const std::uint8_t sentence : kRules[static_cast<std::size_t>(rule)]) {
        // A 0 ends the row early; looking it up would read index -1 of kSentences. A row with
        // three sentences, such as {8, 12, 13} for rule 27, ends with the loop instead.
        if (sentence == 0) break;
        // The blank goes in front of the second and third sentence only, so the text neither
        // starts nor ends with one.
        if (!text.isEmpty()) text += QLatin1Char(' ');
        // Down by one, as the rows count from 1 and the array from 0: number 44 reads
        // kSentences[43], the last.
        text += QLatin1String(kSentences[sentence - 1]);
    }
    return text;
}

}  // namespace vantage

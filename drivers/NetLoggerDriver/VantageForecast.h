#pragma once
// The console's forecast: the rule number of the LOOP packet turned into its text.
// The texts are kept as the console's makers wrote them, slips included, since
// pages and uploads already show them that way.
//
// Thread-safety: pure functions over constant tables.

#include <QString>
#include <cstdint>

namespace vantage {

/// Rule numbers run from 0 to this.
inline constexpr int kLastForecastRule = 196;

/// The text of a rule (one to three sentences joined by one blank); an empty
/// string for a number outside 0 to kLastForecastRule.
QString forecastText(int rule);

}  // namespace vantage

#pragma once
// The texts of the instruments: numbers shown in the user's locale with printf's
// rounding, whole numbers truncated the way the instruments truncate them, and
// titles looked up in the program's string table.
//
// Thread-safety: stateless; every function may be called from any thread.

#include <QString>

namespace GaugeText {

/// printf's "%.<decimals>f" of `value` with the user's decimal sign (no digit
/// grouping): 1013.2 with 2 decimals is "1013.20", or "1013,20" in a German locale.
QString fixed(double value, int decimals);

/// printf's "%i".
QString whole(int value);

/// `value` truncated toward zero, saturating at the int range; NaN gives 0. (A plain
/// cast of a value beyond the range is undefined.)
int truncated(double value);

/// The title `key` from the program's string table; the key itself when the table
/// has no entry for it.
QString lookUp(const char* key);

}  // namespace GaugeText

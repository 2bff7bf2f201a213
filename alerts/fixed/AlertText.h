#pragma once
// The fixed alerts' texts: log lines and SMS texts looked up in the program's string
// table (the English text is the key, so a missing entry shows it), with their "%@"
// places filled in turn, and the local clock times they quote.
//
// Thread-safety: stateless; every function may be called from any thread.

#include <QString>
#include <initializer_list>

namespace alerttext {

/// The string-table text of `key` with each "%@" replaced by the next argument; a
/// "%@" left without an argument stays as it is.
QString tr(const char* key, std::initializer_list<QString> args = {});

/// An instant (seconds since 1970) as local clock time in a strftime pattern.
QString localTime(double secondsSince1970, const char* pattern);

/// The local hour of day (0 to 23) of an instant.
int localHour(double secondsSince1970);

}  // namespace alerttext

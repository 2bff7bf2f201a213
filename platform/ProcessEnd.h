#pragma once
// Ending the process at once: the one way the program stops without its orderly
// quit (no saving, no closing of devices, no destructors). The watchdog uses it for
// a hung program, start-up for the checks that cannot go on, and the fatal alerts
// after the user chose to quit. A relauncher left running starts the program again;
// callers that must not be restarted stop it first.
//
// Tests install a hook: the end is then reported to the hook and the call returns,
// so a caller must not rely on endProcessNow() never returning.
//
// Thread-safety: both functions may be called from any thread.

#include <QString>
#include <functional>

namespace qnd {

/// Writes `reason` to the error stream and ends the process with `exitCode` at
/// once; with a hook installed, calls the hook instead and returns.
void endProcessNow(const QString& reason, int exitCode = 1);

/// What a test observes instead of the end (reason, exit code); an empty function
/// restores the real end.
using EndProcessHook = std::function<void(const QString& reason, int exitCode)>;
void setEndProcessHook(EndProcessHook hook);

}  // namespace qnd

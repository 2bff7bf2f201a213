#pragma once
// The program's console trace. Every console line of the main program goes through
// QNDLog, which writes it when the verbose flag or the force flag is set. The
// verbose flag starts set and nothing clears it; holding Shift at launch sets the
// force flag (CheckForceVerbose).
//
// Thread-safety: both functions may be called from any thread; the flags are
// atomic and written at most once.

#include <QString>
#include <Qt>

/// Writes one line to the console trace (through Qt's message handler, at info
/// level). The text is written as it is: nothing in it is taken as a format.
void QNDLog(const QString& text);

/// Sets the force flag when Shift is held now. Called once, early at start-up.
/// Does nothing without a QGuiApplication (no keyboard to ask).
void CheckForceVerbose();

/// CheckForceVerbose with the modifier keys given (what it asks the keyboard for).
void CheckForceVerboseWith(Qt::KeyboardModifiers modifiers);

bool isVerboseForced();

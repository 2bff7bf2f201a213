#pragma once
// Whether anyone can see the program's windows. Under the offscreen or minimal Qt
// platform (a test run, a machine without a desktop) a window is drawn where no
// screen shows it: a question asked in one waits for an answer that never comes.
//
// Thread-safety: any thread, once the application object exists.

/// True when the program runs without a display to show its windows on.
bool noDisplayToShowWindows();

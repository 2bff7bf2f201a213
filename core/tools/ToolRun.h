#pragma once
// One call of an outside tool that the caller waits for: started from an argument
// list (never a shell), given a time limit, and ended when it overruns it.
//
// While it waits, the calling thread's event loop goes on turning (without user
// input), so timers fire and windows redraw; a tool that hangs costs at most its
// limit and never freezes the thread that asked.
//
// Thread-safety: runs on the calling thread, which needs no running loop of its own;
// no shared state.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct [[nodiscard]] ToolRunResult {
    bool started = false;   ///< false: the executable could not be started
    bool timedOut = false;  ///< it overran its limit and was ended
    bool crashed = false;   ///< it ended on a signal of its own
    int exitCode = 0;
    QByteArray output;  ///< its standard output, when that went to a pipe
    QString error;      ///< why it could not be started or crashed
};

struct ToolRunRequest {
    QString program;
    QStringList arguments;
    QString workingFolder;  ///< empty: the caller's
    /// Standard output goes to this file (which must exist) instead of a pipe.
    QString outputFile;
    int limit_ms = 10000;
};

/// Runs the tool and waits for its end or its limit.
ToolRunResult runToolToEnd(const ToolRunRequest& request);

#pragma once
// The console trace as the data store sees it: diagnostics that belong on the
// program's console rather than in the log window (unknown quantity codes,
// out-of-bounds indexes, month loading). The store does not know the log
// service; the program installs a hook that hands the lines to it at start-up.
// Until then, and after the hook is cleared, lines go to standard error.
//
// Thread-safety: write() and setHook() may be called from any thread; the hook
// runs on the writing thread and must not call setHook().

#include <QString>
#include <functional>

class StoreTrace {
public:
    using Hook = std::function<void(const QString& line)>;

    /// Installs the receiver of every trace line; an empty hook restores standard error.
    static void setHook(Hook hook);
    static void write(const QString& line);
};

#pragma once
// The gaps in the station location's minutes that the station's archive still owes an
// answer for. A catch-up's gap is owed from the moment the archive is asked until it
// has been read for it (a minute it then did not answer is one the station does not
// hold), so that a download that fails, and a quit or a crash in the middle of one,
// leave the gap to be asked for again: after the driver's hold, and at the next start.
//
// File: "ArchiveGaps.txt" in the location's folder, one gap a line, the first and the
// last missing minute in whole seconds since 1970 (decimal, C locale) with one blank
// between; written whole and atomically at every change, and removed when nothing is
// owed. A line that does not read so is left out.
//
// Thread-safety: none of its own; the data manager uses it on the main thread.

#include <QString>
#include <optional>
#include <vector>

#include "platform/Status.h"

class OwedArchiveGaps {
public:
    /// A run of missing minutes, by the starts of its first and last minute.
    struct Gap {
        double first = 0.0;
        double last = 0.0;
    };

    /// Reads the file at `path`, which later changes rewrite; nothing is owed when
    /// the file is missing. An empty path keeps the gaps in memory only.
    [[nodiscard]] qnd::Status load(const QString& path);

    /// The minutes first..last are owed (joined with owed gaps they touch). Saved.
    [[nodiscard]] qnd::Status owe(double first, double last);
    /// The archive was read for first..last: no minute of it is owed any more. Saved.
    [[nodiscard]] qnd::Status answered(double first, double last);
    /// The archive could not be read: no gap is asked for again before `at`.
    void holdUntil(double at) { holdUntil_ = at; }

    /// The oldest owed gap, once the hold has ended at `now`.
    std::optional<Gap> due(double now) const;
    const std::vector<Gap>& gaps() const { return gaps_; }
    /// When the archive may be asked again (0: at once).
    double heldUntil() const { return holdUntil_; }

private:
    [[nodiscard]] qnd::Status save() const;

    QString path_;
    std::vector<Gap> gaps_;  ///< oldest first, apart from one another
    double holdUntil_ = 0.0;
};

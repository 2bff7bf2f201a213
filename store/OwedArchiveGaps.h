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
// owed. A time written with decimals is read as the minute it falls in. A line that
// does not name a gap is left out and the rest kept; load() says which.
//
// What can be owed is bounded: no gap is longer than a station's archive can hold,
// and the data manager keeps, at its start, only minutes after its first month and
// before the minute in progress (keepWithin()). However a file was damaged, a gap
// asked for again is one catch-up of at most kLongestArchiveMinutes minutes.
//
// Thread-safety: none of its own; the data manager uses it on the main thread.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/Status.h"

class OwedArchiveGaps {
public:
    /// The most minutes a station's archive holds back from its newest record: the
    /// network logger's 2,560 records (512 pages of five) at its longest archive
    /// period, two hours, which is about 213 days. The other logger keeps 175 records
    /// of at most a day. A minute further back than this is in no archive any more.
    static constexpr int kLongestArchiveMinutes = 2560 * 120;

    /// A run of missing minutes, by the starts of its first and last minute.
    struct Gap {
        double first = 0.0;
        double last = 0.0;
    };

    /// Reads the file at `path`, which later changes rewrite; nothing is owed when
    /// the file is missing. An empty path keeps the gaps in memory only. Lines that
    /// name no gap (not two times, or the first after the last) are left out and the
    /// gaps of the others kept: the status is then InvalidData, its message naming
    /// the lines. Any other failure keeps nothing.
    [[nodiscard]] qnd::Status load(const QString& path);

    /// What keepWithin() did.
    struct Kept {
        qnd::Status saved;
        /// A gap reached before `earliest` or after `latest`.
        bool cut = false;
        /// A gap lay wholly before `earliest` or after `latest`: nothing of it is kept.
        bool dropped = false;
        /// A gap reached beyond them with minutes between them: of those, what
        /// `stillMissing` found is kept.
        bool partlyKept = false;
    };
    /// Keeps only the minutes from `earliest` to `latest` owed. Of a gap that reached
    /// beyond them, only the runs `stillMissing` finds in what is left of it stay
    /// owed: such a gap was not made by a catch-up as it stands (a damaged file, or a
    /// clock that jumped), so the minutes in it are not all missing. Saved when the
    /// gaps, or the file as it was read, change.
    [[nodiscard]] Kept keepWithin(double earliest, double latest,
                                  const std::function<std::vector<Gap>(const Gap&)>& stillMissing);

    /// The minutes first..last are owed (joined with owed gaps they touch), the
    /// newest kLongestArchiveMinutes of them at most. Saved.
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
    [[nodiscard]] qnd::Status save();
    QByteArray text() const;

    QString path_;
    std::vector<Gap> gaps_;  ///< oldest first, apart from one another
    double holdUntil_ = 0.0;
    /// The file holds what text() gives.
    bool fileCurrent_ = true;
};

#pragma once
// The console's archive log: the close times of the records it holds, oldest first.
// A record appears at every period boundary the console clock passes; the log holds
// at most 2560 records (512 pages) and then forgets the oldest. Record contents come
// from the weather model when a dump asks for them.
// Thread-safety: none; used on the simulator's one thread.

#include <QList>
#include <deque>

namespace consolesim {

class ArchiveLog {
public:
    static constexpr int kCapacity = 2560;

    /// Fills the log with `count` records, the newest closing at or before `now`.
    void fill(qint64 now, int period_s, int count);
    /// Adds the records of every boundary passed up to `now`.
    void catchUp(qint64 now, int period_s);
    /// The clock was set: a jump of more than a period adds no made-up records.
    void clockSet(qint64 now, int period_s);
    /// Empties the log; the next record closes at the next boundary after `now`.
    void clear(qint64 now, int period_s);

    int size() const { return static_cast<int>(times_.size()); }
    /// Record close times after `after` (all of them for a negative `after`), oldest first.
    QList<qint64> timesAfter(qint64 after) const;
    /// Where the console would write its next record (0 to 2559).
    int nextIndex() const { return static_cast<int>(written_ % kCapacity); }

private:
    void push(qint64 t);

    std::deque<qint64> times_;
    qint64 last_ = 0;  ///< the newest boundary handled
    unsigned long long written_ = 0;
};

}  // namespace consolesim

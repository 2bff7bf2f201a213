/*
 * Holds archive close times in a queue, with last_ marking how far the clock has been dealt with.
 * catchUp() adds the boundaries after that mark, while clockSet() and clear() can move it without
 * adding records. written_ also counts forgotten records, which gives the next write position.
 */
#include "ArchiveLog.h"

#include <cmath>

namespace consolesim {

namespace {
qint64 boundaryAtOrBefore(qint64 t, int period_s) {
    // Rounds down to a multiple of the period: 1000 with a period of 300 gives 900.
    return static_cast<qint64>(std::floor(static_cast<double>(t) / period_s)) * period_s;
}
}  // namespace

void ArchiveLog::push(qint64 t) {
    times_.push_back(t);
    ++written_;
    while (times_.size() > static_cast<size_t>(kCapacity)) times_.pop_front();
    last_ = t;
}

void ArchiveLog::fill(qint64 now, int period_s, int count) {
    times_.clear();
    written_ = 0;
    const qint64 newest = boundaryAtOrBefore(now, period_s);
    // Matters when count is 0: nothing is pushed, and the next record is still the one after
    // `newest`.
    last_ = newest - static_cast<qint64>(count) * period_s;
    for (int i = count - 1; i >= 0; --i) push(newest - static_cast<qint64>(i) * period_s);
}

void ArchiveLog::catchUp(qint64 now, int period_s) {
    const qint64 newest = boundaryAtOrBefore(now, period_s);
    if (newest <= last_) return;
    // last_ may lie off the grid after a change of period: 900 with a new period of 600 rounds to
    // 600, so the next record closes at 1200.
    qint64 next = boundaryAtOrBefore(last_, period_s) + period_s;
    // A long jump only needs the records the log can still hold.
    const qint64 oldestKept = newest - static_cast<qint64>(kCapacity - 1) * period_s;
    if (next < oldestKept) {
        // Skipped records still count as written, so nextIndex() ends where pushing them all would
        // have left it. With a period of 60, going from 0 to 180000 skips 440 and pushes 2560,
        // 3000 in all.
        written_ += static_cast<unsigned long long>((oldestKept - next) / period_s);
        next = oldestKept;
    }
    for (qint64 t = next; t <= newest; t += period_s) push(t);
}

void ArchiveLog::clockSet(qint64 now, int period_s) {
    // After a step back last_ stays, so no record is added until the clock passes it again.
    if (now - last_ > period_s) last_ = boundaryAtOrBefore(now, period_s);
}

void ArchiveLog::clear(qint64 now, int period_s) {
    times_.clear();
    written_ = 0;
    last_ = boundaryAtOrBefore(now, period_s);
}

QList<qint64> ArchiveLog::timesAfter(qint64 after) const {
    QList<qint64> out;
    for (const qint64 t : times_)
        if (after < 0 || t > after) out.append(t);
    return out;
}

}  // namespace consolesim

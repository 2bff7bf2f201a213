/*
 * Keeps the list of archive gaps still owed, in memory and in a text file with one "first last"
 * pair per line. Both ends of a gap are missing minutes themselves, given as the second the minute
 * starts. load replaces the list, owe adds to it, answered and keepWithin take minutes out, and
 * due offers the oldest gap. Changes after loading go to disk through save, and fileCurrent_
 * remembers whether the file matches the list, so that keepWithin can write it again when it does
 * not.
 */
#include "store/OwedArchiveGaps.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/SafeFile.h"

namespace {

constexpr double kMinute = 60.0;

double minuteOf(double t) {
    return std::floor(t / kMinute) * kMinute;
}

/// The minute a time in seconds since 1970 falls in: whole, or with decimals as the
/// catch-up's own times have them.
std::optional<double> minuteNamed(const QByteArray& word) {
    // The whole word must be a number, so "60x" is refused. from_chars also accepts "inf" and
    // "nan", hence the separate finiteness test.
    double value = 0.0;
    const char* end = word.constData() + word.size();
    const auto [at, error] = std::from_chars(word.constData(), end, value);
    if (error != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return minuteOf(value);
}

/// Oldest first, with gaps that overlap or touch (the minute after one is the first
/// of the other) made one.
void join(std::vector<OwedArchiveGaps::Gap>& gaps) {
    // The loop compares a gap only with the last joined one, which is enough only when the gaps
    // come in order of their first minute.
    std::sort(gaps.begin(), gaps.end(),
              [](const OwedArchiveGaps::Gap& a, const OwedArchiveGaps::Gap& b) {
                  return a.first < b.first;
              });
    std::vector<OwedArchiveGaps::Gap> joined;
    for (const OwedArchiveGaps::Gap& g : gaps) {
        // With 0 to 120 in the list, a gap from 180 is joined and one from 240 stays apart, since
        // minute 180 is not missing. The later end is kept because a gap can lie wholly inside the
        // one before.
        if (!joined.empty() && g.first <= joined.back().last + kMinute) {
            joined.back().last = std::max(joined.back().last, g.last);
        } else {
            joined.push_back(g);
        }
    }
    gaps = std::move(joined);
}

bool sameGaps(const std::vector<OwedArchiveGaps::Gap>& a,
              const std::vector<OwedArchiveGaps::Gap>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const OwedArchiveGaps::Gap& x, const OwedArchiveGaps::Gap& y) {
                          return x.first == y.first && x.last == y.last;
                      });
}

}  // namespace

qnd::Status OwedArchiveGaps::load(const QString& path) {
    path_ = path;
    gaps_.clear();
    fileCurrent_ = true;
    if (path_.isEmpty()) return qnd::Status::success();
    const qnd::Result<QByteArray> read = qnd::safefile::readWhole(path_);
    // No file means no gaps: save removes the file when the list becomes empty.
    if (read.status.isNotFound()) return qnd::Status::success();
    if (!read.ok()) return read.status;
    int lineNumber = 0;
    int leftOut = 0;
    int firstLeftOut = 0;
    for (const QByteArray& line : read.value.split('\n')) {
        // Counted before blank lines are skipped, so the number in the message matches the line in
        // the file.
        ++lineNumber;
        const QByteArray words = line.simplified();
        if (words.isEmpty()) continue;
        const QList<QByteArray> times = words.split(' ');
        if (times.size() == 2) {
            const std::optional<double> first = minuteNamed(times[0]);
            const std::optional<double> last = minuteNamed(times[1]);
            if (first && last && *first <= *last) {
                gaps_.push_back({*first, *last});
                continue;
            }
        }
        if (leftOut++ == 0) firstLeftOut = lineNumber;
    }
    join(gaps_);
    // Compared after joining, so overlapping gaps, decimals or refused lines mark the file as out
    // of date, and the next keepWithin rewrites it even if it cuts nothing.
    fileCurrent_ = text() == read.value;
    if (leftOut == 0) return qnd::Status::success();
    const QString which = leftOut == 1
                              ? QStringLiteral("line %1 names no gap").arg(firstLeftOut)
                              : QStringLiteral("%1 lines name no gap, the first of them line %2")
                                    .arg(leftOut)
                                    .arg(firstLeftOut);
    return qnd::Status::invalidData(
        QStringLiteral("\"%1\": %2 (a first and a last missing minute in seconds since 1970, "
                       "the first not after the last); %3 left out, the gaps on the other lines "
                       "are kept.")
            .arg(path_, which,
                 leftOut == 1 ? QStringLiteral("it is") : QStringLiteral("they are")));
}

OwedArchiveGaps::Kept OwedArchiveGaps::keepWithin(
    double earliest, double latest,
    const std::function<std::vector<Gap>(const Gap&)>& stillMissing) {
    // Rounds inwards at both ends: 61 to 299 becomes 120 to 240, so no minute starting outside the
    // range is kept.
    earliest = std::ceil(earliest / kMinute) * kMinute;
    latest = minuteOf(latest);
    Kept result;
    std::vector<Gap> kept;
    for (const Gap& g : gaps_) {
        const Gap within{std::max(g.first, earliest), std::min(g.last, latest)};
        // A gap wholly in range is kept as it stands, without asking stillMissing.
        if (within.first == g.first && within.last == g.last) {
            kept.push_back(g);
            continue;
        }
        result.cut = true;
        // Clamping a gap outside the range turns its ends round: 0 to 120 with an earliest of 600
        // becomes 600 to 120.
        if (within.last < within.first) {
            result.dropped = true;
            continue;
        }
        result.partlyKept = true;
        // The callback may split the remainder into several runs or return none; each is clamped
        // so that it cannot bring back minutes just cut off.
        for (Gap run : stillMissing(within)) {
            run.first = std::max(run.first, within.first);
            run.last = std::min(run.last, within.last);
            if (run.first <= run.last) kept.push_back(run);
        }
    }
    join(kept);
    const bool changed = !sameGaps(kept, gaps_);
    gaps_ = std::move(kept);
    // Also writes an unchanged list when the last save failed or the loaded text differed. Without
    // a write, result.saved keeps its initial value.
    if (changed || !fileCurrent_) result.saved = save();
    return result;
}

qnd::Status OwedArchiveGaps::owe(double first, double last) {
    Gap joined{minuteOf(first), minuteOf(last)};
    std::vector<Gap> kept;
    // Every gap that overlaps or touches the new one is absorbed into it, and the widened gap is
    // what the following gaps are compared with.
    for (const Gap& g : gaps_) {
        // Touching gaps (the minute after one is the first of the other) become one.
        if (g.last + kMinute < joined.first || joined.last + kMinute < g.first) {
            kept.push_back(g);
            continue;
        }
        joined.first = std::min(joined.first, g.first);
        joined.last = std::max(joined.last, g.last);
    }
    // Minutes further back than any station's archive reaches are not asked for.
    joined.first = std::max(joined.first, joined.last - kMinute * (kLongestArchiveMinutes - 1));
    kept.push_back(joined);
    // Only the order needs restoring, as the new gap was appended at the end and overlaps were
    // merged above.
    std::sort(kept.begin(), kept.end(),
              [](const Gap& a, const Gap& b) { return a.first < b.first; });
    gaps_ = std::move(kept);
    return save();
}

// Removes the answered minutes, both ends included, and may split a gap: 0 to 600 answered for 120
// to 240 leaves 0 to 60 and 300 to 600. An answer that changes nothing causes no write.
qnd::Status OwedArchiveGaps::answered(double first, double last) {
    std::vector<Gap> kept;
    for (const Gap& g : gaps_) {
        if (g.last < first || last < g.first) {
            kept.push_back(g);
            continue;
        }
        if (g.first < first) kept.push_back({g.first, minuteOf(first) - kMinute});
        if (last < g.last) kept.push_back({minuteOf(last) + kMinute, g.last});
    }
    if (sameGaps(kept, gaps_)) return qnd::Status::success();
    gaps_ = std::move(kept);
    return save();
}

// The front is the oldest gap because each method that changes the list leaves it sorted. The gap
// stays owed after being handed out, until answered or keepWithin removes it.
std::optional<OwedArchiveGaps::Gap> OwedArchiveGaps::due(double now) const {
    if (gaps_.empty() || now < holdUntil_) return std::nullopt;
    return gaps_.front();
}

QByteArray OwedArchiveGaps::text() const {
    // Printed from the double itself: every owed minute is a whole number of seconds,
    // and no conversion to an integer type can overflow.
    QByteArray out;
    for (const Gap& g : gaps_) {
        // Plain digits without exponent or decimals; load compares this text byte for byte with
        // the file.
        out +=
            QByteArray::number(g.first, 'f', 0) + ' ' + QByteArray::number(g.last, 'f', 0) + '\n';
    }
    return out;
}

qnd::Status OwedArchiveGaps::save() {
    // Without a path the gaps live in memory only.
    if (path_.isEmpty()) return qnd::Status::success();
    qnd::Status saved;
    if (gaps_.empty()) {
        QFile file(path_);
        if (file.exists() && !file.remove()) {
            saved = qnd::Status::ioError(
                QStringLiteral("Couldn't remove \"%1\": %2").arg(path_, file.errorString()));
        }
    } else {
        saved = qnd::safefile::writeWhole(path_, text());
    }
    // A failed write leaves the new list in memory and marks the file as stale.
    fileCurrent_ = saved.ok();
    return saved;
}

// The station's catch-up after an outage: the gap fill of the station's location asks
// the station's archive for the missing minutes (read aside, on the station driver
// thread), merges the answers with the minutes that passed meanwhile, keeps the gaps
// the archive could not be read for, and asks for them again after the driver's hold
// and after the next start.

#include <QObject>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/QueuedCall.h"
#include "store/ArchiveCatchUp.h"
#include "store/DataManagerHost.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/QNDDataManagerGapFill.h"
#include "store/SampleIndex.h"
#include "store/StationHistorySource.h"

QNDDataManager::~QNDDataManager() {
    // A download under way reads into its catch-up, never into this object; it is
    // stopped and waited for here, so that its pause of the driver thread ends while
    // the station's history source is still there.
    if (catchUp_ && catchUp_->job) {
        catchUp_->job->cancel();
        catchUp_->job->waitUntilEnded();
    }
    catchUp_.reset();
}

void QNDDataManager::startCatchUp(const std::shared_ptr<GapFill>& fill) {
    // The minutes filled count back from the newest reading's time, so the archive is
    // asked from the first of them: an index of the gap would name another minute
    // where the clock moved in it.
    const double first = fill->firstMissing();
    const double last = fill->lastMissing();
    const ArchiveRequest request{first, now(), first, fill->m + 1};
    // What the driver continues its rain totals from: the stored minute before the gap.
    ArchiveCatchUp::StoredEnd storedEnd;
    if (fill->owed) {
        storedEnd.last_good_date = first - 60.0;
        storedEnd.last_raw_rain_mm =
            fill->old.has(SampleField::RainTotal) ? fill->old.total_rain_in_mm : 0.0f;
    } else if (fill->old.time_of_sample > 0.0) {
        // The reading before the gap by its own time: an index counts wall-clock
        // minutes, an hour off where the clock moved back between the two.
        storedEnd.last_good_date = fill->old.time_of_sample;
        storedEnd.last_raw_rain_mm = fill->old.has(SampleField::RainTotal)
                                         ? fill->old.total_rain_in_mm
                                         : getLastKnownRawRainInMM();
    } else {
        storedEnd.last_good_date = getDateFromIndex(getLastKnownHistoricalSampleIndex());
        storedEnd.last_raw_rain_mm = getLastKnownRawRainInMM();
    }
    fill->sinceBase = getSampleRecordByIndex(0);
    const double newest = last_good_sample_time_.load();
    const double sinceMinute = GapFill::minuteOf(newest) + 60.0;
    // The minutes after the newest reading continue its counter, not the gap's: the
    // rain between the two is in it.
    std::optional<ArchiveCatchUp::StoredEnd> sinceEnd;
    if (fill->sinceBase.core.has(SampleField::RainTotal))
        sinceEnd = ArchiveCatchUp::StoredEnd{newest, fill->sinceBase.core.total_rain_in_mm};
    fill->job = std::make_shared<ArchiveCatchUp>(request, sinceMinute, storedEnd, sinceEnd);
    // Owed from now until the archive has been read for it: a download that fails, and
    // a quit or a crash meanwhile, leave it to be asked for again.
    keepOwed(owed_.owe(first, last));
    catchUp_ = fill;
    if (!turns_) turns_ = std::make_unique<QObject>();
    const std::weak_ptr<GapFill> waiting = fill;
    try {
        // Handed back on the main thread, where this manager goes too: it is still
        // here while its catch-up is.
        history_->readArchiveAside(fill->job, [this, waiting] {
            if (const std::shared_ptr<GapFill> f = waiting.lock()) finishCatchUp(f);
        });
    } catch (...) {
        catchUp_.reset();
        throw;
    }
    if (catchUp_ == fill) fill->aside = true;
}

void QNDDataManager::finishCatchUp(const std::shared_ptr<GapFill>& fill) {
    std::lock_guard lock(monitor_);
    fill->merged = true;
    if (fill->job->outcome() == ArchiveCatchUp::Outcome::Cancelled) {
        // The program quits: nothing is merged, the gap stays owed for the next start,
        // and what waited for the merge is not run.
        fill->pause.resume();
        if (history_) history_->closeHistoricalProgress();
        if (catchUp_ == fill) catchUp_.reset();
        return;
    }
    mergeCatchUp(*fill);
    if (!fill->aside) {
        // Within the store that asked, which goes on from here.
        layOutAfterGap();
        catchUp_.reset();
        return;
    }
    // The cache is laid out again at the next turn of the event loop: whoever waits
    // to be answered on this thread waits for one of the two, not for both.
    qnd::queueCall(turns_.get(), [this, waiting = std::weak_ptr<GapFill>(fill)] {
        if (const std::shared_ptr<GapFill> f = waiting.lock()) endCatchUp(*f);
    });
}

void QNDDataManager::mergeCatchUp(GapFill& fill) {
    const FillCount count = fillGap(fill, &fill.job->gap());
    // The minutes that passed while the archive was read: no reading was taken in them.
    storeMinutesSince(fill, fill.job->since());
    reportCatchUp(fill, count);
    oweUnreadMinutesSince(fill);
    saveAfterGap(fill);
}

void QNDDataManager::oweUnreadMinutesSince(const GapFill& fill) {
    const ArchiveCatchUp& job = *fill.job;
    if (!job.sinceUnread()) return;
    // From the first minute the archive did not answer to the last asked, short of the
    // minute now in progress, which the readings held back for the merge are stored in.
    const ArchiveAnswers& since = job.since();
    int k = 0;
    while (k < since.minutesAnswered() && since.minute(k) != nullptr) ++k;
    if (k >= since.minutesAnswered()) return;
    const double first = job.sinceMinute() + 60.0 * k;
    const double last = std::min(job.sinceMinute() + 60.0 * (since.minutesAnswered() - 1),
                                 GapFill::minuteOf(now()) - 60.0);
    if (last < first) return;
    keepOwed(owed_.owe(first, last));
    const double retryAt = std::max(job.retryAt(), now());
    owed_.holdUntil(retryAt);
    host_.logEntry(QStringLiteral("Location %1:  The station's archive could not be read for the "
                                  "minutes from %2 to %3, which passed while it was read; it is "
                                  "asked for them again after %4.")
                       .arg(location_ + 1)
                       .arg(minuteTextAt(first), minuteTextAt(last), minuteTextAt(retryAt)));
}

void QNDDataManager::reportCatchUp(const GapFill& fill, const FillCount& count) {
    const double first = fill.firstMissing();
    const double last = fill.lastMissing();
    const QString from = minuteTextAt(first);
    const QString to = minuteTextAt(last);
    const bool unread = fill.job->gapUnread();
    if (unread && count.fromArchive < fill.m) {
        const double retryAt = std::max(fill.job->retryAt(), now());
        owed_.holdUntil(retryAt);
        const QString when = minuteTextAt(retryAt);
        if (fill.owed) {
            host_.logEntry(QStringLiteral("Location %1:  The station's archive could not be read "
                                          "again for the minutes from %2 to %3; it is asked for "
                                          "them again after %4.")
                               .arg(location_ + 1)
                               .arg(from, to, when));
        } else {
            host_.logEntry((count.drawn > 0
                                ? QStringLiteral("Location %1:  The station's archive could not be "
                                                 "read: %2 minutes without readings from %3 to %4 "
                                                 "are filled in by straight lines until it is "
                                                 "asked for them again after %5.")
                                : QStringLiteral("Location %1:  The station's archive could not be "
                                                 "read: %2 minutes without readings from %3 to %4 "
                                                 "stay empty until it is asked for them again "
                                                 "after %5."))
                               .arg(location_ + 1)
                               .arg(fill.m - count.fromArchive)
                               .arg(from, to, when));
        }
        return;
    }
    keepOwed(owed_.answered(first, last));
    if (fill.owed) {
        host_.logEntry(QStringLiteral("Location %1:  The station's archive was read for the "
                                      "minutes from %2 to %3: %4 of them stored from it.")
                           .arg(location_ + 1)
                           .arg(from, to)
                           .arg(count.fromArchive));
    }
    // A short gap asked for again keeps the straight lines it got the first time.
    const bool keptLines = fill.owed && fill.shortEnoughForLines();
    if (count.leftEmpty > 0 && !keptLines) logLeftEmpty(count.leftEmpty);
}

void QNDDataManager::endCatchUp(GapFill& fill) {
    {
        std::lock_guard lock(monitor_);
        layOutAfterGap();
    }
    const std::shared_ptr<GapFill> done = std::exchange(catchUp_, nullptr);
    // The store returned before the merge: its last step, then the readings and the
    // work that waited, in the order they came.
    if (location_ == 0) initAnnualMinMax();
    for (const ReadingToStore& r : fill.heldBack) insert_reading(r);
    if (catchUp_) {
        // A held-back reading found another gap: what waited waits for that one too.
        for (auto& then : fill.afterwards) catchUp_->afterwards.push_back(std::move(then));
        return;
    }
    for (const auto& then : fill.afterwards) then();
}

void QNDDataManager::cancelCatchUp() {
    if (!catchUp_ || !catchUp_->job || catchUp_->merged || catchUp_->job->isCancelled()) return;
    catchUp_->job->cancel();
    host_.logEntry(
        QStringLiteral("Location %1:  The station's archive download stopped for the "
                       "quit: the minutes from %2 to %3 are asked for at the next "
                       "start.")
            .arg(location_ + 1)
            .arg(minuteTextAt(catchUp_->firstMissing()), minuteTextAt(catchUp_->lastMissing())));
}

void QNDDataManager::retryOwedGap() {
    if (location_ != 0 || history_ == nullptr || catchUp_) return;
    const std::optional<OwedArchiveGaps::Gap> due = owed_.due(now());
    if (!due) return;
    // Paused before the monitor is taken, as for the store of a reading.
    StationPause paused = pauseStation();
    std::lock_guard lock(monitor_);
    auto fill = std::make_shared<GapFill>(std::move(paused));
    fill->owed = true;
    fill->m = static_cast<int>(std::lround((due->last - due->first) / 60.0)) + 1;
    fill->lastGood = due->last + 60.0;
    fill->old = getSample(due->first - 60.0);
    fill->oldRecord = getSampleRecordByIndex(getIndexFromDate(due->first - 60.0));
    fill->newest = getSample(fill->lastGood);
    host_.logEntry(QStringLiteral("Location %1:  The station's archive is asked again for the "
                                  "minutes from %2 to %3.")
                       .arg(location_ + 1)
                       .arg(minuteTextAt(due->first), minuteTextAt(due->last)));
    startCatchUp(fill);
}

void QNDDataManager::keepOwed(const qnd::Status& kept) {
    if (kept.ok()) return;
    host_.logEntry(QStringLiteral("Location %1:  The gaps still to ask the station's archive for "
                                  "could not be kept: %2")
                       .arg(location_ + 1)
                       .arg(kept.message()));
}

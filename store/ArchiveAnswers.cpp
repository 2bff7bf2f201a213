/*
 * Puts a gap fill's questions to the archive and packs the replies as one index a minute into a
 * list of records. Both entry points send their minutes through askMinutes(), which appends a
 * result for each minute asked, found or not, so that position j in the answers stays minute j of
 * the request. The far end is worked out afterwards from the stored answers, without a further
 * question.
 */
#include "store/ArchiveAnswers.h"

#include <algorithm>
#include <cstring>

namespace {

// Padding included: a record is compared byte for byte with the one before it.
void clearRecord(HistoricalReading& h) {
    std::memset(&h, 0, sizeof h);
}

bool sameRecord(const HistoricalReading& a, const HistoricalReading& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool stopped(const std::function<bool()>& stop) {
    return stop && stop();
}

/// Up to 4 requests for the minute at `minute`.
bool askMinute(StationArchive& archive, double minute, HistoricalReading& record) {
    bool found = false;
    // Each attempt starts from a cleared record, so nothing a failed one wrote is left in the next
    // answer. `stop` is not asked between these attempts.
    for (int attempt = 0; attempt < 4 && !found; ++attempt) {
        clearRecord(record);
        found = archive.getHistoricalFromHW(minute, record);
    }
    return found;
}

void askMinutes(StationArchive& archive, double firstMinute, int count,
                const std::function<bool()>& stop, ArchiveAnswers& answers) {
    HistoricalReading record;
    for (int j = 0; j < count && !stopped(stop); ++j) {
        const bool found = askMinute(archive, firstMinute + 60.0 * j, record);
        answers.add(found, record);
    }
}

}  // namespace

const HistoricalReading* ArchiveAnswers::minute(int j) const {
    if (j < 0 || j >= minutesAnswered()) return nullptr;
    const std::int32_t r = recordOf_[static_cast<std::size_t>(j)];
    return r < 0 ? nullptr : &records_[static_cast<std::size_t>(r)];
}

void ArchiveAnswers::add(bool found, const HistoricalReading& record) {
    if (!found) {
        recordOf_.push_back(-1);
        return;
    }
    // Compared with the last stored record only, also across unanswered minutes: the answers A, A,
    // none, B, A store A, B, A and the indexes 0, 0, -1, 1, 2.
    if (records_.empty() || !sameRecord(records_.back(), record)) records_.push_back(record);
    recordOf_.push_back(static_cast<std::int32_t>(records_.size() - 1));
}

const HistoricalReading* ArchiveAnswers::farEnd() const {
    return farEnd_ < 0 ? nullptr : &records_[static_cast<std::size_t>(farEnd_)];
}

void ArchiveAnswers::takeFarEnd(const HistoricalReading* before) {
    farEnd_ = -1;
    for (const std::int32_t r : recordOf_) {
        // With A as `before`, the answers none, A, B make B the far end. Without `before`, A would
        // be taken.
        if (r < 0 || (before && sameRecord(records_[static_cast<std::size_t>(r)], *before)))
            continue;
        farEnd_ = r;
        return;
    }
}

int ArchiveAnswers::minutesFound() const {
    return static_cast<int>(
        std::count_if(recordOf_.begin(), recordOf_.end(), [](std::int32_t r) { return r >= 0; }));
}

ArchiveAnswers readArchive(StationArchive& archive, const ArchiveRequest& request,
                           const std::function<bool()>& stop) {
    ArchiveAnswers answers;
    if (stopped(stop)) return answers;
    archive.downloadHistoricalFromHW(request.downloadFrom);
    HistoricalReading record;
    for (int attempt = 0; attempt < 5 && !stopped(stop); ++attempt) {
        clearRecord(record);
        if (!archive.getHistoricalFromHW(request.newest, record)) continue;
        answers.newestAnswered = true;
        break;
    }
    HistoricalReading before;
    // Asked only after the newest minute has answered, since the far end is taken only then. If
    // this minute gets no answer, the first record found in the gap counts as the far end.
    const bool beforeFound = answers.newestAnswered && !stopped(stop) &&
                             askMinute(archive, request.downloadFrom - 60.0, before);
    askMinutes(archive, request.firstMinute, request.minutes, stop, answers);
    if (answers.newestAnswered) answers.takeFarEnd(beforeFound ? &before : nullptr);
    return answers;
}

ArchiveAnswers readMinutes(StationArchive& archive, double firstMinute, int count,
                           const std::function<bool()>& stop) {
    ArchiveAnswers answers;
    askMinutes(archive, firstMinute, count, stop, answers);
    return answers;
}

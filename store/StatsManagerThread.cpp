// Loading a location's hourly statistics files, re-reading the current month, and
// finding the hour record of a sample index.

#include "store/StatsManagerThread.h"

#include <QFile>
#include <algorithm>
#include <chrono>

#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataManagerHost.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"
#include "store/LocaleFormat.h"
#include "store/QNDDataManager.h"

StatsManagerThread::StatsManagerThread(int location, QNDDataManager* dm, DataManagerHost& host,
                                       qnd::Defaults& defaults)
    : which_location(location),
      myDM(dm),
      host_(&host),
      defaults_(&defaults),
      history_(std::make_shared<const History>()) {
    load();
}

StatsManagerThread::StatsManagerThread(int location, QNDDataManager* dm, DataManagerHost& host)
    : StatsManagerThread(location, dm, host, qnd::Defaults::standard()) {}

StatsManagerThread::StatsManagerThread() : history_(std::make_shared<const History>()) {}

StatsManagerThread::~StatsManagerThread() = default;

std::shared_ptr<const StatsManagerThread::History> StatsManagerThread::history() const {
    std::lock_guard lock(historyMutex_);
    return history_;
}

std::unique_ptr<HourStatsMonth> StatsManagerThread::readData(std::string_view text) {
    return hourlystats::parse(text);
}

void StatsManagerThread::corrupt(const QString& path, bool unreadable) {
    const QString title = textformat::lookUp("StatsManagerThread", "Corrupt Data Detected!");
    if (unreadable) {
        host_->corruptDataStop(
            title, textformat::tr("StatsManagerThread",
                                  "QND has detected corruption in the file '%@' - couldn't read "
                                  "the file. Please quit and restore your QND data from a backup.",
                                  {path}));
        return;
    }
    // The file is derived from its month file and is made again at the next start;
    // the damaged one is kept beside it for whoever wants to look.
    const QString aside = path + QStringLiteral(".bad");
    QFile::remove(aside);
    QFile::copy(path, aside);
    QFile file(path);
    if (!file.resize(0)) {
        host_->consoleTrace(QStringLiteral("Stats: could not empty the damaged file %1: %2")
                                .arg(path, file.errorString()));
    }
    host_->corruptDataStop(
        title, textformat::tr("StatsManagerThread",
                              "QND has detected corruption in the stats file '%@' - couldn't read "
                              "the file. Please restart QND to rebuild the file.",
                              {path}));
}

// Reads and parses one file; false when it is missing or cannot be opened (the
// history ends there), or when it was damaged (the user has been told).
bool StatsManagerThread::readFile(const QString& path, bool atLoad,
                                  std::unique_ptr<HourStatsMonth>& out) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // Asked for no more than the file holds: a read sets aside all it is asked for
    // before it reads, and this runs at every sample.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxFileBytes));
    if (bytes.isEmpty() && atLoad) {
        corrupt(path, true);
        return false;
    }
    out = readData(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!out) {
        corrupt(path, false);
        return false;
    }
    return true;
}

void StatsManagerThread::load() {
    if (which_location < 0 || which_location > 2 ||
        !defaults_->get(qnd::setting::LocationInUse(which_location + 1))) {
        host_->consoleTrace(QStringLiteral("Location not in use, SM%1 not initialising. Good bye.")
                                .arg(which_location));
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    const storecal::LocalFields now = storecal::localFields(qnd::Clock::shared().now());
    int year = now.year;
    int month = now.month;
    auto loaded = std::make_shared<History>();
    loaded->year = year;
    loaded->month = month;
    for (int k = 0; k < kMonthSlots; ++k) {
        const std::optional<QString> path =
            myDM->paths().getNewPathForDate(storecal::localMidnight(year, month, 1), false);
        if (!path) break;
        std::unique_ptr<HourStatsMonth> parsed;
        if (!readFile(DataPaths::hourlyStatsPath(*path), true, parsed)) break;
        loaded->months[static_cast<std::size_t>(k)] = std::move(parsed);
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    {
        std::lock_guard lock(historyMutex_);
        history_ = std::move(loaded);
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    host_->consoleTrace(QStringLiteral("Stats(%1) took %2 seconds to parse")
                            .arg(which_location)
                            .arg(qnd::cformat("%f", took.count())));
}

void StatsManagerThread::update() {
    if (!myDM) return;
    const double now = qnd::Clock::shared().now();
    const std::optional<QString> path = myDM->paths().getNewPathForDate(now, false);
    if (!path) return;
    std::unique_ptr<HourStatsMonth> parsed;
    if (!readFile(DataPaths::hourlyStatsPath(*path), false, parsed)) return;
    // A new snapshot with the new month in slot 0: queries reading the old one keep
    // it until they are done.
    const storecal::LocalFields f = storecal::localFields(now);
    std::lock_guard lock(historyMutex_);
    auto next = std::make_shared<History>();
    next->year = f.year;
    next->month = f.month;
    // A month begun since the history was loaded: the months it holds move one slot
    // back, so that every slot keeps naming its own month until the object is made
    // afresh.
    const long long moved =
        history_->month == 0 ? 0
                             : (static_cast<long long>(f.year) * 12 + f.month) -
                                   (static_cast<long long>(history_->year) * 12 + history_->month);
    for (long long k = 0; k < kMonthSlots; ++k) {
        const long long from = k - moved;
        if (from >= 0 && from < kMonthSlots)
            next->months[static_cast<std::size_t>(k)] =
                history_->months[static_cast<std::size_t>(from)];
    }
    next->months[0] = std::move(parsed);
    history_ = std::move(next);
}

sampleindex::Origin StatsManagerThread::origin() const {
    return myDM ? myDM->indexOrigin() : sampleindex::placeOfInstant(qnd::Clock::shared().now());
}

std::optional<StatsManagerThread::HourPlace> StatsManagerThread::hourOfMinute(
    const History& h, const sampleindex::MonthSlot& minute) {
    if (h.month == 0 || minute.slot < 0 || minute.slot >= 31 * 1440) return std::nullopt;
    const long long back = (static_cast<long long>(h.year) * 12 + h.month) -
                           (static_cast<long long>(minute.year) * 12 + minute.month);
    if (back < 0 || back >= kMonthSlots || !h.months[static_cast<std::size_t>(back)])
        return std::nullopt;
    return HourPlace{static_cast<std::size_t>(back),
                     {minute.year, minute.month, minute.slot - minute.slot % 60}};
}

std::optional<StatsManagerThread::HourPlace> StatsManagerThread::hourOfIndex(
    const History& h, const sampleindex::Origin& origin, int index) {
    const std::optional<sampleindex::MonthSlot> minute = sampleindex::placeOfIndex(origin, index);
    if (!minute) return std::nullopt;
    return hourOfMinute(h, *minute);
}

const HourRecord& StatsManagerThread::recordOf(const History& h, const HourPlace& p) {
    return h.months[p.slot]->hours[p.hour.slot / 1440][p.hour.slot % 1440 / 60];
}

std::optional<HourRecord> StatsManagerThread::getStatsAtIndex(int index) const {
    const std::shared_ptr<const History> h = history();
    if (const std::optional<HourPlace> p = hourOfIndex(*h, origin(), index))
        return recordOf(*h, *p);
    return std::nullopt;
}

int StatsManagerThread::cacheEntries() const {
    std::lock_guard lock(cacheMutex_);
    return static_cast<int>(stats_cache_array.size());
}

#include "store/OwedArchiveGaps.h"

#include <QFile>
#include <QList>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/SafeFile.h"

namespace {

constexpr double kMinute = 60.0;

std::optional<long long> wholeNumber(const QByteArray& text) {
    long long value = 0;
    const char* end = text.constData() + text.size();
    const auto [at, error] = std::from_chars(text.constData(), end, value);
    if (error != std::errc() || at != end) return std::nullopt;
    return value;
}

}  // namespace

qnd::Status OwedArchiveGaps::load(const QString& path) {
    path_ = path;
    gaps_.clear();
    if (path_.isEmpty()) return qnd::Status::success();
    const qnd::Result<QByteArray> read = qnd::safefile::readWhole(path_);
    if (read.status.isNotFound()) return qnd::Status::success();
    if (!read.ok()) return read.status;
    for (const QByteArray& line : read.value.split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() != 2) continue;
        const std::optional<long long> first = wholeNumber(words[0]);
        const std::optional<long long> last = wholeNumber(words[1]);
        if (!first || !last || *last < *first) continue;
        gaps_.push_back({static_cast<double>(*first), static_cast<double>(*last)});
    }
    std::sort(gaps_.begin(), gaps_.end(),
              [](const Gap& a, const Gap& b) { return a.first < b.first; });
    return qnd::Status::success();
}

qnd::Status OwedArchiveGaps::owe(double first, double last) {
    Gap joined{std::floor(first / kMinute) * kMinute, std::floor(last / kMinute) * kMinute};
    std::vector<Gap> kept;
    for (const Gap& g : gaps_) {
        // Touching gaps (the minute after one is the first of the other) become one.
        if (g.last + kMinute < joined.first || joined.last + kMinute < g.first) {
            kept.push_back(g);
            continue;
        }
        joined.first = std::min(joined.first, g.first);
        joined.last = std::max(joined.last, g.last);
    }
    kept.push_back(joined);
    std::sort(kept.begin(), kept.end(),
              [](const Gap& a, const Gap& b) { return a.first < b.first; });
    gaps_ = std::move(kept);
    return save();
}

qnd::Status OwedArchiveGaps::answered(double first, double last) {
    std::vector<Gap> kept;
    for (const Gap& g : gaps_) {
        if (g.last < first || last < g.first) {
            kept.push_back(g);
            continue;
        }
        if (g.first < first)
            kept.push_back({g.first, std::floor(first / kMinute) * kMinute - kMinute});
        if (last < g.last) kept.push_back({std::floor(last / kMinute) * kMinute + kMinute, g.last});
    }
    if (kept.size() == gaps_.size() &&
        std::equal(kept.begin(), kept.end(), gaps_.begin(), [](const Gap& a, const Gap& b) {
            return a.first == b.first && a.last == b.last;
        }))
        return qnd::Status::success();
    gaps_ = std::move(kept);
    return save();
}

std::optional<OwedArchiveGaps::Gap> OwedArchiveGaps::due(double now) const {
    if (gaps_.empty() || now < holdUntil_) return std::nullopt;
    return gaps_.front();
}

qnd::Status OwedArchiveGaps::save() const {
    if (path_.isEmpty()) return qnd::Status::success();
    if (gaps_.empty()) {
        QFile file(path_);
        if (!file.exists() || file.remove()) return qnd::Status::success();
        return qnd::Status::ioError(
            QStringLiteral("Couldn't remove \"%1\": %2").arg(path_, file.errorString()));
    }
    QByteArray text;
    for (const Gap& g : gaps_) {
        text += QByteArray::number(static_cast<long long>(g.first)) + ' ' +
                QByteArray::number(static_cast<long long>(g.last)) + '\n';
    }
    return qnd::safefile::writeWhole(path_, text);
}

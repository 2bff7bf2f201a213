/*
 * Keeps the texts and their validity marks behind one mutex, so a reader on another thread gets a
 * complete string or none. A location's text counts once its flag is set, the scripted text needs
 * its flag and a recent enough stamp, and the date text is rebuilt on demand when its stamp is too
 * old. Ages are measured with the clock handed to the constructor.
 */
#include "core/controller/CurrentConditionsTexts.h"

#include "core/log/LogManager.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

bool valid(int location) {
    return location >= 0 && location < CurrentConditionsTexts::kLocations;
}

}  // namespace

CurrentConditionsTexts::CurrentConditionsTexts(std::function<double()> now)
    : now_(std::move(now)) {}

void CurrentConditionsTexts::set(int location, const QString& text) {
    if (!valid(location)) return;
    QMutexLocker lock(&mutex_);
    conditions_[static_cast<size_t>(location)] = text;
    haveConditions_[static_cast<size_t>(location)] = true;
}

void CurrentConditionsTexts::setAllNotAvailable() {
    for (int location = 0; location < kLocations; ++location) {
        set(location, QStringLiteral("N/A"));
    }
}

std::optional<QString> CurrentConditionsTexts::get(int location) const {
    if (!valid(location)) return std::nullopt;
    QMutexLocker lock(&mutex_);
    if (!haveConditions_[static_cast<size_t>(location)]) return std::nullopt;
    return conditions_[static_cast<size_t>(location)];
}

void CurrentConditionsTexts::setScripted(const QString& text) {
    // The clock is read before the lock is taken, so now_ does not run while mutex_ is held.
    const double at = now_();
    QMutexLocker lock(&mutex_);
    scripted_ = text;
    scriptedAt_ = at;
    haveScripted_ = true;
}

std::optional<QString> CurrentConditionsTexts::scripted() const {
    const double at = now_();
    QMutexLocker lock(&mutex_);
    // An age of exactly 600 s still passes. An expired text stays stored and is only withheld.
    if (!haveScripted_ || at - scriptedAt_ > kScriptedLifetime_s) return std::nullopt;
    return scripted_;
}

QString CurrentConditionsTexts::currentDate() {
    const double at = now_();
    QMutexLocker lock(&mutex_);
    // The starting stamp of -1 forces the first build. A text made at 100.0 is reused at 100.9 and
    // rebuilt at 101.0.
    if (dateMadeAt_ >= 0.0 && at - dateMadeAt_ < kDateTextLifetime_s) return date_;
    const bool twentyFour = qnd::Defaults::standard().get(qnd::setting::timeUnitsMenu) == 1;
    date_ = qnd::formatDate(
        at, twentyFour ? QStringLiteral("d MMM y HH:mm") : QStringLiteral("d MMM y h:mm a"),
        LogManager::stampLocaleId());
    dateMadeAt_ = at;
    return date_;
}

/*
 * Turns environment variables into optional numbers, then hands the ones present to the clock and
 * the controller's set-up. An absent or rejected value stays an empty optional, and the default it
 * would have replaced remains.
 */
#include "core/app/TimingOverrides.h"

#include <QByteArray>

namespace {

/// A number of at least zero from the variable, or nothing when unset or unreadable.
std::optional<double> nonNegative(const char* name) {
    const QByteArray text = qgetenv(name);
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value >= 0.0)) return std::nullopt;
    return value;
}

}  // namespace

TimingOverrides TimingOverrides::fromEnvironment() {
    TimingOverrides timings;
    timings.clockRate = nonNegative("QND_CLOCK_RATE");
    timings.clockAnchor_s = nonNegative("QND_CLOCK_ANCHOR");
    timings.firstAlertTickDelay_s = nonNegative("QND_ALERT_FIRST_TICK_S");
    timings.firstPagesCycleDelay_s = nonNegative("QND_PAGES_FIRST_CYCLE_S");
    timings.firstSimplePagesCycleDelay_s = nonNegative("QND_SIMPLE_PAGES_FIRST_CYCLE_S");
    return timings;
}

std::unique_ptr<qnd::Clock> TimingOverrides::makeClock() const {
    // A rate of 1 or less, for example 0.5, gives null, and the caller keeps the shared clock it
    // has.
    if (!clockRate || *clockRate <= 1.0) return nullptr;
    const double anchor_s = clockAnchor_s.value_or(qnd::SystemClock::instance().now());
    return std::make_unique<qnd::RateClock>(*clockRate, anchor_s);
}

void TimingOverrides::applyTo(QNDController::Setup& setup) const {
    // The test is for presence, not for the value: a variable set to 0 still replaces the delay.
    if (firstAlertTickDelay_s) setup.firstAlertTickDelay_s = *firstAlertTickDelay_s;
    if (firstPagesCycleDelay_s) setup.firstPagesCycleDelay_s = *firstPagesCycleDelay_s;
    if (firstSimplePagesCycleDelay_s)
        setup.firstSimplePagesCycleDelay_s = *firstSimplePagesCycleDelay_s;
}

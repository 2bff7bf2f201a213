#pragma once
// The timings that QND2's end-to-end tests shorten from outside, all read here and
// nowhere else. A user never needs them; each applies only while its variable is set,
// and a faster clock says so on the error stream at start.
//
//   QND_CLOCK_RATE=r                  the program's clock runs r times as fast as the
//                                     system clock (r >= 1), from the moment given by
//   QND_CLOCK_ANCHOR=t                (seconds since 1970; default: the start), so
//                                     that a test can run its simulated station on
//                                     the same time
//   QND_ALERT_FIRST_TICK_S=s          the alert cycle's first tick after s seconds
//   QND_PAGES_FIRST_CYCLE_S=s         the custom web pages' first cycle after s seconds
//   QND_SIMPLE_PAGES_FIRST_CYCLE_S=s  the simple web pages' first cycle after s seconds
//
// Thread-safety: read once on the main thread before anything starts.

#include <memory>
#include <optional>

#include "core/controller/QNDController.h"
#include "platform/Clock.h"

struct TimingOverrides {
    std::optional<double> clockRate;
    std::optional<double> clockAnchor_s;
    std::optional<double> firstAlertTickDelay_s;
    std::optional<double> firstPagesCycleDelay_s;
    std::optional<double> firstSimplePagesCycleDelay_s;

    static TimingOverrides fromEnvironment();

    /// The faster clock, when one was asked for; it must outlive the program's use.
    std::unique_ptr<qnd::Clock> makeClock() const;
    /// The first-cycle delays into the controller's set-up.
    void applyTo(QNDController::Setup& setup) const;
};

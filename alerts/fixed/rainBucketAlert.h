#pragma once
// The rain-bucket alert: rain has started before the station reports a rain rate.
// The first tips of the gauge's bucket raise the station's 24-hour total while the
// rate still reads 0; such a rise triggers the alert. It clears once RBClearInSecs
// seconds have passed since the last rise with a rate of 0, or (RBClearRainRateCB)
// at once when the station reports a rate. Triggering and clearing each deliver by
// the launch file, mail to Email1 and Email2, and SMS, as their settings say; a
// failed mail is logged and not retried.
//
// The state lives in memory only: after a restart the first reading sets a new
// baseline, so rain that fell while the program was not running does not count.
//
// Thread-safety: none; used by the alert cycle's thread only. Settings are read
// afresh at every use.

#include <QString>

class AlertHost;
class AlertMail;
class SmsSender;

namespace qnd {
class Clock;
}

class rainBucketAlert {
public:
    /// `clock` (the times of rises): the process's clock when null.
    rainBucketAlert(AlertHost& host, AlertMail& mail, SmsSender& sms, qnd::Clock* clock = nullptr);

    /// One tick with the station's 24-hour rain total (mm) and rain rate (mm/h).
    void run(double total_mm, double rate_mm_per_hour);
    /// The deliveries of triggering and of clearing.
    void doActivation();
    void doDeactivation();

    bool isActive() const { return active; }

private:
    struct Deliveries;
    void deliver(const Deliveries& what);
    qnd::Clock& clock() const;

    AlertHost& host_;
    AlertMail& mail_;
    SmsSender& sms_;
    qnd::Clock* clock_;

    /// The next reading only sets the baseline.
    bool first_run = true;
    /// The last 24-hour total seen, millimetres.
    double stored_rain = 0.0;
    /// Triggered and not yet cleared.
    bool active = false;
    /// Seconds since 1970 of the triggering or of the last rise since, while active.
    double rb_trigger_time = 0.0;
};

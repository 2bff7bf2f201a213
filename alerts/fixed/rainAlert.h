#pragma once
// The rain alert of one location: the station's rain rate passed the chosen level
// (rainAlertTriggerMenu: 0 above 0.2, 1 above 4.0, 2 above 10.0 mm/h). It is
// delivered by SMS, mail to each address in use and the launch file, at once on the
// first trigger and after that only once the trigger has not held for 720 ticks
// (about two hours). Nothing is retried.
//
// Thread-safety: none; used by the alert cycle's thread only. Settings are read
// afresh at every tick.

#include <QString>

#include "alerts/fixed/FixedAlertDelivery.h"

class rainAlert {
public:
    /// `clock` (the time quoted in the SMS): the process's clock when null.
    rainAlert(int location, AlertHost& host, AlertMail& mail, SmsSender& sms,
              qnd::Clock* clock = nullptr);

    /// One tick with the station's rain rate, millimetres per hour.
    void check_rain(float rate_mm_per_hour);
    /// Whether the rate passes the chosen level.
    bool check_trigger(float rate_mm_per_hour);
    int location() const { return my_location; }

private:
    /// The SMS, the mails and the launch file, each when switched on.
    void deliver();

    int my_location;
    AlertHost& host_;
    FixedAlertDelivery delivery_;
    /// Ticks since the trigger last held; starts as if it had been quiet long enough.
    int not_in_alert_count = 720;
};

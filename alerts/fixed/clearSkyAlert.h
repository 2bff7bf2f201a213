#pragma once
// The clear-sky alert of one location: its current-conditions text reports a clear
// sky (the whole words "clear", "sunny" or "fair", and with skyAlertTriggerMenu 1
// also "partly cloudy", in any letter case) at the chosen time of day
// (skyAlertTriggerTimeMenu: 0 hours 6 to 18, 1 hours 19 to 5, 2 any hour; local
// time of the clock). Delivered like the rain alert: SMS, mail to each address in
// use, the launch file; at once on the first trigger, after that only once the
// trigger has not held for 720 ticks. Nothing is retried.
//
// Thread-safety: none; used by the alert cycle's thread only. Settings are read
// afresh at every tick.

#include <QString>

#include "alerts/fixed/FixedAlertDelivery.h"

class clearSkyAlert {
public:
    /// `clock` (the hour of day, the time quoted in the SMS): the process's clock
    /// when null.
    clearSkyAlert(int location, AlertHost& host, AlertMail& mail, SmsSender& sms,
                  qnd::Clock* clock = nullptr);

    /// One tick with the location's current-conditions text.
    void check_clear_sky(const QString& conditions);
    /// Whether the text reports a clear sky, by skyAlertTriggerMenu.
    bool check_trigger(const QString& conditions);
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

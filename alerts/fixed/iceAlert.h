#pragma once
// The ice warning (below 4.0 °C) and ice alert (below 1.0 °C) of one location.
//
// A warning or an alert is decided on the tick where the location's temperature
// crosses its threshold downwards and delivered from the next tick on, while the
// temperature stays below it. Each delivery channel is followed on its own: the
// mail to Email1, the mail to Email2, the SMS and (for the alert) the launch file.
// A mail that fails stays pending and is tried again at the next tick (with mail
// switched off, a mail counts as sent); the SMS and the file are done once, when
// their switches are on, on the first tick below the threshold; whatever is still
// pending is dropped once the temperature is back at or above the threshold. A new
// warning or alert needs a fresh crossing and, once one was delivered on any
// channel, more than 720 ticks (about two hours) in between on which the
// temperature was above 4.0 °C and not falling.
//
// Thread-safety: none; used by the alert cycle's thread only. Settings are read
// afresh at every tick.

#include <QString>
#include <array>

#include "alerts/fixed/FixedAlertDelivery.h"

class iceAlert {
public:
    /// `clock` (the time quoted in the SMS): the process's clock when null.
    iceAlert(int location, AlertHost& host, AlertMail& mail, SmsSender& sms,
             qnd::Clock* clock = nullptr);

    /// One tick with the location's newest stored temperature, degrees Celsius.
    void check_temperature(float temperature_C);
    /// Opens iceAlertLaunchPath when iceAlertLaunch is on.
    void launchItem();

    int location() const { return my_location; }

private:
    enum Channel { FirstAddress, SecondAddress, Sms, LaunchFile, kChannelCount };
    /// One warning or alert: what is still to be delivered, what was.
    struct Notice {
        std::array<bool, kChannelCount> pending{};
        std::array<bool, kChannelCount> sent{};
        bool anyPending() const;
        bool anySent() const;
    };
    enum class Kind { Warning, Alert };

    void deliver(Kind kind, float temperature_C);
    void deliverMail(Kind kind, Notice& notice, Channel channel);
    void deliverSms(Kind kind, Notice& notice);
    void makePending(Kind kind, Notice& notice);

    int my_location;
    AlertMail& mail_;
    FixedAlertDelivery delivery_;

    Notice warning_;
    Notice alert_;
    /// Ticks on which the temperature was above 4.0 °C and not falling, since it
    /// last fell below 4.0 °C.
    int no_ice_timer = 0;
    float old_temperature_in_C = -1000.0f;
};

/*
 * Passes the publishing workers' mail to the mail service and gauge ticks to the panel, and
 * gathers the sun texts from the shared sun calculator.
 */
#include "core/controller/ControllerPublishHosts.h"

#include "alerts/MailService.h"
#include "gauges/panel/currentConditionsView.h"
#include "store/WeatherAlgorithms.h"

bool ControllerFTPHost::sendEmail(const QString& subject, const QString& content,
                                  const QString& address) {
    // Without a mail service the answer is false, so the caller sees the mail as not sent.
    return mail_ && mail_->sendEmail(subject, content, address);
}

void ControllerPagesHost::webGaugeTick(currentConditionsView* panel) {
    // A null panel makes the tick a no-op.
    if (panel) panel->integrationTick();
}

SunTexts ControllerMacroSource::sunTexts() {
    const WeatherAlgorithms& sun = WeatherAlgorithms::sharedInstance();
    SunTexts t;
    t.riseLocal = sun.getSunRiseLocalString();
    t.setLocal = sun.getSunSetLocalString();
    t.riseUtc = sun.getSunRiseUTCString();
    t.setUtc = sun.getSunSetUTCString();
    t.daylight = sun.getDaylightHoursString();
    t.riseLocal1 = sun.getSunRiseLocalString1();
    t.setLocal1 = sun.getSunSetLocalString1();
    t.riseUtc1 = sun.getSunRiseUTCString1();
    t.setUtc1 = sun.getSunSetUTCString1();
    t.daylight1 = sun.getDaylightHoursString1();
    return t;
}

/*
 * Turns a rule's threshold into the user's units and back through the host's conversions for the
 * channel's type, and words the threshold and the expiry for display.
 */
#include "plugins/nowcaster/NowcasterSheetLogic.h"

#include <QCoreApplication>
#include <QLocale>

#include "plugins/api/AppPlugInManagerAPI.h"

namespace NowcasterSheetLogic {

double shownThreshold(const NowcasterRule& rule, AppPlugInManagerAPI& host) {
    const ChannelType type = host.getChannelType(rule.station_channel_number_1);
    return host.convertToUserUnits(static_cast<float>(rule.value_1), type);
}

double storedThreshold(double shown, int channel, AppPlugInManagerAPI& host) {
    // The type comes from the channel given here, so a typed number must be stored with the
    // channel it was typed for.
    const ChannelType type = host.getChannelType(channel);
    return host.convertFromUserUnits(static_cast<float>(shown), type);
}

QString thresholdText(double shown) {
    // Through float, as the value is kept: 32.0000009 shows as 32.
    return QLocale().toString(static_cast<double>(static_cast<float>(shown)), 'g', 7);
}

QString expiryLine(const QDateTime& expiry, int hours) {
    const QLocale locale;
    const QString date = locale.toString(expiry.date(), QLocale::LongFormat) + QStringLiteral(" ") +
                         locale.toString(expiry.time(), QLocale::ShortFormat);
    // The wording follows the hours passed in, not the time left until expiry: 1 gives " (1
    // Hour)", 2 gives " (2 Hours)".
    if (hours < 2) return date + QCoreApplication::translate("Nowcaster", " (1 Hour)");
    return date + QCoreApplication::translate("Nowcaster", " (%1 Hours)").arg(hours);
}

}  // namespace NowcasterSheetLogic

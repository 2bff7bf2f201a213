/*
 * Finds the words a live item shows by asking the host at each call, with nothing cached. The
 * item's type number decides the path: channel types go to the host's channel lookup, the others
 * to a switch over the misc types. The titles and tool tips need no host.
 */
#include "plugins/stripcomposer/BannerTexts.h"

#include <QCoreApplication>

#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/stripcomposer/BannerItem.h"

namespace BannerTexts {

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("StripComposer", text);
}
}  // namespace

QString getDataString(AppPlugInManagerAPI* host, int type) {
    if (!host) return QStringLiteral("N/A");
    const int channel = host->getFirstChannelOfType(static_cast<ChannelType>(type));
    const QString text = host->getChannelConvertedValueAsLocalisedString(channel, true);
    // An empty answer would leave an item with nothing to see on the canvas, so a visible text
    // stands in for it.
    return text.isEmpty() ? tr("Internal Error") : text;
}

QString getMiscString(AppPlugInManagerAPI* host, int type) {
    if (!host) return QStringLiteral("N/A");
    switch (type) {
        case BannerItemType::CurrentTime:
            return host->getCurrentTimeAsLocalisedString();
        case BannerItemType::CurrentDateAndTime:
            return host->getCurrentDateAsLocalisedString();
        case BannerItemType::BarometricTrend:
            return host->getBarometricTrendAsLocalisedString();
        case BannerItemType::CurrentConditions:
            // When the host has no conditions the text is empty, unlike a channel, which would
            // show an error text.
            return host->getCurrentConditionsString().value_or(QString());
        default:
            return tr("Unknown misc. item!");
    }
}

QString textFor(AppPlugInManagerAPI* host, int type) {
    return BannerItemType::isChannel(type) ? getDataString(host, type) : getMiscString(host, type);
}

QString miscTitle(int type) {
    switch (type) {
        case BannerItemType::CurrentTime:
            return tr("Current Time");
        case BannerItemType::CurrentDateAndTime:
            return tr("Current Date & Time");
        case BannerItemType::BarometricTrend:
            return tr("Barometric Trend");
        case BannerItemType::CurrentConditions:
            return tr("Current Conditions");
        default:
            // The empty title marks an unknown type; miscToolTip() relies on it to give "N/A".
            return {};
    }
}

QString miscToolTip(int type) {
    const QString title = miscTitle(type);
    return title.isEmpty() ? QStringLiteral("N/A") : title;
}

}  // namespace BannerTexts

#pragma once
// The texts of the live items, asked of the host each time: a channel's value in the
// user's units with its unit, the time, the date and time, the pressure trend and the
// current conditions.
//
// Thread-safety: as the host's operations used (main thread here).

#include <QString>

class AppPlugInManagerAPI;

namespace BannerTexts {

/// Types 1..9999: the host's first channel of that ChannelType; "Internal Error" when
/// the host has no text for it; "N/A" without a host.
QString getDataString(AppPlugInManagerAPI* host, int type);
/// Types 10000..10003; "Unknown misc. item!" for any other; "N/A" without a host.
QString getMiscString(AppPlugInManagerAPI* host, int type);
/// The current text of an item of that type (a channel's or one of the misc texts).
QString textFor(AppPlugInManagerAPI* host, int type);
/// The tool tip of a new misc item: the name of its entry in the item menu.
QString miscToolTip(int type);
/// The item menu's title of a misc type.
QString miscTitle(int type);

}  // namespace BannerTexts

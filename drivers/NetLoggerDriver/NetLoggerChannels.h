#pragma once
// The driver's 63 channels: for each, the key of its default name (a text of the
// driver's own table) and its fixed quantity. The first 22 and the last 4 are the
// ones every driver declares (StandardChannels.h). The user may rename channels 0 to
// 58; the names are kept in "VantageChannelNames1.plist" in the data folder, a
// property-list array of strings indexed by channel number.
//
// Thread-safety: the table is constant. A ChannelNames object belongs to the main
// thread (it is loaded at start and edited by the preferences window).

#include <QString>
#include <QStringList>
#include <cstdint>

#include "drivers/api/ChannelType.h"

namespace nlgr {

inline constexpr int kChannelCount = 63;
/// Channels 0 to this one carry names the user can change.
inline constexpr int kLastNamedChannel = 58;

/// The key of a channel's default name; nullptr outside 0 to 62.
const char* defaultChannelNameKey(std::int32_t channel);
/// A channel's quantity; ChannelType::OutOfRange outside 0 to 62.
ChannelType channelTypeOf(std::int32_t channel);

/// "~/Library/QNDData/VantageChannelNames1.plist".
QString channelNamesFilePath();

/// Reads the names file. A missing file gives nothing and `missing`; a file that
/// cannot be read as an array of names is moved aside (its new name in
/// `moved_to`) and gives nothing.
struct LoadedNames {
    bool ok = false;
    bool missing = false;  ///< there was no file
    QStringList names;
    QString problem;   ///< why the file could not be used, for the log
    QString moved_to;  ///< where an unreadable file was put
};
LoadedNames loadChannelNames(const QString& path);
/// Writes the names file whole, atomically; an empty string on success, else why not.
QString saveChannelNames(const QString& path, const QStringList& names);

}  // namespace nlgr

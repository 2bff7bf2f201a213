#pragma once
// The driver's 63 channels. Their table (the key of each default name, a text of
// the driver's own table; its fixed quantity; how it is read) is
// NetLoggerDriver::channels(), defined in NetLoggerChannels.cpp. The first 22 and
// the last 4 are the ones every driver declares (StandardChannels.h). The user may
// rename channels 0 to 58; the names are kept in "VantageChannelNames1.plist" in the
// data folder, a property-list array of strings indexed by channel number.
//
// Thread-safety: the table is constant. The names belong to the main thread (they
// are loaded at start and edited by the preferences window).

#include <QString>
#include <QStringList>
#include <cstdint>

namespace nlgr {

inline constexpr int kChannelCount = 63;
/// Channels 0 to this one carry names the user can change.
inline constexpr int kLastNamedChannel = 58;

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

#pragma once
// StripComposerSettings.plist: the banner's items, one dictionary each in canvas
// order (origin_x, origin_y, width, height, viewType, textData as RTF, toolTip),
// written atomically.
//
// Thread-safety: plain functions.

#include <QString>

#include "platform/Status.h"
#include "plugins/stripcomposer/BannerItem.h"

namespace BannerSettingsFile {

/// The items as stored. A missing file gives Status::NotFound; a file that is not a
/// list of item dictionaries, or an item whose text is not RTF, gives
/// Status::InvalidData naming the file and the fault: the caller keeps such a file
/// rather than replacing it.
qnd::Result<BannerItems> read(const QString& path);
[[nodiscard]] qnd::Status write(const QString& path, const BannerItems& items);

}  // namespace BannerSettingsFile

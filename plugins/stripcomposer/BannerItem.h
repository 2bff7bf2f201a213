#pragma once
// One item of the banner: where it sits, what it shows and how it looks.
//
// Frames are in canvas points with the origin at the canvas's bottom-left corner
// (y grows upward), as the settings file keeps them.
//
// Thread-safety: plain values.

#include <QList>
#include <QRectF>
#include <QString>

#include "plugins/stripcomposer/StyledText.h"

/// What an item shows: 0 the user's own text; 1 to 9999 the value of the host's first
/// channel of that ChannelType; 10000 and up the texts below.
namespace BannerItemType {
inline constexpr int CustomText = 0;
inline constexpr int FirstChannelType = 1;
inline constexpr int LastChannelType = 9999;
inline constexpr int CurrentTime = 10000;
inline constexpr int CurrentDateAndTime = 10001;
inline constexpr int BarometricTrend = 10002;
inline constexpr int CurrentConditions = 10003;

inline bool isChannel(int type) {
    return type >= FirstChannelType && type <= LastChannelType;
}
}  // namespace BannerItemType

struct BannerItem {
    QRectF frame;  ///< x: left edge, y: bottom edge, in canvas points
    int viewType = BannerItemType::CustomText;
    StyledText text;
    QString toolTip;

    bool operator==(const BannerItem&) const = default;
};

using BannerItems = QList<BannerItem>;

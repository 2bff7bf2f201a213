#pragma once
// The lists behind a custom graph's three series pop-ups. A graph stores a series
// as a position in its list, not as a quantity; the list says which quantity code
// (DataTypeCode) and which display name each position stands for.
//
// - The real-time list (graph types 0 and 4) depends on the station's channels: a
//   station without a dew-point channel moves every later item up by one.
// - The statistics list (types 1 to 3 and 5 to 10) is fixed: 15 positions.
// Position 0 is "None" (code 0) in both: the series is not drawn. A stored position
// at or past the end of its list names no item either, and must never be looked up
// as one: ask namesItem() first, or use codeAt()/displayName(), which answer 0 and
// empty text for it.
//
// Thread-safety: plain functions and values.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "store/DataTypeCode.h"

namespace customgraphs {

/// What the series lists need of the station's channels.
class ChannelList {
public:
    virtual ~ChannelList() = default;
    /// The number of channels the station offers (0 without a station).
    virtual int channelCount() const = 0;
    /// The index of the first channel of that channel type, or -1.
    virtual int firstChannelOfType(std::int32_t type) const = 0;
    /// The name the user sees for a channel.
    virtual QString channelName(int index) const = 0;
};

/// The fixed title of position 0.
QString noneTitle();

struct SeriesList {
    QList<DataTypeCode> codes;  ///< entry p: the code of position p (0 at position 0)
    QStringList names;          ///< entry p: the display name of position p (empty at 0)

    int size() const { return static_cast<int>(codes.size()); }
    /// True when the position is one of the list's own (0, "None", included).
    bool namesItem(int position) const { return position >= 0 && position < size(); }
    /// The code of a position; 0 (not drawn) for a position the list does not name.
    DataTypeCode codeAt(int position) const { return namesItem(position) ? codes[position] : 0; }
    /// The display name of a position; empty for position 0 and unnamed positions.
    QString displayName(int position) const {
        return namesItem(position) ? names[position] : QString();
    }
    /// The pop-up's item texts: "None" first, then the display names.
    QStringList titles() const;
};

/// True for the types whose series come from the statistics list.
bool usesStatisticsList(int type);
/// True for the types whose series come from the real-time list.
bool usesRealTimeList(int type);

/// The real-time list for the station's channels; `channels` may be null (no station).
SeriesList realTimeSeriesList(const ChannelList* channels);
/// The fixed statistics list.
SeriesList statisticsSeriesList();
/// The list of a graph type; a negative type has "None" only.
SeriesList seriesListForType(int type, const ChannelList* channels);

/// The position the editor shows for a stored one at set-up: a position above the
/// station's channel count shows as 1. Never written back: without a station every
/// stored series would otherwise become 1.
int editorSeriesPosition(int stored, int channelCount);
/// The position kept through a change to `newType`: a statistics type clears
/// positions above its last item (14) to 0; others are kept as they are.
int seriesPositionAfterTypeChange(int position, int newType);

}  // namespace customgraphs

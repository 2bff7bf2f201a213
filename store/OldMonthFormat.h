#pragma once
// Months as earlier releases kept them: one property-list dictionary per month (an
// XML file "<month>_QND_Data.xml", later a binary one "<month>_QND_Data.qnd") with
// the keys of a month in memory, one sample dictionary per quarter hour, times
// counted from 1 January 2001 and, on some minutes, the JPEG bytes of a satellite
// image (`imagery_sat`). This file turns such a dictionary into a MonthData the
// month-file writer takes, handing each image out with the local time it belongs to.
//
// Thread-safety: plain functions without shared state.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "store/DMSample.h"

class DataManagerHost;

namespace oldmonth {

/// Seconds between 1 January 1970 and 1 January 2001, 00:00:00 UTC.
inline constexpr double kSecondsFrom1970To2001 = 978307200.0;

/// Receives the image of a minute and the instant (seconds since 1970) it is stored
/// under: the minute's local wall-clock time with second 1.
using ImageSink = std::function<void(const QByteArray& jpeg, double date)>;

struct [[nodiscard]] Conversion {
    std::unique_ptr<MonthData> month;  ///< null when the dictionary is no month
    QString error;                     ///< why it is no month
    int images = 0;                    ///< images handed to the sink
};

/// The month (1-12) of a year kept in `root`. Slot i of the old month is its i-th
/// sample, which stands at i x 15 minutes from the 1st, 00:00 (a month of more than
/// 2,999 slots keeps one per minute); times are moved to count from 1970, the image
/// is taken out of its minute and handed to `images`, and a slot the sample array
/// lacks is traced to the host's console and left empty. Refused (null month, the
/// reason in `error`): a root that is not a dictionary, no sample array, or a number
/// of samples that is missing, negative or beyond a month of minutes.
Conversion monthFromDictionary(const QVariant& root, int year, int month, const ImageSink& images,
                               DataManagerHost* host);

}  // namespace oldmonth

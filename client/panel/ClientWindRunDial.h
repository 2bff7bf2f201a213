#pragma once
// The remote client's wind-run dial: the rose of the last 24 hours drawn from the
// packet's record, already in the user's distance unit, with the largest run as text
// and the live vector always drawn. A record whose largest run is 0 (nothing blew,
// or no record worth the name) draws the dial without spokes or vector.
//
// Thread-safety: stateless.

#include <QPointF>
#include <QString>
#include <vector>

#include "client/PacketReader.h"
#include "gauges/panel/DialFrame.h"
#include "gauges/panel/WindRunDial.h"

class GaugeCanvas;
struct GaugeLook;

namespace qnd::client::ClientWindRunDial {

/// The distance unit's name for the wind-speed pop-up's index.
QString unitName(int windSpeedUnits);

/// One spoke per bucket, then the live vector last; none when the largest run is not
/// above 0.
std::vector<WindRunDial::Spoke> spokes(const DialGeometry& g, const WindRunData& run);

void draw(GaugeCanvas& canvas, QPointF origin, int diameter, const WindRunData& run,
          int windSpeedUnits, const GaugeLook& look);

}  // namespace qnd::client::ClientWindRunDial

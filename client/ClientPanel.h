#pragma once
// What the remote client's controller asks of its gauge panel. The panel is a window
// object; the controller, which is headless, reaches it only through this.
//
// Thread-safety: main thread only.

#include <functional>

#include "client/PacketReader.h"

namespace qnd::client {

class ClientPanel {
public:
    virtual ~ClientPanel() = default;

    /// How the panel asks for its minimum and maximum markers to be re-seeded (shortly
    /// after midnight).
    virtual void setResetRequest(std::function<void()> request) = 0;
    /// The current values and the wind run of the latest packet, in the server's
    /// units; the panel converts them to the user's.
    virtual void updateData(const ClientWeather& weather, const WindRunData& windRun) = 0;
    /// Today's extremes, already in the user's units: the markers are re-seeded.
    virtual void setMinMax(const ClientMinMax& minMax) = 0;
    /// The server went away: only the lost-connection text is shown.
    virtual void setLostConnection() = 0;
    /// A connection was made again: the panel is erased once and drawn as before.
    virtual void clearLostConnection() = 0;
    /// A server answers, but its replies cannot be read (another version, or no
    /// data server at all): while set, the panel says so in place of the gauges.
    virtual void setRepliesUnreadable(bool unreadable) = 0;
    /// Everything is drawn again now, with the unit settings read afresh.
    virtual void force_redraw() = 0;
    /// The next frame draws everything.
    virtual void redraw() = 0;
    /// Shows or hides the solar dial and the UV thermometer.
    virtual void setShowSolar(bool show) = 0;
};

}  // namespace qnd::client

#pragma once
// What the preferences window asks of the program once its save pass has written
// the settings.
//
// Thread-safety: main thread only.

namespace qnd::prefs {

class PrefsFrameHost {
public:
    virtual ~PrefsFrameHost() = default;
    /// Redraws the dock icon from the settings just saved.
    virtual void update_dock_icon() = 0;
    /// Redraws every display at once; `withStats` also asks for a new statistics text.
    virtual void force_redraw(bool withStats) = 0;
};

}  // namespace qnd::prefs

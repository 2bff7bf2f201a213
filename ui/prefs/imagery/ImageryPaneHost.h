#pragma once
// What the imagery pane asks of the imagery service.
//
// Thread-safety: main thread only (the service hands fetches to its own threads).

namespace qnd::prefs {

class ImageryPaneHost {
public:
    virtual ~ImageryPaneHost() = default;
    /// Fetches location `location`'s (0..2) picture now.
    virtual void fetchImageryForLocation(int location) = 0;
    /// Makes the newest picture of location `location` (0..2) the desktop picture.
    virtual void directSetDesktopImage(int location) = 0;
};

}  // namespace qnd::prefs

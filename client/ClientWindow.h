#pragma once
// What the remote client's controller asks of its gauges window: the controller is
// headless and reaches the window only through this.
//
// Thread-safety: main thread only.

namespace qnd::client {

class ClientWindow {
public:
    virtual ~ClientWindow() = default;

    /// Makes the gauges window and its panel `points` wider (narrower when negative),
    /// keeping the window's left edge.
    virtual void widenBy(int points) = 0;
    /// Brings the gauges window to the front.
    virtual void bringToFront() = 0;
};

}  // namespace qnd::client

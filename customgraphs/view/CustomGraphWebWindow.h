#pragma once
// The web companion of a custom graph: a view sized to the graph's web picture,
// never shown. Its picture is rendered at exactly the web width × web height.
//
// Thread-safety: as CustomGraphView (the sizes are set on the main thread).

#include <QRect>

#include "customgraphs/view/CustomGraphView.h"

class CustomGraphWebWindow {
public:
    explicit CustomGraphWebWindow(CustomGraphHost* host);

    CustomGraphView& view() { return view_; }
    /// The host the view draws with (the window's manager).
    void setHost(CustomGraphHost* host);
    /// The web width in pixels, taken as typed.
    void setWidth(int width);
    /// The web height in pixels, taken as typed.
    void setHeight(int height);
    /// The window's frame: the web size with its title bar of 20.
    QRect frame() const;

private:
    CustomGraphView view_;
};

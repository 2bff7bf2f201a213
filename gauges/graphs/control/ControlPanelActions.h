#pragma once
// What the graph control panels ask of the program. The panels keep their two
// layouts alike and store the settings their controls stand for (`Scale`,
// `filter1`, `showGraph1`..`showGraph3`) before they call; the program moves the
// graphs and redraws them. The controller implements it; tests give their own.
//
// Thread-safety: called on the main thread only.

class ControlPanelActions {
public:
    virtual ~ControlPanelActions() = default;

    /// A scroll button was pressed; its tag chooses the scroll (GraphControl::Tag).
    virtual void scrollAction(int tag) = 0;
    /// `Scale` was stored or read anew: the scroll control and the graphs take their
    /// display length again, and redraw when `redraw` (not while a panel opens).
    virtual void scaleChanged(bool redraw) = 0;
    /// `filter1` was stored: the graphs redraw.
    virtual void filterChanged() = 0;
    /// `showGraph1`..`showGraph3` were stored: the graphs redraw.
    virtual void graphsShownChanged() = 0;
    /// A typed date was read: the graphs, the custom graphs and the keys go to it.
    virtual void viewDate(double date_s) = 0;
    /// A panel was shown: its date field and title want the scroll position.
    virtual void updateDateOfLastSample() = 0;
};

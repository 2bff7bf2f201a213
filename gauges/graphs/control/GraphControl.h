#pragma once
// The one scroll position and length that every built-in graph shares: the
// rightmost minute shown (minutes before the newest stored minute, 0 = the
// present) and the number of minutes shown, with the steps of the six scroll
// buttons.
//
// Buttons are told apart by tag: 1 older by one step, 2 older by two steps,
// 3 oldest, 4 newer by one step, 5 newer by two steps, 6 newest. A step grows with
// the length shown: 10 minutes for one day, 40 for a week, 240 for 50 days.
//
// A `Scale` below 1 day is read as 1: the minutes shown are unsigned, and a length
// of -1 would wrap to over four billion.
//
// Thread-safety: main thread only.

#include <optional>

#include "gauges/graphs/control/GraphControlHost.h"

namespace qnd {
class Defaults;
}

class GraphControl {
public:
    GraphControl(GraphControlHost& host, const qnd::Defaults& defaults);

    /// The scroll button tags.
    enum Tag { OlderOne = 1, OlderTwo = 2, Oldest = 3, NewerOne = 4, NewerTwo = 5, Newest = 6 };

    /// The days a `Scale` value stands for: at least 1, and few enough that the
    /// minutes shown fit an int.
    static int scaleDays(int scale);
    /// The minutes shown for a `Scale`: days x 1440 - 1.
    static unsigned displayLengthFor(int scale);
    /// One scroll step in minutes for a length shown.
    static int drawStepFor(unsigned display_length);

    unsigned get_display_length() const { return display_length; }
    unsigned getScrollIndex() const { return scroll_index; }
    /// Stores an index without clamping or redrawing (a typed date); a negative
    /// index is the present.
    void setScrollIndex(int index);
    /// Reads `Scale` again.
    void set_display_length();
    /// One press of the scroll button with this tag: moves the index, clamps it to
    /// 0..getOldestindex(), sets the buttons and has the date fields updated.
    void do_scroll(int tag);
    /// The newest stored sample of the first location in use (1, 2, 3 in turn) less
    /// the scroll index in minutes; none when no location is in use or that one has
    /// no sample.
    std::optional<double> getScrolledDateFromSampleDate() const;

    int scrollVal() const { return scroll_val; }
    int drawStep() const { return draw_step; }

private:
    GraphControlHost& host_;
    const qnd::Defaults& defaults_;
    unsigned display_length = 1439;
    unsigned scroll_index = 0;
    int scroll_val = 0;
    int draw_step = 10;
};

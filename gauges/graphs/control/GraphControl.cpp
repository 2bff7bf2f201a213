/*
 * Turns presses of the scroll buttons into a clamped index in minutes, and that index into a date.
 * Scale gives the length shown, the length gives the step, and the step moves the index. The
 * length follows Scale only through set_display_length(), so that has to be called after Scale is
 * stored or the steps keep their old size.
 */
#include "gauges/graphs/control/GraphControl.h"

#include <algorithm>
#include <cstdint>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
// Days x 1440 - 1 stays well inside an int, and so does every index sum below.
constexpr int kMaxScaleDays = 100000;
}  // namespace

GraphControl::GraphControl(GraphControlHost& host, const qnd::Defaults& defaults)
    : host_(host), defaults_(defaults) {
    set_display_length();
}

int GraphControl::scaleDays(int scale) {
    return std::clamp(scale, 1, kMaxScaleDays);
}

unsigned GraphControl::displayLengthFor(int scale) {
    return static_cast<unsigned>(scaleDays(scale)) * 1440u - 1u;
}

// Divides by 300 and goes up to the next ten: a week, 10079 / 300 = 33, gives 40. An exact ten
// goes up too, so 30 also gives 40.
int GraphControl::drawStepFor(unsigned display_length) {
    if (display_length <= 299) return 1;
    const unsigned d = display_length / 300;
    if (d <= 9) return 10;
    return static_cast<int>((d / 10) * 10 + 10);
}

void GraphControl::setScrollIndex(int index) {
    scroll_index = static_cast<unsigned>(std::max(index, 0));
}

void GraphControl::set_display_length() {
    display_length = displayLengthFor(defaults_.get(qnd::setting::Scale));
}

void GraphControl::do_scroll(int tag) {
    draw_step = drawStepFor(display_length);
    if (tag == OlderOne || tag == NewerOne) scroll_val = draw_step;
    if (tag == OlderTwo || tag == NewerTwo) scroll_val = 2 * draw_step;
    const std::int64_t oldest = std::max(host_.getOldestindex(), 0);

    // Signed and 64 bits wide, so that a step of 10 newer from 5 gives -5 for the clamp; unsigned
    // arithmetic would wrap.
    std::int64_t index = scroll_index;
    if (tag == Oldest) {
        index = oldest + scroll_val;
    } else if (tag == Newest) {
        index = -static_cast<std::int64_t>(scroll_val);
    } else if (tag <= Oldest) {
        index += scroll_val;
    } else {
        index -= scroll_val;
    }
    // Also brings back an index that setScrollIndex() stored beyond the oldest minute.
    index = std::clamp<std::int64_t>(index, 0, oldest);
    scroll_index = static_cast<unsigned>(index);

    if (index == 0) {
        host_.changeFwdButtonsStatus(false);
        host_.changeBackButtonsStatus(true);
    } else if (index == oldest) {
        host_.changeBackButtonsStatus(false);
        host_.changeFwdButtonsStatus(true);
    } else {
        host_.changeBackButtonsStatus(true);
        host_.changeFwdButtonsStatus(true);
    }
    host_.updateDateOfLastSample();
}

std::optional<double> GraphControl::getScrolledDateFromSampleDate() const {
    for (int location = 0; location < 3; ++location) {
        if (!defaults_.get(qnd::setting::LocationInUse(location + 1))) continue;
        const double last = host_.get_date_of_last_sample(location);
        // The first location in use decides: having no sample, it ends the search instead of
        // giving way to the next.
        if (last <= 0.0) return std::nullopt;
        return host_.dateFromIndex(location, static_cast<int>(scroll_index));
    }
    return std::nullopt;
}

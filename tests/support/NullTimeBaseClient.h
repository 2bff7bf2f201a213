#pragma once
// The controller's side of the clock service doing nothing: every timed job is
// ignored and the web cam reads as absent. Tests override the jobs they watch.

#include "core/runtime/TimeBaseClient.h"

namespace qnd::test {

class NullTimeBaseClient : public TimeBaseClient {
public:
    void reset_AS_lockout() override {}
    void update_weather() override {}
    void weather_is_ready() override {}
    void timedReleaseNotes() override {}
    void checkASTick() override {}
    void checkThreads() override {}
    void checkDailyCalcs() override {}
    void kickWD() override {}
    void QNDQuit() override {}
    void update_dock_icon() override {}
    void showBuildText() override {}
    void testFTP() override {}
    void animationUpdate() override {}
    void timedIncrementLocationLookupIndicator() override {}
    int getWebCamStatus() override { return 0; }
    void triggerMovieFrameCapture() override {}
    void doWebGenAndUpload() override {}
    void autoSaveJournal() override {}
    void handleSMSPoll() override {}
};

}  // namespace qnd::test

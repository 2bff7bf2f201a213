#pragma once
// What the clock service's timers call. Every timed job of the main program ends
// in one of these operations; the controller implements them and forwards to the
// object that does the work (web generator, journal, modem, FTP details window,
// image viewer, preferences window), so the clock service needs no knowledge of
// those objects.
//
// Thread-safety: each operation is called on the thread that started its timer:
// the main thread for all of them, except doWebGenAndUpload, whose timer may be
// started (and then fires) on the simple web pages thread.

class TimeBaseClient {
public:
    virtual ~TimeBaseClient() = default;

    // Sampling.
    virtual void reset_AS_lockout() = 0;
    virtual void update_weather() = 0;
    virtual void weather_is_ready() = 0;

    // Start-up, supervision and quit.
    virtual void timedReleaseNotes() = 0;
    virtual void checkASTick() = 0;
    virtual void checkThreads() = 0;
    virtual void checkDailyCalcs() = 0;
    virtual void kickWD() = 0;
    virtual void QNDQuit() = 0;

    // Windows.
    virtual void update_dock_icon() = 0;
    virtual void showBuildText() = 0;
    virtual void testFTP() = 0;                                ///< FTP details window
    virtual void animationUpdate() = 0;                        ///< image viewer
    virtual void timedIncrementLocationLookupIndicator() = 0;  ///< preferences window

    // Time-lapse movie.
    /// 0 no camera (or it failed to open), 1 disabled by the user, 2 running.
    virtual int getWebCamStatus() = 0;
    virtual void triggerMovieFrameCapture() = 0;

    // Services.
    virtual void doWebGenAndUpload() = 0;  ///< web generator
    virtual void autoSaveJournal() = 0;    ///< journal
    virtual void handleSMSPoll() = 0;      ///< modem
};

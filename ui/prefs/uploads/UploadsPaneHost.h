#pragma once
// What the upload panes ask of the rest of the program.
//
// Thread-safety: main thread only.

namespace qnd::prefs {

class UploadsPaneHost {
public:
    virtual ~UploadsPaneHost() = default;
    /// The weather-service upload thread's SetRunState: 0 stop, 1 start, 2 upload now.
    virtual void SetWundregroundRunState(int state) = 0;
    /// The CWOP thread's SetRunState: 0 stop, 1 start.
    virtual void SetCWOPRunState(int state) = 0;
    /// The custom CGI thread's SetRunState: 0 stop, 1 start.
    virtual void SetCustomCGIRunState(int state) = 0;
    /// Shows the CWOP settings sheet (servers, report period, quantities left out).
    virtual void showCWOPDetails() = 0;
    /// Seconds since 1970 from the clock service.
    virtual double now() const = 0;
};

}  // namespace qnd::prefs

#pragma once
// Where the preferences window shows the state of the upload threads: the custom
// web pages' status line, the counts of the custom CGI, weather-service and CWOP
// uploads, and whether the simple web pages are being generated. The controller
// calls it, always on the main thread: the upload threads report to the
// controller, which hands the state over.
//
// Thread-safety: main thread only.

#include <QString>
#include <cstdint>

class UploadStatusDisplay {
public:
    virtual ~UploadStatusDisplay() = default;
    /// A custom pages run asked for by the window: 0 it started, 1 it ended.
    virtual void updateWithCustomWebStatus(int status) = 0;
    /// `sent` in bytes; `time_sent` in seconds since 1970 (0.0: nothing sent yet).
    virtual void updatePrefsWithCustomCGIState(int state, int packets_sent, int packets_not_acked,
                                               std::int64_t sent, double time_sent, double av_time,
                                               const QString& url_string) = 0;
    virtual void updatePrefsWithWundergroundState(int state, int packets_sent,
                                                  int packets_not_acked, std::int64_t sent,
                                                  double time_sent, double av_time) = 0;
    virtual void updatePrefsWithCWOPState(int state, int packets_sent, int acks) = 0;
    /// The simple web pages' busy state around one run: the window shows that pages
    /// are being generated, and a view asked for opens its page once it ends.
    virtual void setGeneratingPages() {}
    virtual void clearGeneratingPages() {}
};

#pragma once
// What the preferences window hands on to its panes when the rest of the program
// reports to it: each interface is implemented by the pane that shows it.
//
// Thread-safety: main thread only. Reports from other threads reach these through
// queued calls on the main thread (the controller's relays, QueuedCall.h).

#include <QString>
#include <cstdint>

namespace qnd::prefs {

/// The locations pane's three lookup progress bars.
class LookupProgressView {
public:
    virtual ~LookupProgressView() = default;
    virtual void timedIncrementLocationLookupIndicator() = 0;  ///< the 0.3-s lookup timer
    virtual void incrementLocationLookupIndicator() = 0;       ///< one decoder tool answered
    virtual void finishLocationLookupIndicator() = 0;          ///< every tool answered
};

/// The upload status panels of the weather service, CWOP and the custom CGI.
class UploadStatusPanels {
public:
    virtual ~UploadStatusPanels() = default;
    virtual void updatePrefsWithWundergroundState(int state, int packets_sent,
                                                  int packets_not_acked, std::int64_t sent,
                                                  double time_sent, double av_time) = 0;
    virtual void updatePrefsWithCWOPState(int state, int packets_sent, int acks) = 0;
    virtual void updatePrefsWithCustomCGIState(int state, int packets_sent, int packets_not_acked,
                                               std::int64_t sent, double time_sent, double av_time,
                                               const QString& url_string) = 0;
};

/// The web pages panes' building status and the FTP account sheet's answer.
class WebPagesStatus {
public:
    virtual ~WebPagesStatus() = default;
    /// 0: a custom pages run for the window started; 1: it ended (opens what it wrote).
    virtual void updateWithCustomWebStatus(int status) = 0;
    virtual void setGeneratingPages() = 0;
    virtual void clearGeneratingPages() = 0;
};

/// The messaging pane's SMS test button and rule list.
class MessagingStatus {
public:
    virtual ~MessagingStatus() = default;
    virtual void clearCanDoSMSTest() = 0;  ///< an SMS exchange started
    virtual void setCanDoSMSTest() = 0;    ///< it ended
    virtual void kickBrowser() = 0;        ///< the rule list changed: reload, select row 0
};

}  // namespace qnd::prefs

#pragma once
// Where the preferences window shows the state of the upload threads: the custom
// web pages' status line, and the counts of the custom CGI, weather-service and
// CWOP uploads. The controller calls it, always on the main thread: the upload
// threads report to the controller, which hands the state over.
//
// Thread-safety: main thread only.

#include <QString>

class UploadStatusDisplay {
public:
    virtual ~UploadStatusDisplay() = default;
    virtual void updateWithCustomWebStatus(const QString& status) = 0;
    virtual void updatePrefsWithCustomCGIState(int state, int packets_sent, int packets_not_acked,
                                               int sent, const QString& time_sent, double av_time,
                                               const QString& url_string) = 0;
    virtual void updatePrefsWithWundergroundState(int state, int packets_sent,
                                                  int packets_not_acked, int sent,
                                                  const QString& time_sent, double av_time) = 0;
    virtual void updatePrefsWithCWOPState(int state, int packets_sent, int acks) = 0;
};

#pragma once
// The upload and web-page workers as the application controller sees them.
//
// Each is a worker object that runs on a thread of its own (qnd::WorkerThread) for
// the life of the process. The controller starts it by running its thread method
// there with the main-thread port; the worker makes its own port, says hello
// (platform/PortMessageIds.h) and from then on talks to the main thread by port
// messages and queued calls. What each one uploads or generates is its own
// business; this is the surface the controller drives. The controller's factory
// gives each worker what it needs at creation.
//
// Thread-safety: the thread methods run on the worker's own thread. Every other
// operation is called from the main thread while the worker runs on its thread, so
// implementations guard what those operations share (an atomic flag, or the
// object's own lock).

#include <QObject>
#include <QString>
#include <QStringList>

class GaugeDriver;

namespace qnd {
class MessagePort;
}

/// The weather-service upload: hello 400, alive 701, and 611 when it wants a web
/// cam frame (answered by 900).
class WundergroundUpdateThread : public QObject {
public:
    virtual void WundergroundThreadMethod(qnd::MessagePort* mainThreadPort) = 0;
    /// Stops its work for good; its thread is left to idle (supervision has
    /// replaced it with a new one).
    virtual void emergencyStop() = 0;
    /// The preferences' switch: starts or stops the upload and stores its setting.
    virtual void SetRunState(bool run) = 0;
    /// The preferences' command: 0 stop, 1 start, 2 upload now; others do nothing.
    virtual void SetRunStateCommand(int command) {
        if (command == 0 || command == 1) SetRunState(command == 1);
    }
    /// False while the station's data are stale: its periodic work is skipped.
    virtual void setRunState(bool run) = 0;
};

/// The CWOP sender: hello 350, alive 700.
class CWOPUpdateThread : public QObject {
public:
    virtual void CWOPThreadMethod(qnd::MessagePort* mainThreadPort) = 0;
    virtual void emergencyStop() = 0;
    virtual void SetRunState(bool run) = 0;
    virtual void setRunState(bool run) = 0;
};

/// The template web pages: hello 600, and 610 when it wants a web cam frame. It
/// also animates the web gauge panel.
class CustomWebPagesThread : public QObject {
public:
    virtual void customWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) = 0;
    virtual void setRunState(bool run) = 0;
    /// One run of the pages now, for the preferences window.
    virtual void processCustomWebPagesForPrefs() = 0;
    /// A new sample has been stored: the next run regenerates the pages.
    virtual void weatherSync() = 0;
    /// A new daily movie file is ready.
    virtual void movieReady(const QString& moviePath) = 0;
    /// The driver of the web gauge panel (owned by the worker); null when it has none.
    virtual GaugeDriver* webGaugeDriver() = 0;
    /// Any thread: the files the last run for the preferences window wrote (full
    /// paths), set before the run reports its end.
    virtual QStringList lastPrefsRunFiles() const { return {}; }
    /// Any thread: whether the pages of the last run used the web cam's picture of
    /// that width (webcam320.jpg … webcam1280.jpg), so the web cam writes it.
    virtual bool needWebCam320() const = 0;
    virtual bool needWebCam640() const = 0;
    virtual bool needWebCam800() const = 0;
    virtual bool needWebCam1280() const = 0;
};

/// The custom CGI upload: hello 1200.
class CustomCGIThread : public QObject {
public:
    virtual void customCGIThreadMethod(qnd::MessagePort* mainThreadPort) = 0;
    virtual void SetRunState(bool run) = 0;
};

/// The simple web pages: hello 650.
class SimpleWebPagesThread : public QObject {
public:
    virtual void SimpleWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) = 0;
    virtual void setRunState(bool run) = 0;
    /// The preferences' buttons. Each asks for one run on the worker's thread, after
    /// the run under way if any: view generates the pages only; upload generates them
    /// and queues them for upload whatever the interval. The preferences hear of the
    /// run through their busy state.
    virtual void viewWebPages() = 0;
    virtual void uploadNow() = 0;
};

/// One FTP queue (index 0 to 2, given at creation): hello 1000 + its index.
class FTPThread : public QObject {
public:
    /// The most requests a queue holds; later ones are refused.
    static constexpr int kMaxQueuedRequests = 120;

    virtual void FTPThreadMethod(qnd::MessagePort* mainThreadPort) = 0;
    /// Queues one upload (a file path and the request kind: 1 custom pages, 2
    /// simple pages, 3 the weather-service web cam). False when it was refused.
    virtual bool add(const QString& path, int kind) = 0;
};

#pragma once
// What the web cam controller and the daily movie ask of the program, answered
// from the application controller's own state through the functions it hands
// over (the web cam status, whether the preview is shown, the web folder, the
// worker chain for the finished movies, the log and the console trace).
//
// Thread-safety: both hosts are called on the main thread only; every function
// handed over is safe there.

#include <QString>
#include <functional>

#include "imaging/movie/MovieHost.h"
#include "imaging/webcam/WebCamHost.h"

class ControllerWebCamHost final : public qnd::webcam::WebCamHost {
public:
    struct Collaborators {
        std::function<int()> status;
        std::function<void(int)> setStatus;
        std::function<bool()> visible;
        std::function<bool()> useOldCode;
        std::function<QString()> webFolder;
        std::function<void(const QString&)> consoleTrace;
        std::function<void()> videoClosing;
    };
    explicit ControllerWebCamHost(Collaborators with) : with_(std::move(with)) {}

    int getWebCamStatus() override { return with_.status(); }
    void setWebCamStatus(int status) override { with_.setStatus(status); }
    bool getWebCamVisible() override { return with_.visible(); }
    bool useOldWebCamCode() override { return with_.useOldCode(); }
    QString webFolder() override { return with_.webFolder(); }
    void consoleTrace(const QString& line) override { with_.consoleTrace(line); }
    void videoClosing() override { with_.videoClosing(); }

private:
    Collaborators with_;
};

class ControllerMovieHost final : public MovieHost {
public:
    struct Collaborators {
        std::function<void()> requestFrame;
        std::function<QString()> webFolder;
        std::function<void(const QString&)> movieReady;
        std::function<void(const QString&)> log;
        std::function<void(const QString&)> consoleTrace;
    };
    explicit ControllerMovieHost(Collaborators with) : with_(std::move(with)) {}

    void requestMovieFrame() override { with_.requestFrame(); }
    QString webPath() override { return with_.webFolder(); }
    void movieReady(const QString& moviePath) override { with_.movieReady(moviePath); }
    void logString(const QString& line) override { with_.log(line); }
    void consoleTrace(const QString& line) override { with_.consoleTrace(line); }

private:
    Collaborators with_;
};

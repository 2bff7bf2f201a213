#pragma once
// How the imagery service makes a picture file the desktop picture. The service
// writes the picture as a TIFF file of its own first (a new name every time, so
// the desktop always sees a new file); the setter hands that file to the desktop
// and returns without waiting for the desktop's answer.
//
// Thread-safety: main thread only.

#include <QString>
#include <functional>

class DesktopPictureSetter {
public:
    virtual ~DesktopPictureSetter() = default;
    /// Asks the desktop to show the picture at `tiffPath`; 0 when the request went
    /// out, else the failing call's status (the caller does not report it).
    virtual int SetDesktopPicture(const QString& tiffPath) = 0;
};

/// Until the desktop's own setter is there: the request is written to the log.
class LoggingDesktopPicture final : public DesktopPictureSetter {
public:
    explicit LoggingDesktopPicture(std::function<void(const QString&)> log)
        : log_(std::move(log)) {}
    int SetDesktopPicture(const QString& tiffPath) override;

private:
    std::function<void(const QString&)> log_;
};

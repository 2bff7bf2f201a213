#pragma once
// Where the tray readings show on Linux, which has no dock: a system tray icon
// (a StatusNotifierItem over D-Bus, or the X11 tray) where the desktop has a tray,
// otherwise the application's window icon, which task bars show. The choice is made
// once, at the first picture, and logged once.
//
// Thread-safety: main thread only.

#include <QString>
#include <functional>
#include <memory>

#include "gauges/extras/Aux_UI.h"

class QSystemTrayIcon;

class DockIconDisplay : public DockIconSink {
public:
    enum class Mode { Undecided, Tray, WindowIcon };

    /// `log` receives the one line that says where the readings show.
    explicit DockIconDisplay(std::function<void(const QString&)> log);
    ~DockIconDisplay() override;
    DockIconDisplay(const DockIconDisplay&) = delete;
    DockIconDisplay& operator=(const DockIconDisplay&) = delete;

    void showReading(const QImage& image) override;
    void showPlainIcon() override;

    Mode mode() const { return mode_; }

private:
    void decide();
    void show(const QImage& image);

    std::function<void(const QString&)> log_;
    Mode mode_ = Mode::Undecided;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

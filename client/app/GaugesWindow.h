#pragma once
// The client's gauges window: the panel, and a menu to the preferences, the gauges
// window itself and "Reset Min/Max". Its frame is kept in the client's settings
// under QNDCGaugesWindowPos and restored when it is made again.
//
// Thread-safety: main thread only.

#include <QMainWindow>
#include <QRect>
#include <QString>
#include <optional>

#include "client/ClientWindow.h"
#include "client/app/ClientActions.h"

namespace qnd {
class Defaults;
}

namespace qnd::client {

class ClientGaugePanel;
class ClientPanelWidget;

class GaugesWindow final : public QMainWindow, public ClientWindow {
public:
    GaugesWindow(ClientGaugePanel& panel, Defaults& settings, ClientActions actions,
                 QWidget* parent = nullptr);
    ~GaugesWindow() override;

    // ClientWindow
    void widenBy(int points) override;
    void bringToFront() override;

    /// Widens the window for the solar gauges, once: a second call in a row does nothing.
    void setWideWindow();
    /// Narrows it again, only when wide.
    void clearWideWindow();
    bool isWide() const { return wide_; }

    /// Stores the frame under QNDCGaugesWindowPos.
    void saveFrame();
    /// "x y width height" of a frame, and back; nothing for a text that is not one.
    static QString frameText(const QRect& frame);
    static std::optional<QRect> parseFrame(const QString& text);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ClientGaugePanel& panel_;
    Defaults& settings_;
    ClientActions actions_;
    ClientPanelWidget* view_ = nullptr;
    bool wide_ = false;
    bool restoring_ = true;
};

}  // namespace qnd::client

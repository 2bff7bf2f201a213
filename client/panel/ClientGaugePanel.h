#pragma once
// The remote client's current-conditions panel: the station panel's instruments fed
// from the data server's packets, eased by an animation whose rate follows how much
// the needles still have to move (2 to 30 frames a second, 24 while the connection is
// lost), drawn into an image that a widget shows.
//
// Before the first packet the panel shows only a searching text; while the server's
// replies cannot be read, only a text that says so; while the server is lost, only
// the lost-connection text.
//
// Two timers run on the clock it is given: the animation's one-shot timer, re-armed
// after every tick at the new rate, and a 10-second timer whose calls ask the
// controller for fresh extremes just after midnight.
//
// Thread-safety: main thread only (timers, controller calls and drawing).

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

#include "client/ClientPanel.h"
#include "client/panel/ClientPanelLogic.h"
#include "gauges/panel/BarometerDial.h"
#include "gauges/panel/CloudBaseDial.h"
#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/PanelDrawing.h"
#include "gauges/panel/PanelValues.h"

struct GaugeLook;

namespace qnd {
class Clock;
class Defaults;
class Timer;
}  // namespace qnd

namespace qnd::client {

class ClientGaugePanel final : public ClientPanel {
public:
    /// Creates the panel with its instruments, starts both timers on `clock` (the
    /// animation at 15 frames a second) and reads ShowSolar from `settings`.
    ClientGaugePanel(Defaults& settings, Clock& clock);
    ~ClientGaugePanel() override;
    ClientGaugePanel(const ClientGaugePanel&) = delete;
    ClientGaugePanel& operator=(const ClientGaugePanel&) = delete;

    // ClientPanel
    void setResetRequest(std::function<void()> request) override;
    void updateData(const ClientWeather& weather, const WindRunData& windRun) override;
    void setMinMax(const ClientMinMax& minMax) override;
    void setLostConnection() override;
    void clearLostConnection() override;
    void setRepliesUnreadable(bool unreadable) override;
    void force_redraw() override;
    void redraw() override;
    void setShowSolar(bool show) override;

    /// One animation step and a frame; arms the next tick.
    void integrationTick();
    /// The 10-second timer's action.
    void everyMinute();

    /// Called after every frame drawn into the image.
    void setFrameListener(std::function<void()> listener);
    const QImage& image() const { return image_; }

    // ---- state, as tests and the window see it ----
    const PanelValues& values() const { return v_; }
    /// The rate the animation runs at now (frames per second).
    float frameRate() const { return fps_; }
    /// The activity of the last tick.
    float activity() const { return activity_; }
    bool showSolar() const { return show_solar; }
    bool lostConnection() const { return lost_connection; }
    bool repliesUnreadable() const { return replies_unreadable; }
    BarometerDial::State barometerState() const { return barometer_.state(); }
    CloudBaseDial::State cloudBaseState() const { return cloudBase_.state(); }
    const WindRunData& windRun() const { return windrun_data; }

private:
    PanelUnits units() const;
    GaugeLook look() const;
    void initInstruments();
    void setupDisplayUpdateTimer(float fps);
    void drawFrame();
    /// One frame onto the canvas of the panel's image.
    void drawOn(GaugeCanvas& canvas, const QRectF& whole);

    Defaults& settings_;
    Clock& clock_;
    std::function<void()> resetRequest_;
    std::function<void()> listener_;
    std::shared_ptr<Timer> display_update_timer;
    std::shared_ptr<Timer> StartTimer;

    PanelValues v_;
    WindRunData windrun_data;  ///< in the user's distance unit
    bool have_windrun = false;
    int windSpeedUnits_ = 0;  ///< the unit the record was converted to
    float uv_max = 0.0f;      ///< today's highest UV, from the last packet
    int comms_count1 = 0;
    int comms_per_second = 0;
    int server_comms_count = 0;
    int integration_count = 0;
    float fps_ = 15.0f;
    float activity_ = 0.0f;
    MidnightRule midnight_;

    BarometerDial barometer_;
    CloudBaseDial cloudBase_;
    DialFullScale windSpeedScale_{8.0f, 8.0f};
    DialFullScale solarScale_{200.0f, 200.0f};
    PanelDrawing::Thermometers thermometers_;
    int baro_units = 0;

    QImage image_;
    int draw_count = 0;
    float old_pressure = 0.0f;
    bool first_run = true;
    bool show_solar = false;
    bool replies_unreadable = false;
    bool need_to_erase_flag = false;
    bool lost_connection = false;
};

}  // namespace qnd::client

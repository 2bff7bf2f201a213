#pragma once
// A current-conditions gauge panel as the controller drives it: owns the panel
// (gauges/panel) and hands it every live reading, the day's extremes, the solar
// gauges' switch and redraws. The main window shows the on-screen one.
//
// Thread-safety: updateData() on the station driver thread (the panel takes
// readings from any thread and draws on its own); the rest on the main thread.

#include <memory>

#include "core/controller/ControllerWindows.h"

class currentConditionsView;

class GaugePanelWindow final : public GaugePanelView {
public:
    /// `forWeb`: the panel the web pictures are drawn from.
    explicit GaugePanelWindow(bool forWeb);
    ~GaugePanelWindow() override;

    currentConditionsView& panel() { return *panel_; }

    // CurrentConditionsPanel
    void updateData(const WeatherReading& reading) override;
    // GaugePanelView
    void registerHost(GaugePanelHost* host) override;
    void setMinMax(const MinMaxStruct& today) override;
    void setShowSolar(bool show) override;
    void forceRedraw() override;
    qnd::Status writePictures(const QString& folder,
                              const std::function<void(const QString&)>& log) override;
    QByteArray allDialsJpeg() override;

private:
    std::unique_ptr<currentConditionsView> panel_;
    bool forWeb_;
};

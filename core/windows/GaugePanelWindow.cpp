/*
 * Passes the controller's calls on to one gauge panel that is made in the constructor and lives as
 * long as this object; picture files alone go through a separate writer that is lent the panel.
 */
#include "core/windows/GaugePanelWindow.h"

#include "gauges/panel/GaugePictureFiles.h"
#include "gauges/panel/currentConditionsView.h"

GaugePanelWindow::GaugePanelWindow(bool forWeb)
    : panel_(std::make_unique<currentConditionsView>()), forWeb_(forWeb) {}

GaugePanelWindow::~GaugePanelWindow() = default;

void GaugePanelWindow::updateData(const WeatherReading& reading) {
    panel_->updateData(reading);
}

void GaugePanelWindow::registerHost(GaugePanelHost* host) {
    // The constructor only stores the web flag; the panel first receives it here, together with
    // the host.
    panel_->register_controller(host, forWeb_);
}

void GaugePanelWindow::setMinMax(const MinMaxStruct& today) {
    panel_->setMinMax(today);
}

void GaugePanelWindow::setShowSolar(bool show) {
    panel_->setShowSolar(show);
}

void GaugePanelWindow::forceRedraw() {
    panel_->force_redraw();
}

qnd::Status GaugePanelWindow::writePictures(const QString& folder,
                                            const std::function<void(const QString&)>& log) {
    return GaugePictureFiles::dumpGauges(*panel_, folder, log);
}

QByteArray GaugePanelWindow::allDialsJpeg() {
    return panel_->getAllAsJPEG();
}

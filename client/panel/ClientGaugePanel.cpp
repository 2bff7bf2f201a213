/*
 * Keeps the client's gauges in an off-screen image and redraws it from a self-re-arming animation
 * timer. Packets change only the actual values; each tick eases the display values toward them,
 * picks the next frame rate from the movement left, and draws. The counter draw_count ties the
 * rest together: setting it to 0 makes the next gauge frame erase and draw from the start, while
 * later frames build on the image already there. A second timer watches for midnight and asks,
 * through a callback, for fresh extremes.
 */
#include "client/panel/ClientGaugePanel.h"

#include <QFont>
#include <QPainter>
#include <cmath>

#include "client/ClientSettings.h"
#include "client/panel/ClientWindRunDial.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/PanelLayout.h"
#include "gauges/panel/QMThermometer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

using PanelLayout::Thermometer;

namespace qnd::client {

namespace {

constexpr double kEveryMinuteInterval_s = 10.0;
/// A lowest marker no reading has set yet: the first value drawn takes its place.
constexpr float kNoLowest = 10000.0f;
constexpr float kStartFps = 15.0f;
constexpr QImage::Format kImageFormat = QImage::Format_ARGB32_Premultiplied;
const QPointF kLostTextAt(200.0, 200.0);

QFont systemFont(int points) {
    QFont font = GaugeLook::textFont();
    font.setPixelSize(points);
    return font;
}

}  // namespace

// ShowSolar is read before the image is made because the frame size depends on it. The instruments
// exist before either timer is started, so a tick finds thermometers to draw.
ClientGaugePanel::ClientGaugePanel(Defaults& settings, Clock& clock)
    : settings_(settings), clock_(clock) {
    show_solar = settings_.get(setting::ShowSolar) != 0;
    image_ = QImage(PanelLayout::frameSize(show_solar), kImageFormat);
    image_.fill(Qt::white);
    baro_units = settings_.get(setting::UnitsMenu);
    initInstruments();
    StartTimer = clock_.startTimer(kEveryMinuteInterval_s, kEveryMinuteInterval_s,
                                   [this] { everyMinute(); });
    setupDisplayUpdateTimer(kStartFps);
}

ClientGaugePanel::~ClientGaugePanel() {
    // Both timer callbacks capture this, so they are cancelled before the members they use go
    // away.
    if (StartTimer) StartTimer->cancel();
    if (display_update_timer) display_update_timer->cancel();
}

void ClientGaugePanel::setResetRequest(std::function<void()> request) {
    resetRequest_ = std::move(request);
}

void ClientGaugePanel::setFrameListener(std::function<void()> listener) {
    listener_ = std::move(listener);
}

PanelUnits ClientGaugePanel::units() const {
    return {settings_.get(setting::UnitsMenu), settings_.get(setting::WSUnitsMenu),
            settings_.get(setting::HeightUnitsMenu)};
}

GaugeLook ClientGaugePanel::look() const {
    GaugeLook look;
    look.background = Qt::white;
    look.shadows = settings_.get(setting::ShadowsCB) != 0;
    look.solarShadows = look.shadows;
    look.blueThermometers = settings_.get(setting::ThermoBlueCB) != 0;
    look.fahrenheit = settings_.get(setting::UnitsMenu) == 1;
    look.liveWindVector = true;
    return look;
}

// Builds new thermometers whose scale top is in the unit now chosen, which drops the lowest and
// highest marks of the old ones. Only display values are zeroed here; the actual values stay, so
// the columns climb back to them over the next ticks.
void ClientGaugePanel::initInstruments() {
    const float top = settings_.get(setting::UnitsMenu) == 1
                          ? static_cast<float>(settings_.get(setting::tempGaugeMaxF))
                          : static_cast<float>(settings_.get(setting::tempGaugeMaxC));
    PanelDrawing::makeThermometers(thermometers_, top, top, PanelDrawing::Style::client());
    v_.uv_display = 0.0f;
    v_.external_windchill = v_.external_windchill_display = 0.0f;
    v_.external_dewpoint = v_.external_dewpoint_display = 0.0f;
    v_.heat_index = v_.heat_index_display = 0.0f;
    v_.internal_temperature = v_.internal_temperature_display = 0.0f;
    v_.external_temperature = v_.external_temperature_display = 0.0f;
    v_.solar_display = 0.0f;
    draw_count = 0;
}

void ClientGaugePanel::updateData(const ClientWeather& weather, const WindRunData& windRun) {
    // The units are read once so that the wind run and the weather of one packet are converted
    // alike. Nothing is drawn here: the next animation tick shows the result.
    const PanelUnits u = units();
    v_.comms_count += 1;
    comms_count1 += 1;
    server_comms_count += 1;
    // A copy, converted once: the controller's record stays in kilometres however
    // often it is handed over.
    windrun_data = convertWindRun(windRun, u.windSpeed);
    // Kept beside the converted record so that the dial's unit name fits its figures even if the
    // setting changes before the next packet.
    windSpeedUnits_ = u.windSpeed;
    have_windrun = true;
    uv_max = weather.uv_max;
    const std::uint32_t held = v_.held;
    takeWeather(v_, weather, u);
    // An instrument that shows its first value is drawn even where the value rests.
    if (v_.held != held) draw_count = 0;
    // This follows takeWeather, which has by then put relative_pressure in the user's unit.
    if (weather.got_rel_pressure == 1) barometer_.takePressure(v_.relative_pressure);
}

void ClientGaugePanel::setMinMax(const ClientMinMax& m) {
    baro_units = settings_.get(setting::UnitsMenu);
    // The thermometers are replaced here, so the seeding must come after it or the marks would be
    // lost. The extremes are passed on as they arrive, with no conversion in this method.
    initInstruments();
    const auto seed = [this](Thermometer t, float min, float max) {
        thermometers_[static_cast<int>(t)]->resetMinMax(min, max);
    };
    seed(Thermometer::OutsideTemperature, m.min_temp, m.max_temp);
    seed(Thermometer::IndoorTemperature, m.min_int_temp, m.max_int_temp);
    seed(Thermometer::OutsideHumidity, m.min_rh, m.max_rh);
    seed(Thermometer::IndoorHumidity, m.min_int_hum, m.max_int_hum);
    seed(Thermometer::Dewpoint, m.min_dew, m.max_dew);
    seed(Thermometer::WindChill, m.min_windchill, m.max_windchill);
    seed(Thermometer::HeatIndex, m.min_heatindex, m.max_heatindex);
    seed(Thermometer::RainRate, m.min_precipitation, m.max_precipitation);
    seed(Thermometer::DailyRain, m.min_cum_precipitation, m.max_cum_precipitation);
    // The packet has no lowest UV of the day: its marker starts from the first value
    // shown rather than from a 0 no reading gave.
    seed(Thermometer::UV, kNoLowest, uv_max);
    v_.solar_max = 0.0f;
    barometer_.loadToday(m.min_pressure, m.max_pressure);
    cloudBase_.loadToday(m.min_cloudbase, m.max_cloudbase);
    force_redraw();
}

void ClientGaugePanel::setLostConnection() {
    lost_connection = true;
}

void ClientGaugePanel::clearLostConnection() {
    lost_connection = false;
    // The lost-connection text is still in the image. The flag makes the next frame wipe it and
    // start the gauges from draw_count 0.
    need_to_erase_flag = true;
}

void ClientGaugePanel::setRepliesUnreadable(bool unreadable) {
    // A repeated report of the same state returns here, so it does not force an erase and a full
    // redraw each time.
    if (replies_unreadable == unreadable) return;
    replies_unreadable = unreadable;
    need_to_erase_flag = true;
}

void ClientGaugePanel::force_redraw() {
    // Rain columns that rest on their value would not be drawn again: nudge them.
    if (v_.external_precipitation_24h_display > 0.1f)
        v_.external_precipitation_24h_display -= 0.01f;
    if (v_.external_precipitation_h_display > 0.1f) v_.external_precipitation_h_display -= 0.01f;
    draw_count = 0;
    baro_units = settings_.get(setting::UnitsMenu);
    drawFrame();
}

void ClientGaugePanel::redraw() {
    // Only marks the next frame as a full one; unlike force_redraw it draws nothing itself and
    // leaves the drawing to the next tick.
    draw_count = 0;
}

void ClientGaugePanel::setShowSolar(bool show) {
    show_solar = show;
    // The new image starts blank and may differ in size, so no gauge from earlier frames can be
    // relied on. The flag brings draw_count back to 0 at the next frame that is not a
    // lost-connection one.
    need_to_erase_flag = true;
    image_ = QImage(PanelLayout::frameSize(show_solar), kImageFormat);
    image_.fill(Qt::white);
}

void ClientGaugePanel::setupDisplayUpdateTimer(float fps) {
    fps_ = fps;
    // Cancelling the pending shot first keeps a single animation timer armed, whoever calls this.
    // The delay is the inverse of the rate: 2 frames a second waits 0.5 s.
    if (display_update_timer) display_update_timer->cancel();
    display_update_timer = clock_.startTimer(1.0 / fps, 0.0, [this] { integrationTick(); });
}

void ClientGaugePanel::integrationTick() {
    integration_count += 1;
    // The packet tally closes on every fifteenth tick, so the span it covers follows the frame
    // rate: one second at 15 frames a second, half a second at 30.
    if (integration_count > 14) {
        comms_per_second = comms_count1;
        comms_count1 = 0;
        integration_count = 0;
    }
    // Easing comes first because its activity sets the delay to the next tick, and the frame then
    // shows the values just moved.
    activity_ = easeStep(v_);
    setupDisplayUpdateTimer(qnd::client::frameRate(activity_, lost_connection));
    drawFrame();
}

void ClientGaugePanel::everyMinute() {
    // The rule is ticked before the callback is tested, so it follows the hour even while no
    // callback is set.
    if (midnight_.tick(LocalMinute::of(clock_).hour) && resetRequest_) resetRequest_();
}

void ClientGaugePanel::drawFrame() {
    const QSize size = PanelLayout::frameSize(show_solar);
    const QRectF whole(QPointF(0, 0), QSizeF(size));
    {
        QPainter painter(&image_);
        // The canvas restores the painter as it goes: it must go before the painter ends.
        GaugeCanvas canvas(painter, whole);
        drawOn(canvas, whole);
    }
    // Called after the painter's block has closed, so the listener finds a finished image that is
    // no longer being painted.
    if (listener_) listener_();
}

void ClientGaugePanel::drawOn(GaugeCanvas& canvas, const QRectF& whole) {
    // This case goes first and leaves need_to_erase_flag and draw_count alone, so a pending erase
    // is still carried out once the connection is back.
    if (lost_connection) {
        canvas.fillRect(whole, Qt::white);
        canvas.drawText(kLostTextAt,
                        GaugeText::lookUp("Lost connection to QND server - trying to reconnect..."),
                        systemFont(14));
    } else {
        if (need_to_erase_flag) {
            canvas.fillRect(whole, Qt::white);
            need_to_erase_flag = false;
            draw_count = 0;
        }
        if (!have_windrun || replies_unreadable) {
            // Gauges from before would pass for the server's present readings.
            canvas.fillRect(whole, Qt::white);
            canvas.drawText(
                QPointF(show_solar ? 270.0 : 200.0, 6.0),
                replies_unreadable
                    ? GaugeText::lookUp("Found a QND server, but its replies cannot be read.")
                    : GaugeText::lookUp("Looking For QND Server."),
                systemFont(9));
        } else {
            first_run = false;
            const GaugeLook panelLook = look();
            PanelDrawing::Frame frame;
            frame.values = &v_;
            frame.parts = PanelLayout::partsToDraw(
                v_, {draw_count, false, draw_count == 0, show_solar, old_pressure});
            frame.showSolar = show_solar;
            // Only the first frame after a reset erases; later ones draw the chosen parts over
            // what the image holds.
            frame.erase = draw_count == 0;
            frame.pressureInches = baro_units == 1;
            frame.thermometers = &thermometers_;
            frame.barometer = &barometer_;
            frame.cloudBase = &cloudBase_;
            frame.windSpeedScale = &windSpeedScale_;
            frame.solarScale = &solarScale_;
            const int wsUnits = windSpeedUnits_;
            // The look is captured by reference and lives only in this block, so the frame must
            // not be kept beyond the draw call below.
            frame.windRun = [this, wsUnits, &panelLook](GaugeCanvas& c, QPointF origin, int d) {
                ClientWindRunDial::draw(c, origin, d, windrun_data, wsUnits, panelLook);
            };
            PanelDrawing::draw(canvas, frame, PanelDrawing::Style::client(), panelLook);
            // Updated only on frames that draw the barometer, so old_pressure is the pressure at
            // the dial's last drawing rather than that of the last frame.
            if (frame.parts.dial(PanelLayout::Dial::Barometer)) old_pressure = v_.relative_pressure;
            draw_count += 1;
        }
    }
}

}  // namespace qnd::client

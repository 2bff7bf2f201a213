/*
 * Runs the gauge panel. updateData() stores a converted reading, a driver's ticks ease the
 * displayed values towards it, and each tick may paint what has visibly changed into the screen
 * image and tell the listener. Pictures take the same drawing path into an image of their own. The
 * drawing lock guards the image, the frame state and the thermometers, the values lock guards the
 * readings; where both are held, the drawing lock is taken first. Once nothing moves the panel
 * reports itself settled, until a reading or a change of settings wakes the driver.
 */
#include "gauges/panel/currentConditionsView.h"

#include <QDateTime>
#include <QDebug>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "drivers/api/WeatherReading.h"
#include "gauges/jpeg/JpegWriter.h"
#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeDriver.h"
#include "gauges/panel/GaugeEasing.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugePanelHost.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/GaugesThread.h"
#include "gauges/panel/PanelDrawing.h"
#include "gauges/panel/SolarDial.h"
#include "gauges/panel/WindDirectionDial.h"
#include "gauges/panel/WindSpeedDial.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/WeatherAlgorithms.h"

using PanelLayout::Dial;

namespace {

constexpr QImage::Format kImageFormat = QImage::Format_ARGB32_Premultiplied;
// Ten seconds in spite of the name, so the 240 ticks between reloads make 40 minutes.
constexpr double kEveryMinuteInterval_s = 10.0;
/// everyMinute ticks between reloads of today's extremes once the first has come.
constexpr int kReloadTicks = 240;
/// The wind-run dial shows the 24 hours before the current minute.
constexpr int kWindRunOldestIndex = 1440;
constexpr int kJpegQuality = 95;
/// Ticks per painted frame at most, while things move: 40 / 3, some 13 frames a second.
constexpr int kTicksPerPaint = 3;

/// Raises a flag for one scope and lowers it however the scope ends.
class RaisedFlag {
public:
    explicit RaisedFlag(std::atomic<bool>& flag) : flag_(flag) { flag_.store(true); }
    ~RaisedFlag() { flag_.store(false); }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    std::atomic<bool>& flag_;
};

/// Closes a driver's gate for one scope.
class DriverPaused {
public:
    // The driver may be null, as it is before a controller is registered; both ends then do
    // nothing. The pointer is kept, so the driver that was stopped is the one started again.
    explicit DriverPaused(GaugeDriver* driver) : driver_(driver) {
        if (driver_) driver_->stopUpdate();
    }
    ~DriverPaused() {
        if (driver_) driver_->startUpdate();
    }
    DriverPaused(const DriverPaused&) = delete;
    DriverPaused& operator=(const DriverPaused&) = delete;

private:
    GaugeDriver* driver_;
};

// The cloud-base and heat-index formulas are fed Fahrenheit whatever units the user has chosen; 20
// °C gives 68.
float fahrenheit(float celsius) {
    return celsius * 9.0f / 5.0f + 32.0f;
}

}  // namespace

/// Closes the panel's gate for one scope (a picture), reopening it however the
/// scope ends.
class currentConditionsView::GatePaused {
public:
    // Stopping takes the drawing lock, so the constructor returns only after a drawing on another
    // thread has ended.
    explicit GatePaused(currentConditionsView& panel) : panel_(panel) { panel_.stopGaugesTimer(); }
    ~GatePaused() { panel_.startGaugesTimer(); }
    GatePaused(const GatePaused&) = delete;
    GatePaused& operator=(const GatePaused&) = delete;

private:
    currentConditionsView& panel_;
};

/// Marks a picture's drawing in the frame state for one scope; needs the drawing lock.
class currentConditionsView::PictureDrawing {
public:
    explicit PictureDrawing(Frame& frame) : frame_(frame) { frame_.web_draw = true; }
    // Lowers web_erase as well, which pictureAsJPEG() raised, so that the request to erase lasts
    // for one picture.
    ~PictureDrawing() {
        frame_.web_draw = false;
        frame_.web_erase = false;
    }
    PictureDrawing(const PictureDrawing&) = delete;
    PictureDrawing& operator=(const PictureDrawing&) = delete;

private:
    Frame& frame_;
};

currentConditionsView::currentConditionsView() : currentConditionsView(Setup{}) {}

// What the setup leaves null falls back to the process's shared defaults and full scales. The
// timer is started last, so that its first tick finds the thermometers and the image in place.
currentConditionsView::currentConditionsView(Setup setup)
    : defaults_(setup.defaults ? *setup.defaults : qnd::Defaults::standard()),
      windSpeedScale_(setup.windSpeedScale ? *setup.windSpeedScale : DialFullScale::windSpeed()),
      solarScale_(setup.solarScale ? *setup.solarScale : DialFullScale::solar()) {
    {
        QMutexLocker lock(&drawMutex_);
        initInstrumentsLocked();
        frame_.show_solar = defaults_.get(qnd::setting::ShowSolar);
        image_ = QImage(PanelLayout::frameSize(frame_.show_solar), kImageFormat);
        image_.fill(Qt::white);
    }
    StartTimer = qnd::Clock::shared().startTimer(kEveryMinuteInterval_s, kEveryMinuteInterval_s,
                                                 [this] { everyMinute(); });
}

currentConditionsView::~currentConditionsView() {
    // The driver was given this panel and the timer's callback captured it, so both are dealt with
    // here, before the members they use are destroyed.
    ownDriver_.reset();
    if (StartTimer) StartTimer->cancel();
    StartTimer.reset();
}

// ---- data and updates ----

void currentConditionsView::register_controller(GaugePanelHost* host, bool isWebView) {
    // The host and the web flag are stored before setupDisplayUpdateTimer() runs, because it reads
    // both to choose the driver.
    host_.store(host);
    isWebGauges_.store(isWebView);
    const int units = host ? host->get_units(DataType::Pressure) : 0;
    {
        QMutexLocker lock(&valuesMutex_);
        baro_units = units;
    }
    setupDisplayUpdateTimer();
}

void currentConditionsView::wakeDriver() {
    // Keeps the driver going for this many ticks even if no value moves. The count goes down only
    // in ticks with the gate open and the panel on screen.
    ticksToRun_.store(PanelLayout::kSlowRedrawFrames);
    // Off screen there is nothing to show: the values wait, and ease from where they
    // stood once the panel is shown.
    if (!onScreen_.load()) return;
    // Lowered before the wake, so that whoever asks afterwards no longer finds the panel settled.
    settled_.store(false);
    if (GaugeDriver* driver = myGaugesThread.load()) driver->wake();
}

void currentConditionsView::setupDisplayUpdateTimer() {
    // A panel keeps its first driver. A web panel whose host has no driver to offer yet returns
    // below without storing one, so a later registration can try again.
    if (myGaugesThread.load() != nullptr) return;
    if (!isWebGauges_.load()) {
        ownDriver_ = std::make_unique<GaugesThread>();
        // Stored before the driver is given the panel, so that wakeDriver() and force_redraw() can
        // already reach it when the ticks begin.
        myGaugesThread.store(ownDriver_.get());
        ownDriver_->GaugesThreadThreadMethod(this);
        return;
    }
    GaugePanelHost* host = host_.load();
    GaugeDriver* driver = host ? host->customWebPagesThread() : nullptr;
    if (driver == nullptr) return;
    myGaugesThread.store(driver);
    driver->GaugesThreadThreadMethod(this);
}

float currentConditionsView::convert(float value, DataTypeCode code) const {
    GaugePanelHost* host = host_.load();
    // Without a host the value passes through in the station's units.
    return host ? static_cast<float>(host->convert(value, code)) : value;
}

// Works in two stages: converted values are first collected as pairs of field and value, then
// written in one hold of the values lock, so no tick eases towards half a reading. Fields the
// reading does not bring keep what they had, apart from solar radiation and UV, which are copied
// each time.
void currentConditionsView::updateData(const WeatherReading& r) {
    // Everything is converted before the values lock is taken: the conversions ask
    // the data manager, which has locks of its own.
    std::vector<std::pair<float PanelValues::*, float>> taken;
    // A reading that brings everything makes 14 entries, so the list does not have to grow.
    taken.reserve(16);
    const auto take = [&](float PanelValues::*field, float value) {
        taken.emplace_back(field, value);
    };
    // What this reading gives: its instruments show a value from now on.
    std::uint32_t given = 0;
    const auto gives = [&](bool got, PanelQuantity q) {
        if (got) given |= PanelValues::bit(q);
    };
    gives(r.got_windspeed, PanelQuantity::WindSpeed);
    gives(r.got_windchill, PanelQuantity::WindChill);
    gives(r.got_winddirection, PanelQuantity::WindDirection);
    gives(r.got_ext_temperature, PanelQuantity::OutsideTemperature);
    gives(r.got_int_temperature, PanelQuantity::IndoorTemperature);
    gives(r.got_rel_pressure, PanelQuantity::Pressure);
    gives(r.got_dewpoint, PanelQuantity::Dewpoint);
    // Cloud base and heat index each come from two measurements; when either is absent, neither
    // the value nor its bit is touched.
    gives(r.got_dewpoint && r.got_ext_temperature, PanelQuantity::CloudBase);
    gives(r.got_precipitation_per_hour, PanelQuantity::RainRate);
    gives(r.got_precipitation_per_24hour, PanelQuantity::DailyRain);
    gives(r.got_ext_hum && r.got_ext_temperature, PanelQuantity::HeatIndex);
    gives(r.got_ext_hum, PanelQuantity::OutsideHumidity);
    gives(r.got_int_hum, PanelQuantity::IndoorHumidity);
    gives(r.got_solar_radiation, PanelQuantity::Solar);
    gives(r.got_uv_index, PanelQuantity::UV);
    if (r.got_windspeed) {
        take(&PanelValues::external_windspeed, convert(r.windspeed_in_KMH, DataType::WindSpeed));
        take(&PanelValues::external_windspeed_average,
             convert(r.average_windspeed_in_KMH, DataType::WindSpeed));
        take(&PanelValues::external_windspeed_gust,
             convert(r.windgust_in_KMH_10_mins, DataType::WindSpeed));
    }
    if (r.got_windchill) {
        take(&PanelValues::external_windchill, convert(r.windchill_in_C, DataType::Temperature));
    }
    if (r.got_winddirection) {
        // Directions are degrees in any unit system, so they skip the conversion.
        take(&PanelValues::external_winddirection, r.winddirection_in_degrees);
        take(&PanelValues::external_winddirection_average, r.average_winddirection);
    }
    if (r.got_ext_temperature) {
        take(&PanelValues::external_temperature,
             convert(r.ext_temperature_in_C, DataType::Temperature));
    }
    if (r.got_int_temperature) {
        take(&PanelValues::internal_temperature,
             convert(r.int_temperature_in_C, DataType::Temperature));
    }
    float pressure = 0.0f;
    if (r.got_rel_pressure) {
        pressure = convert(r.rel_pressure_in_MB, DataType::Pressure);
        take(&PanelValues::relative_pressure, pressure);
    }
    if (r.got_dewpoint) {
        if (r.got_ext_temperature) {
            float cloudBase = WeatherAlgorithms::calcCloudBase(fahrenheit(r.ext_temperature_in_C),
                                                               fahrenheit(r.dewpoint_in_C));
            GaugePanelHost* host = host_.load();
            const int heightUnits = host ? host->get_units(DataType::CloudBase) : 0;
            // The formula's result counts as feet: 1000 becomes 304.8 m when the height unit is 0,
            // which is also assumed without a host.
            if (heightUnits == 0) cloudBase *= 0.3048f;
            take(&PanelValues::cloud_base, cloudBase);
        }
        take(&PanelValues::external_dewpoint, convert(r.dewpoint_in_C, DataType::Dewpoint));
    }
    if (r.got_precipitation_per_hour) {
        take(&PanelValues::external_precipitation_h,
             convert(r.precipitation_in_mm_per_hour, DataType::RainRate));
    }
    if (r.got_precipitation_per_24hour) {
        take(&PanelValues::external_precipitation_24h,
             convert(r.precipitation_in_mm_24hour, DataType::RainRate));
    }
    if (r.got_ext_hum && r.got_ext_temperature) {
        const float heatIndex_F = WeatherAlgorithms::calcHeatIndex(
            fahrenheit(r.ext_temperature_in_C), static_cast<float>(r.ext_humidity));
        // Back to Celsius first, because convert() starts from the station's units: 86 °F becomes
        // 30 °C and only then the user's unit.
        take(&PanelValues::heat_index,
             convert(static_cast<float>((heatIndex_F - 32.0f) * 0.5555555555555556),
                     DataType::Temperature));
    }

    {
        QMutexLocker lock(&valuesMutex_);
        PanelValues& v = values_;
        v.comms_count += 1;
        v.solar = r.solar_radiation_WM2;
        v.uv = r.uv_index;
        // Only rises here; setMinMax() replaces it with the day's record.
        if (v.solar > v.solar_max) v.solar_max = v.solar;
        for (const auto& [field, value] : taken) v.*field = value;
        if (r.got_int_hum) v.internal_humidity = r.int_humidity;
        if (r.got_ext_hum) v.external_humidity = r.ext_humidity;
        v.good_comms = r.good_comms;
        v.bad_comms = r.bad_comms;
        v.implausible_data = r.implausible_data;
        // Bits are added and not taken away, so an instrument goes on showing its last value when
        // a later reading lacks that quantity.
        v.held |= given;
    }
    // Done after the values lock is released, and skipped without a pressure, when the local
    // variable is still 0.
    if (r.got_rel_pressure) barometer_.takePressure(pressure);
    wakeDriver();
}

// Starts the instruments afresh with the day's extremes. The drawing lock and the values lock are
// taken one after the other here, and the host is asked for its units before either.
void currentConditionsView::setMinMax(const MinMaxStruct& today) {
    GaugePanelHost* host = host_.load();
    const int units = host ? host->get_units(DataType::Pressure) : 0;
    {
        QMutexLocker lock(&drawMutex_);
        // Replacing the thermometers and seeding them happen in one hold of the drawing lock, so
        // no frame can show them without their extremes.
        initInstrumentsLocked();
        const auto seed = [&](Thermometer t, float min, float max) {
            thermometers_[static_cast<int>(t)]->resetMinMax(min, max);
        };
        seed(Thermometer::OutsideTemperature, today.min_temp, today.max_temp);
        seed(Thermometer::IndoorTemperature, today.min_int_temp, today.max_int_temp);
        seed(Thermometer::OutsideHumidity, today.min_rh, today.max_rh);
        seed(Thermometer::IndoorHumidity, today.min_int_hum, today.max_int_hum);
        seed(Thermometer::Dewpoint, today.min_dew, today.max_dew);
        seed(Thermometer::WindChill, today.min_windchill, today.max_windchill);
        seed(Thermometer::HeatIndex, today.min_heatindex, today.max_heatindex);
        seed(Thermometer::RainRate, today.min_precipitation, today.max_precipitation);
        seed(Thermometer::DailyRain, today.min_cum_precipitation, today.max_cum_precipitation);
        // Today's lowest UV as measured, not a 0 no reading gave: a day without a
        // reading of it leaves the starting mark, which the first value drawn replaces.
        seed(Thermometer::UV, today.min_uv, today.max_uv);
    }
    {
        QMutexLocker lock(&valuesMutex_);
        baro_units = units;
        values_.solar_max = today.max_solar_radiation;
    }
    barometer_.loadToday(today.min_pressure, today.max_pressure);
    cloudBase_.loadToday(today.min_cloudbase, today.max_cloudbase);
    if (host) {
        host->force_redraw(0);
    } else {
        force_redraw(0);
    }
    // The temperature-type values start again from 0 and ease up to the readings.
    wakeDriver();
}

void currentConditionsView::everyMinute() {
    const auto now_ms = static_cast<qint64>(std::llround(qnd::Clock::shared().now() * 1000.0));
    const int hour = QDateTime::fromMSecsSinceEpoch(now_ms).time().hour();
    bool reload = false;
    {
        QMutexLocker lock(&valuesMutex_);
        // Midnight is seen as the hour going from 23 to 0. The count of 2 drops to 1 in this same
        // tick and to 0 in the next, so the reload comes one tick later, about 10 seconds; from
        // then on it repeats every 240 ticks.
        if (hour == 0 && last_hour == 23) reset_gauges_count = 2;
        last_hour = hour;
        // A count of 0 means that no reload is due and none is being counted down.
        if (reset_gauges_count > 0) {
            reset_gauges_count -= 1;
            if (reset_gauges_count == 0) {
                reload = true;
                reset_gauges_count = kReloadTicks;
            }
        }
    }
    GaugePanelHost* host = host_.load();
    // Called with the values lock released, because setMinMax() takes it again. Without a host the
    // count runs on, but nothing is reloaded.
    if (reload && host) setMinMax(host->getMinMaxTodayConverted());
}

void currentConditionsView::setShowSolar(bool show) {
    {
        QMutexLocker lock(&drawMutex_);
        frame_.show_solar = show;
        // Makes the next drawing start from white and include everything, even when the size, and
        // so the image, stays the same.
        frame_.need_to_erase_flag = true;
        const QSize size = PanelLayout::frameSize(show);
        if (image_.size() != size) {
            image_ = QImage(size, kImageFormat);
            image_.fill(Qt::white);
        }
        frame_.changed = QRect(QPoint(0, 0), size);
    }
    // Told after the drawing lock is released, so that a listener can go on to fetch the image or
    // the changed area, which need that lock.
    notifyFrame();
    wakeDriver();
}

// Paints a full frame at once on the caller's thread, without waiting for a tick. The argument is
// not used. Units and settings are read before the drawing lock is taken, and the driver stays
// stopped until the function returns.
void currentConditionsView::force_redraw(int) {
    const DriverPaused paused(myGaugesThread.load());
    GaugePanelHost* host = host_.load();
    const int units = host ? host->get_units(DataType::Pressure) : 0;
    const GaugeLook look = GaugeLook::fromDefaults(defaults_);
    bool drawn = false;
    {
        QMutexLocker lock(&drawMutex_);
        frame_.draw_count = 0;
        frame_.erase_flag = true;
        {
            QMutexLocker valuesLock(&valuesMutex_);
            // A rain column just off its value is redrawn on the following ticks.
            for (float* rain : {&values_.external_precipitation_24h_display,
                                &values_.external_precipitation_h_display}) {
                // A settled 5.00 becomes 4.99, which gives the easing something to move. Columns
                // at or below 0.1 are left alone, so the subtraction cannot take one below zero.
                if (*rain > 0.1f) *rain -= 0.01f;
            }
            baro_units = units;
        }
        // Off screen nobody sees the image: the erase above makes the first frame
        // once shown a full one.
        if (onScreen_.load()) {
            // A drawing that throws is traced and the listener is not called. The erase flag is
            // lowered only at the end of a drawing, so it is still up and the next frame is a full
            // one again.
            try {
                drawRectLocked(image_, QRectF(QPointF(0, 0), QSizeF(image_.size())), look, true);
                drawn = true;
            } catch (const std::exception& e) {
                trace(QStringLiteral("Caught redraw exception: ") + QString::fromUtf8(e.what()));
            }
        }
    }
    if (drawn) notifyFrame();
}

void currentConditionsView::setOnScreen(bool shown) {
    // The exchange makes a repeated call with the same state do nothing, so a panel already shown
    // is not redrawn in full.
    if (onScreen_.exchange(shown) == shown) return;
    if (!shown) return;  // the driver comes to rest at its next tick
    {
        QMutexLocker lock(&drawMutex_);
        // What was drawn before the panel went off screen may be stale.
        frame_.draw_count = 0;
        frame_.erase_flag = true;
    }
    wakeDriver();
}

void currentConditionsView::initInstruments() {
    QMutexLocker lock(&drawMutex_);
    initInstrumentsLocked();
}

// Needs the drawing lock and takes the values lock inside it, the same order as in force_redraw()
// and planFrame(); the opposite order somewhere else could deadlock.
void currentConditionsView::initInstrumentsLocked() {
    // Unit code 0 picks the Celsius top of the scale, other codes the Fahrenheit one. Temperature
    // and dewpoint are looked up separately because each has its own unit setting.
    const auto top = [&](const qnd::setting::Key<int>& unitsKey) {
        return defaults_.get(unitsKey) == 0
                   ? static_cast<float>(defaults_.get(qnd::setting::tempGaugeMaxC))
                   : defaults_.get(qnd::setting::tempGaugeMaxF);
    };
    // The old thermometers go here, under the drawing lock: no drawing is using them.
    PanelDrawing::makeThermometers(thermometers_, top(qnd::setting::temperatureUnitsMenu),
                                   top(qnd::setting::dewpointUnitsMenu),
                                   PanelDrawing::Style::station());
    {
        QMutexLocker lock(&valuesMutex_);
        PanelValues& v = values_;
        // UV and solar radiation lose only their displayed value and ease back up to the stored
        // one. The temperature-type values lose both, so they stand at 0 until a reading brings
        // them again.
        v.uv_display = 0.0f;
        v.external_windchill = v.external_windchill_display = 0.0f;
        v.external_dewpoint = v.external_dewpoint_display = 0.0f;
        v.heat_index = v.heat_index_display = 0.0f;
        v.internal_temperature = v.internal_temperature_display = 0.0f;
        v.external_temperature = v.external_temperature_display = 0.0f;
        v.solar_display = 0.0f;
    }
    // Frame 0 is a full frame, which the new thermometers need.
    frame_.draw_count = 0;
}

// ---- animation ----

void currentConditionsView::integrationTicks(int steps) {
    {
        // Catches up on the easing without painting in between; the last step is left to
        // integrationTick(). With 3 steps, two are taken here and one there; 1 or less still gives
        // that one.
        QMutexLocker lock(&valuesMutex_);
        for (int i = 1; i < steps; ++i) GaugeEasing::integrate(values_, isWebGauges_.load());
    }
    integrationTick();
}

// One step of the animation: ease the values, draw if allowed, then decide whether the driver may
// rest. The values move on even when the gate is closed or the panel is off screen; only the
// drawing is left out.
void currentConditionsView::integrationTick() {
    {
        QMutexLocker lock(&valuesMutex_);
        GaugeEasing::integrate(values_, isWebGauges_.load());
    }
    const bool drawing = gauges_can_run.load() && onScreen_.load();
    if (drawing) {
        try {
            displayTick();
        } catch (const std::exception& e) {
            trace(QStringLiteral("Caught redraw exception: ") + QString::fromUtf8(e.what()));
        }
        if (ticksToRun_.load() > 0) ticksToRun_.fetch_sub(1);
    }
    bool moving = false;
    if (onScreen_.load()) {
        PanelLayout::FrameState state;
        bool held = false;
        {
            QMutexLocker lock(&drawMutex_);
            // The second member is false because the question here is about the screen and not
            // about a picture. Either erase flag counts as work still to be done.
            state = {frame_.draw_count, false, frame_.erase_flag || frame_.need_to_erase_flag,
                     frame_.show_solar, frame_.old_pressure};
            // A part held back by the frame pacing still has to be painted although its value may
            // have come to rest; without this the panel could settle while showing the older
            // position.
            held = frame_.heldDials != decltype(frame_.heldDials){} ||
                   frame_.heldThermometers != decltype(frame_.heldThermometers){};
        }
        moving = state.erase_flag || held || PanelLayout::anyMoving(values(), state);
        // A tick that draws has set this in drawRectLocked(); without a drawing the movement
        // itself has to answer.
        if (!drawing) visible_.store(moving);
    }
    // Off screen the panel is settled at once. On screen it needs both: nothing moving, and the
    // ticks granted by wakeDriver() used up.
    settled_.store(!onScreen_.load() || (!moving && ticksToRun_.load() <= 0));
}

void currentConditionsView::displayTick() {
    QRectF drawn;
    {
        QMutexLocker lock(&drawMutex_);
        const RaisedFlag inProgress(display_in_progress);
        // The look is left empty, so that the settings are read only if this frame really paints.
        drawn = drawRectLocked(image_, QRectF(QPointF(0, 0), QSizeF(image_.size())), {}, true);
    }
    // An empty rectangle means that the frame passed without painting, so there is nothing to
    // tell.
    if (!drawn.isEmpty()) notifyFrame();
}

void currentConditionsView::stopGaugesTimer() {
    // Closed before the wait, so that ticks reading it from here on ease the values but do not
    // draw.
    gauges_can_run.store(false);
    // A drawing holds the drawing lock: taking it waits for the drawing to end.
    QMutexLocker lock(&drawMutex_);
}

void currentConditionsView::startGaugesTimer() {
    gauges_can_run.store(true);
}

// ---- drawing ----

/// One frame's decisions, taken before anything is drawn: the values it shows and
/// the parts it draws, with the looks those parts will have.
struct currentConditionsView::FramePlan {
    PanelValues v;
    int baroUnits = 0;
    bool erase = false;
    PanelLayout::FrameParts parts;
    std::array<Look, PanelLayout::kDialCount> dialLooks{};
    std::array<Look, PanelLayout::kThermometerCount> thermometerLooks{};

    bool empty() const {
        const auto none = [](const auto& flags) {
            return std::find(flags.begin(), flags.end(), true) == flags.end();
        };
        // An erase counts as work even when no instrument has been chosen.
        return !erase && !parts.footer && none(parts.dials) && none(parts.thermometers);
    }
};

namespace {

// Turns a value into whole steps of 1/perUnit, so that values which look the same compare equal:
// at 10 per unit 12.31 and 12.33 both give 123, and 12.36 gives 124. Anything not finite becomes
// the lowest integer, which the clamp below cannot produce and which, unlike NaN, equals itself.
std::int64_t quantised(float value, double perUnit) {
    const double q = static_cast<double>(value) * perUnit;
    if (!std::isfinite(q)) return std::numeric_limits<std::int64_t>::min();
    return std::llround(std::clamp(q, -9.0e15, 9.0e15));
}

/// A rectangle of the panel (points, y up) as device pixels of the screen image.
QRect onImage(const QRectF& r, double panelHeight) {
    // Flips the vertical axis: in a panel 500 high, a rectangle at y = 100 with height 50 has its
    // top at 350. The result is rounded outwards and widened by a pixel on each side, so it may
    // reach past the image; the caller cuts that off.
    return QRectF(r.x(), panelHeight - r.y() - r.height(), r.width(), r.height())
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1);
}

}  // namespace

// Reduces what a dial would show to a few integers and flags. planFrame() compares them with those
// of the last drawing, so whatever can change the dial's picture has to be among them. The
// barometer and the wind-run dial have none, and planFrame() does not ask for theirs.
currentConditionsView::Look currentConditionsView::dialLook(Dial dial, const PanelValues& v) const {
    switch (dial) {
        // The count is compared with the same 1500 as in WindDirectionDial, because the average's
        // pointer changes colour there without moving; the two numbers have to stay equal.
        case Dial::WindDirection:
            // Texts of one decimal; a tenth of a degree turns a pointer tip 0.09 points.
            return {quantised(v.external_winddirection_display, 10.0),
                    quantised(v.external_winddirection_average_display, 10.0),
                    v.comms_count > 1500};
        case Dial::WindSpeed:
            // The full scale grows one step a drawing while the speed lies above it.
            return {quantised(v.external_windspeed_display, 10.0),
                    quantised(v.external_windspeed_average_display, 10.0),
                    quantised(v.external_windspeed_gust, 10.0), v.comms_count > 600,
                    quantised(windSpeedScale_.value(), 1.0)};
        // The dial's texts are whole numbers, so 412.3 and 412.4 give the same look. The day's
        // highest is included because its text can change while the pointer stands still.
        case Dial::Solar:
            return {quantised(v.solar_display, 1.0), quantised(v.solar_average_display, 1.0),
                    quantised(v.solar_max, 1.0), v.comms_count > 600,
                    quantised(solarScale_.value(), 1.0)};
        case Dial::CloudBase:
            // The min/max pointers settle on the day's values once the displayed value
            // comes within 3 of the actual one.
            return {quantised(v.cloud_base_display, 1.0), quantised(v.cloud_base, 1.0),
                    v.cloud_base_display > v.cloud_base - 3.0f &&
                        v.cloud_base_display < v.cloud_base + 3.0f};
        case Dial::Barometer:
        case Dial::WindRun:
            break;
    }
    return {};
}

currentConditionsView::Look currentConditionsView::thermometerLook(const QMThermometer& t,
                                                                   float display, float actual) {
    const QMThermometer::State s = t.state();
    // The look is taken after the thermometer's own factor, in the same units as its scale's ends.
    const float v = display * s.conversion_factor;
    const float a = actual * s.conversion_factor;
    const float range = s.max_val - s.min_val;
    // A short scale or a rain rate is compared in hundredths, the others in tenths: a step from
    // 1.23 to 1.24 counts for the former and not for the latter.
    const double perUnit = range < 10.0f || s.thermometer_type == DataType::RainRate ? 100.0 : 10.0;
    // The column of a thermometer 200 points high spans 160 points; it is drawn again
    // when its end moves by a point.
    const double column = 160.0 * QMThermometer::fraction(v, s.min_val, s.max_val);
    // The markers start following the value once it comes within 0.01 of the actual one.
    const bool tracking = s.enable_min_max || (v > a - 0.01f && v < a + 0.01f);
    // The ends of the scale belong to the look, so a thermometer whose range changes is drawn
    // again even if its column stays put. A column that is not finite counts as 0, since rounding
    // it would give no defined result.
    return {quantised(v, perUnit),
            std::isfinite(column) ? std::llround(std::clamp(column, -1.0e6, 1.0e6)) : 0,
            quantised(s.min_val, 100.0),
            quantised(s.max_val, 100.0),
            tracking,
            a < 0.0f};
}

// Decides what a frame draws, without drawing. It needs the drawing lock for the frame state and
// takes the values lock just long enough to copy the values, so the whole frame shows one moment
// while new readings can come in.
currentConditionsView::FramePlan currentConditionsView::planFrame(bool screen) const {
    FramePlan plan;
    {
        QMutexLocker lock(&valuesMutex_);
        plan.v = values_;
        plan.baroUnits = baro_units;
    }
    plan.erase = frame_.erase_flag || frame_.web_erase;
    plan.parts =
        PanelLayout::partsToDraw(plan.v, {frame_.draw_count, frame_.web_draw, frame_.erase_flag,
                                          frame_.show_solar, frame_.old_pressure});
    // A picture draws the parts chosen so far, with no regard to what the screen already shows.
    // Its looks stay empty, and draw_content() does not keep them.
    if (!screen) return plan;
    // A part held back by the frame pacing is drawn on the next frame.
    for (int i = 0; i < PanelLayout::kDialCount; ++i) plan.parts.dials[i] |= frame_.heldDials[i];
    for (int i = 0; i < PanelLayout::kThermometerCount; ++i) {
        plan.parts.thermometers[i] |= frame_.heldThermometers[i];
    }
    // On screen, an instrument that still moves, but by less than can be seen since
    // it was last drawn, keeps its picture.
    const bool all = frame_.draw_count == 0 || frame_.web_draw || frame_.erase_flag;
    for (int i = 0; i < PanelLayout::kDialCount; ++i) {
        const auto dial = static_cast<Dial>(i);
        // These two have no look to compare, so they are drawn whenever partsToDraw() picks them.
        if (!plan.parts.dials[i] || dial == Dial::Barometer || dial == Dial::WindRun) continue;
        // Worked out for full frames too, because draw_content() remembers it once the dial is
        // drawn.
        plan.dialLooks[i] = dialLook(dial, plan.v);
        // The comparison is with the look last drawn and not with that of the last tick, so a slow
        // creep adds up until it shows. A speed going from 12.31 to 12.33 is dropped here; on
        // reaching 12.36 it is drawn.
        if (!all && frame_.dialLooks[i] == plan.dialLooks[i]) plan.parts.dials[i] = false;
    }
    for (int i = 0; i < PanelLayout::kThermometerCount; ++i) {
        if (!plan.parts.thermometers[i]) continue;
        const PanelLayout::ShownValue shown =
            PanelLayout::thermometerValues(static_cast<Thermometer>(i), plan.v);
        plan.thermometerLooks[i] = thermometerLook(*thermometers_[i], shown.display, shown.actual);
        if (!all && frame_.thermometerLooks[i] == plan.thermometerLooks[i]) {
            plan.parts.thermometers[i] = false;
        }
    }
    return plan;
}

// The one way to the painter, for ticks, forced redraws and pictures alike; it needs the drawing
// lock. It plans the frame, lets it pass if there is nothing to paint or the pacing holds it back,
// and otherwise draws it. The result is the painted rectangle in panel points, empty when nothing
// was painted.
QRectF currentConditionsView::drawRectLocked(QImage& target, const QRectF& view,
                                             std::optional<GaugeLook> look, bool screen) {
    const bool whiteFirst = frame_.need_to_erase_flag;
    if (whiteFirst) {
        // Reset before the planning, so that the plan sees frame 0 and takes in all that a full
        // frame needs after the white fill.
        frame_.draw_count = 0;
        frame_.need_to_erase_flag = false;
    }
    FramePlan plan = planFrame(screen);
    // A quantity's first reading (or the values starting again without it) changes
    // what its instrument shows even where the value does not move: all are drawn.
    if (screen && plan.v.held != frame_.heldDrawn && !frame_.erase_flag) {
        // The first plan was made without this flag and may lack the instrument concerned, so the
        // frame is planned a second time.
        frame_.erase_flag = true;
        plan = planFrame(screen);
    }
    // Set before the pacing is applied, so a frame that is merely held back still counts as
    // movement.
    if (screen) visible_.store(whiteFirst || !plan.empty());
    const bool full = whiteFirst || frame_.draw_count == 0 || frame_.erase_flag || plan.erase;
    // While things move the screen is painted on at most every third tick: the values
    // still take every step, a frame shows where they have got to. A full frame and
    // the slow redraws, which come on one frame number only, are never held back.
    const bool paced = screen && frame_.ticksSincePaint + 1 < kTicksPerPaint && !full &&
                       !plan.parts.footer && !plan.parts.dial(Dial::WindRun);
    // After a paint the tick counter is 0. The next two ticks find 1 and 2, both below 3, and are
    // held; the third finds 3 and paints.
    if (paced || (!whiteFirst && plan.empty())) {
        // The frame passes without a painter.
        if (screen) {
            // Overwriting loses nothing, because planFrame() has already merged the parts held
            // earlier into this plan. A frame with nothing to draw leaves nothing held.
            frame_.heldDials = paced ? plan.parts.dials : decltype(frame_.heldDials){};
            frame_.heldThermometers =
                paced ? plan.parts.thermometers : decltype(frame_.heldThermometers){};
            frame_.ticksSincePaint += 1;
        }
        // Frames that paint nothing are counted as well; otherwise the redraws tied to one frame
        // number would drift or not come at all.
        frame_.draw_count += 1;
        frame_.erase_flag = false;
        return {};
    }
    if (screen) {
        frame_.heldDials = {};
        frame_.heldThermometers = {};
        frame_.ticksSincePaint = 0;
    }
    // The settings are read only for a frame that draws.
    if (!look) look = GaugeLook::fromDefaults(defaults_);
    QPainter painter(&target);
    GaugeCanvas canvas(painter, view);
    const QRectF whole(QPointF(0, 0), QSizeF(PanelLayout::frameSize(frame_.show_solar)));
    if (whiteFirst) canvas.fillRect(whole, Qt::white);
    QRectF drawn = draw_content(canvas, plan, *look, screen);
    // The white fill touched the whole panel, so all of it has changed, whatever the instruments
    // covered.
    if (whiteFirst) drawn = whole;
    if (screen && !drawn.isEmpty()) {
        // United with what is already there, because several frames may be painted before
        // takeChangedArea() collects the area.
        frame_.changed |= onImage(drawn, whole.height()) & QRect(QPoint(0, 0), target.size());
        framesPainted_.fetch_add(1);
    }
    return drawn;
}

// Hands the plan and the panel's instruments to PanelDrawing, then records what is now on the
// screen. The frame holds pointers to members and to the plan, so it is good for this call only.
QRectF currentConditionsView::draw_content(GaugeCanvas& canvas, const FramePlan& plan,
                                           const GaugeLook& look, bool screen) {
    const PanelValues& v = plan.v;
    PanelDrawing::Frame frame;
    frame.values = &v;
    frame.parts = plan.parts;
    frame.showSolar = frame_.show_solar;
    frame.erase = plan.erase;
    if (plan.parts.dial(Dial::Barometer)) {
        // Asked only when the barometer is drawn. The drawing lock is held here, as it is in
        // windRunInput(), so the host's answer must not wait for a thread that needs that lock.
        GaugePanelHost* host = host_.load();
        const float then = host ? host->getPressure3HoursAgoConverted() : 0.0f;
        frame.pressureDelta = v.relative_pressure - then;
    }
    frame.pressureInches = plan.baroUnits == 1;
    frame.thermometers = &thermometers_;
    frame.barometer = &barometer_;
    frame.cloudBase = &cloudBase_;
    frame.windSpeedScale = &windSpeedScale_;
    frame.solarScale = &solarScale_;
    // The wind-run record is fetched inside the callback, so a frame that does not call it does
    // not ask for 24 hours of data.
    frame.windRun = [this, &look](GaugeCanvas& c, QPointF origin, int diameter) {
        WindRunDial::draw(c, origin, diameter, windRunInput(), look);
    };
    const QRectF drawn = PanelDrawing::draw(canvas, frame, PanelDrawing::Style::station(), look);

    if (plan.parts.dial(Dial::Barometer)) frame_.old_pressure = v.relative_pressure;
    // A picture leaves the screen untouched, so the remembered looks must go on describing the
    // last screen frame.
    if (screen) {
        frame_.heldDrawn = v.held;
        for (int i = 0; i < PanelLayout::kDialCount; ++i) {
            // Dials left out keep the look of their last drawing, against which the next plans are
            // compared.
            if (plan.parts.dials[i]) frame_.dialLooks[i] = plan.dialLooks[i];
        }
        for (int i = 0; i < PanelLayout::kThermometerCount; ++i) {
            if (plan.parts.thermometers[i]) frame_.thermometerLooks[i] = plan.thermometerLooks[i];
        }
    }
    frame_.draw_count += 1;
    frame_.erase_flag = false;
    return drawn;
}

WindRunDialInput currentConditionsView::windRunInput() {
    WindRunData& data = frame_.windrun_data;
    // Cleared first, so that nothing of the previous draw's record remains when there is no host
    // to fill it.
    data = WindRunData{};
    WindRunDialInput input;
    GaugePanelHost* host = host_.load();
    if (host) host->getWindRunData(data, kWindRunOldestIndex, 0);
    std::copy(std::begin(data.windrun_buckets), std::end(data.windrun_buckets),
              input.buckets_km.begin());
    input.max_km = data.windrun_max;
    input.live_bucket = data.live_bucket;
    input.live_windrun_kmh = data.live_windrun;
    // Only the text needs the user's units. The spokes stay in km, since their lengths are ratios
    // to the maximum.
    input.max_in_units = convert(data.windrun_max, DataType::WindRun);
    input.units = host ? host->getUnitsString(DataType::WindRun) : QString();
    return input;
}

// ---- pictures ----

QByteArray currentConditionsView::pictureAsJPEG(GaugePicture picture) {
    // Two flags, because two drawings follow: the tick below may use up erase_flag on a screen
    // frame, while web_erase stays up until the picture has been drawn. The lock is released
    // before the tick, which takes it itself.
    if (PanelLayout::isWholePanel(picture)) {
        QMutexLocker lock(&drawMutex_);
        frame_.erase_flag = true;
        frame_.web_erase = true;
    }
    integrationTick();
    QRectF rect;
    {
        QMutexLocker lock(&drawMutex_);
        // Worked out after the tick and under the lock, from the layout and image size in force at
        // that moment.
        rect = PanelLayout::pictureRect(picture, frame_.show_solar, QSizeF(image_.size()));
    }
    return grabGraphic(rect);
}

QByteArray currentConditionsView::grabGraphic(const QRectF& rect) {
    // Lives to the end of the function, so ticks stay off the screen until the picture is encoded
    // and the screen redrawn.
    const GatePaused paused(*this);
    const QImage shot = renderPicture(rect);
    const QByteArray jpeg = encodeJpeg(shot);
    if (jpeg.isEmpty()) {
        trace(QStringLiteral("Couldn't encode a gauge picture of %1 x %2 as JPEG")
                  .arg(shot.width())
                  .arg(shot.height()));
    }
    // The picture went through the same frame count and erase flag as the screen, so the screen
    // gets a full frame afterwards. This redraw does not look at the gate and works while it is
    // closed.
    force_redraw(0);
    return jpeg;
}

QImage currentConditionsView::renderPicture(const QRectF& rect) {
    // One look serves both the background fill and the drawing, so a setting changed in between
    // cannot split the picture.
    const GaugeLook look = GaugeLook::fromDefaults(defaults_);
    QImage shot(rect.size().toSize(), kImageFormat);
    shot.fill(look.background);
    QMutexLocker lock(&drawMutex_);
    // Declared after the lock and so destroyed before it: the picture flags are down again by the
    // time another thread can draw.
    const PictureDrawing drawing(frame_);
    drawRectLocked(shot, rect, look, false);
    return shot;
}

QByteArray currentConditionsView::encodeJpeg(const QImage& image) {
    // A picture without any size is a null image; the empty answer makes grabGraphic() trace it.
    if (image.isNull()) return {};
    return picturejpeg::encode(image, kJpegQuality);
}

// ---- the screen and observers ----

QImage currentConditionsView::image() const {
    QMutexLocker lock(&drawMutex_);
    // QImage shares its pixels between copies. The next drawing into the panel's image detaches
    // it, so the caller's copy keeps this frame.
    return image_;
}

QSize currentConditionsView::frameSize() const {
    QMutexLocker lock(&drawMutex_);
    return image_.size();
}

void currentConditionsView::paint(QPainter& painter, const QRect& area) const {
    QMutexLocker lock(&drawMutex_);
    // Drawn under the lock, so a half-painted frame is not shown. Source and target are the same
    // rectangle, one pixel to one.
    painter.drawImage(area, image_, area);
}

QRect currentConditionsView::takeChangedArea() {
    QMutexLocker lock(&drawMutex_);
    // Reading and clearing are one step under the lock, so a frame painted just afterwards is kept
    // for the next call.
    return std::exchange(frame_.changed, QRect());
}

void currentConditionsView::setFrameListener(std::function<void()> listener) {
    // The listener is called under this same lock, so replacing it waits for a running call, and
    // the old one is not called after this returns. For the same reason a listener should not set
    // a new one from within its own call.
    QMutexLocker lock(&listenerMutex_);
    listener_ = std::move(listener);
}

void currentConditionsView::notifyFrame() {
    // Runs on the thread that painted. The callers in this class have released the drawing lock by
    // then.
    QMutexLocker lock(&listenerMutex_);
    if (listener_) listener_();
}

PanelValues currentConditionsView::values() const {
    QMutexLocker lock(&valuesMutex_);
    return values_;
}

bool currentConditionsView::showSolar() const {
    QMutexLocker lock(&drawMutex_);
    return frame_.show_solar;
}

int currentConditionsView::drawCount() const {
    QMutexLocker lock(&drawMutex_);
    return frame_.draw_count;
}

int currentConditionsView::baroUnits() const {
    QMutexLocker lock(&valuesMutex_);
    return baro_units;
}

QMThermometer::State currentConditionsView::thermometerState(Thermometer t) const {
    // The lock also keeps the thermometer alive while it is read, since initInstrumentsLocked()
    // replaces them under it.
    QMutexLocker lock(&drawMutex_);
    return thermometers_[static_cast<int>(t)]->state();
}

void currentConditionsView::trace(const QString& line) const {
    if (GaugePanelHost* host = host_.load()) {
        host->consoleTrace(line);
    } else {
        qWarning().noquote() << line;
    }
}

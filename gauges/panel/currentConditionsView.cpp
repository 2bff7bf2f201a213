#include "gauges/panel/currentConditionsView.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "drivers/api/WeatherReading.h"
#include "gauges/panel/DialFullScale.h"
#include "gauges/panel/GaugeCanvas.h"
#include "gauges/panel/GaugeDriver.h"
#include "gauges/panel/GaugeEasing.h"
#include "gauges/panel/GaugeLook.h"
#include "gauges/panel/GaugePanelHost.h"
#include "gauges/panel/GaugeText.h"
#include "gauges/panel/GaugesThread.h"
#include "gauges/panel/SolarDial.h"
#include "gauges/panel/WindDirectionDial.h"
#include "gauges/panel/WindSpeedDial.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "store/WeatherAlgorithms.h"

using PanelLayout::Dial;

namespace {

constexpr QImage::Format kImageFormat = QImage::Format_ARGB32_Premultiplied;
constexpr double kEveryMinuteInterval_s = 10.0;
/// everyMinute ticks between reloads of today's extremes once the first has come.
constexpr int kReloadTicks = 240;
/// The wind-run dial shows the 24 hours before the current minute.
constexpr int kWindRunOldestIndex = 1440;
constexpr int kJpegQuality = 95;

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

float fahrenheit(float celsius) {
    return celsius * 9.0f / 5.0f + 32.0f;
}

}  // namespace

/// Closes the panel's gate for one scope (a picture), reopening it however the
/// scope ends.
class currentConditionsView::GatePaused {
public:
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

currentConditionsView::currentConditionsView(Setup setup)
    : defaults_(setup.defaults ? *setup.defaults : qnd::Defaults::standard()),
      windSpeedScale_(setup.windSpeedScale ? *setup.windSpeedScale : DialFullScale::windSpeed()),
      solarScale_(setup.solarScale ? *setup.solarScale : DialFullScale::solar()) {
    {
        QMutexLocker lock(&drawMutex_);
        initInstrumentsLocked();
        frame_.show_solar = defaults_.boolForKey(QStringLiteral("ShowSolar"));
        image_ = QImage(PanelLayout::frameSize(frame_.show_solar), kImageFormat);
        image_.fill(Qt::white);
    }
    StartTimer = qnd::Clock::shared().startTimer(kEveryMinuteInterval_s, kEveryMinuteInterval_s,
                                                 [this] { everyMinute(); });
}

currentConditionsView::~currentConditionsView() {
    ownDriver_.reset();
    if (StartTimer) StartTimer->cancel();
    StartTimer.reset();
}

// ---- data and updates ----

void currentConditionsView::register_controller(GaugePanelHost* host, bool isWebView) {
    host_.store(host);
    isWebGauges_.store(isWebView);
    const int units = host ? host->get_units(DataType::Pressure) : 0;
    {
        QMutexLocker lock(&valuesMutex_);
        baro_units = units;
    }
    setupDisplayUpdateTimer();
}

void currentConditionsView::setupDisplayUpdateTimer() {
    if (myGaugesThread.load() != nullptr) return;
    if (!isWebGauges_.load()) {
        ownDriver_ = std::make_unique<GaugesThread>();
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
    return host ? static_cast<float>(host->convert(value, code)) : value;
}

void currentConditionsView::updateData(const WeatherReading& r) {
    // Everything is converted before the values lock is taken: the conversions ask
    // the data manager, which has locks of its own.
    std::vector<std::pair<float PanelValues::*, float>> taken;
    taken.reserve(16);
    const auto take = [&](float PanelValues::*field, float value) {
        taken.emplace_back(field, value);
    };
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
        if (v.solar > v.solar_max) v.solar_max = v.solar;
        for (const auto& [field, value] : taken) v.*field = value;
        if (r.got_int_hum) v.internal_humidity = r.int_humidity;
        if (r.got_ext_hum) v.external_humidity = r.ext_humidity;
        v.good_comms = r.good_comms;
        v.bad_comms = r.bad_comms;
        v.implausible_data = r.implausible_data;
    }
    if (r.got_rel_pressure) barometer_.takePressure(pressure);
}

void currentConditionsView::setMinMax(const MinMaxStruct& today) {
    GaugePanelHost* host = host_.load();
    const int units = host ? host->get_units(DataType::Pressure) : 0;
    {
        QMutexLocker lock(&drawMutex_);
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
        seed(Thermometer::UV, 0.0f, today.max_uv);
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
}

void currentConditionsView::everyMinute() {
    const auto now_ms = static_cast<qint64>(std::llround(qnd::Clock::shared().now() * 1000.0));
    const int hour = QDateTime::fromMSecsSinceEpoch(now_ms).time().hour();
    bool reload = false;
    {
        QMutexLocker lock(&valuesMutex_);
        if (hour == 0 && last_hour == 23) reset_gauges_count = 2;
        last_hour = hour;
        if (reset_gauges_count > 0) {
            reset_gauges_count -= 1;
            if (reset_gauges_count == 0) {
                reload = true;
                reset_gauges_count = kReloadTicks;
            }
        }
    }
    GaugePanelHost* host = host_.load();
    if (reload && host) setMinMax(host->getMinMaxTodayConverted());
}

void currentConditionsView::setShowSolar(bool show) {
    {
        QMutexLocker lock(&drawMutex_);
        frame_.show_solar = show;
        frame_.need_to_erase_flag = true;
        const QSize size = PanelLayout::frameSize(show);
        if (image_.size() != size) {
            image_ = QImage(size, kImageFormat);
            image_.fill(Qt::white);
        }
    }
    notifyFrame();
}

void currentConditionsView::force_redraw(int) {
    const DriverPaused paused(myGaugesThread.load());
    GaugePanelHost* host = host_.load();
    const int units = host ? host->get_units(DataType::Pressure) : 0;
    const GaugeLook look = GaugeLook::fromDefaults(defaults_);
    {
        QMutexLocker lock(&drawMutex_);
        frame_.draw_count = 0;
        frame_.erase_flag = true;
        {
            QMutexLocker valuesLock(&valuesMutex_);
            // A rain column just off its value is redrawn on the following ticks.
            for (float* rain : {&values_.external_precipitation_24h_display,
                                &values_.external_precipitation_h_display}) {
                if (*rain > 0.1f) *rain -= 0.01f;
            }
            baro_units = units;
        }
        try {
            drawRectLocked(image_, QRectF(QPointF(0, 0), QSizeF(image_.size())), look);
        } catch (const std::exception& e) {
            trace(QStringLiteral("Caught redraw exception: ") + QString::fromUtf8(e.what()));
        }
    }
    notifyFrame();
}

void currentConditionsView::initInstruments() {
    QMutexLocker lock(&drawMutex_);
    initInstrumentsLocked();
}

void currentConditionsView::initInstrumentsLocked() {
    const auto top = [&](const char* unitsKey) {
        return defaults_.integerForKey(QLatin1String(unitsKey)) == 0
                   ? static_cast<float>(defaults_.integerForKey(QStringLiteral("tempGaugeMaxC")))
                   : defaults_.floatForKey(QStringLiteral("tempGaugeMaxF"));
    };
    const float temperatureTop = top("temperatureUnitsMenu");
    const float dewpointTop = top("dewpointUnitsMenu");
    const auto scaleTop = [&](Thermometer t) {
        switch (t) {
            case Thermometer::OutsideHumidity:
            case Thermometer::IndoorHumidity:
                return 100.0f;
            case Thermometer::Dewpoint:
                return dewpointTop;
            case Thermometer::RainRate:
            case Thermometer::DailyRain:
                return 1.0f;
            case Thermometer::UV:
                return 10.0f;
            default:
                return temperatureTop;
        }
    };
    for (int i = 0; i < PanelLayout::kThermometerCount; ++i) {
        const auto t = static_cast<Thermometer>(i);
        const PanelLayout::ThermometerDesign& design = PanelLayout::thermometerDesign(t);
        auto thermometer = std::make_unique<QMThermometer>();
        thermometer->InitWithRect(QRectF(0, 0, 50, 200), 0.0f, scaleTop(t), 0.0f,
                                  GaugeText::lookUp(design.labelKey), 1.0f, design.type);
        // The old one goes here, under the drawing lock: no drawing is using it.
        thermometers_[i] = std::move(thermometer);
    }
    {
        QMutexLocker lock(&valuesMutex_);
        PanelValues& v = values_;
        v.uv_display = 0.0f;
        v.external_windchill = v.external_windchill_display = 0.0f;
        v.external_dewpoint = v.external_dewpoint_display = 0.0f;
        v.heat_index = v.heat_index_display = 0.0f;
        v.internal_temperature = v.internal_temperature_display = 0.0f;
        v.external_temperature = v.external_temperature_display = 0.0f;
        v.solar_display = 0.0f;
    }
    frame_.draw_count = 0;
}

// ---- animation ----

void currentConditionsView::integrationTick() {
    {
        QMutexLocker lock(&valuesMutex_);
        GaugeEasing::integrate(values_, isWebGauges_.load());
    }
    if (!gauges_can_run.load()) return;
    try {
        displayTick();
    } catch (const std::exception& e) {
        trace(QStringLiteral("Caught redraw exception: ") + QString::fromUtf8(e.what()));
    }
}

void currentConditionsView::displayTick() {
    const GaugeLook look = GaugeLook::fromDefaults(defaults_);
    {
        QMutexLocker lock(&drawMutex_);
        const RaisedFlag inProgress(display_in_progress);
        drawRectLocked(image_, QRectF(QPointF(0, 0), QSizeF(image_.size())), look);
    }
    notifyFrame();
}

void currentConditionsView::stopGaugesTimer() {
    gauges_can_run.store(false);
    // A drawing holds the drawing lock: taking it waits for the drawing to end.
    QMutexLocker lock(&drawMutex_);
}

void currentConditionsView::startGaugesTimer() {
    gauges_can_run.store(true);
}

// ---- drawing ----

void currentConditionsView::drawRectLocked(QImage& target, const QRectF& view,
                                           const GaugeLook& look) {
    QPainter painter(&target);
    GaugeCanvas canvas(painter, view);
    if (frame_.need_to_erase_flag) {
        canvas.fillRect(QRectF(QPointF(0, 0), QSizeF(PanelLayout::frameSize(frame_.show_solar))),
                        Qt::white);
        frame_.draw_count = 0;
        frame_.need_to_erase_flag = false;
    }
    draw_content(canvas, look);
}

void currentConditionsView::draw_content(GaugeCanvas& canvas, const GaugeLook& look) {
    PanelValues v;
    int baroUnits = 0;
    {
        QMutexLocker lock(&valuesMutex_);
        v = values_;
        baroUnits = baro_units;
    }
    const bool solarShown = frame_.show_solar;
    const QSize size = PanelLayout::frameSize(solarShown);
    const double W = size.width();
    const double H = size.height();
    if (frame_.erase_flag || frame_.web_erase) canvas.fillRect(QRectF(0, 0, W, H), look.background);

    const PanelLayout::FrameParts parts = PanelLayout::partsToDraw(
        v,
        {frame_.draw_count, frame_.web_draw, frame_.erase_flag, solarShown, frame_.old_pressure});
    const int d = PanelLayout::kDialDiameter;
    const auto origin = [H](Dial dial) { return PanelLayout::dialOrigin(dial, H); };

    if (parts.dial(Dial::WindDirection)) {
        WindDirectionDial::draw(canvas, origin(Dial::WindDirection), d,
                                {v.external_winddirection_display,
                                 v.external_winddirection_average_display, v.comms_count},
                                look);
    }
    if (parts.dial(Dial::WindSpeed)) {
        WindSpeedDial::draw(canvas, origin(Dial::WindSpeed), d,
                            {v.external_windspeed_display, v.external_windspeed_average_display,
                             v.external_windspeed_gust, v.comms_count},
                            look, windSpeedScale_);
    }
    if (parts.dial(Dial::Solar)) {
        SolarDial::draw(canvas, origin(Dial::Solar), d,
                        {v.solar_display, v.solar_average_display, v.solar_max, v.comms_count},
                        look, solarScale_);
    }
    if (parts.dial(Dial::Barometer)) {
        GaugePanelHost* host = host_.load();
        const float then = host ? host->getPressure3HoursAgoConverted() : 0.0f;
        barometer_.draw(canvas, origin(Dial::Barometer), d,
                        {v.relative_pressure, v.relative_pressure - then, baroUnits == 1}, look);
        frame_.old_pressure = v.relative_pressure;
    }
    if (parts.dial(Dial::WindRun)) {
        WindRunDial::draw(canvas, origin(Dial::WindRun), d, windRunInput(), look);
    }
    if (parts.dial(Dial::CloudBase)) {
        cloudBase_.draw(canvas, origin(Dial::CloudBase), d, {v.cloud_base, v.cloud_base_display},
                        look);
    }

    for (int i = 0; i < PanelLayout::kThermometerCount; ++i) {
        if (!parts.thermometers[i]) continue;
        const auto t = static_cast<Thermometer>(i);
        const PanelLayout::ShownValue shown = PanelLayout::thermometerValues(t, v);
        thermometers_[i]->Draw(canvas, PanelLayout::thermometerPoint(t, solarShown), shown.display,
                               shown.actual, look);
    }

    frame_.draw_count += 1;
    frame_.erase_flag = false;

    if (parts.footer) {
        const double x0 = PanelLayout::footerX(solarShown);
        canvas.fillRect(PanelLayout::footerStrip(x0, W), look.background);
        const QFont font = GaugeLook::textFont();
        for (const PanelLayout::FooterText& text : PanelLayout::footerTexts(v, x0)) {
            canvas.drawText(text.at, text.text, font);
        }
    }
}

WindRunDialInput currentConditionsView::windRunInput() {
    WindRunData& data = frame_.windrun_data;
    data = WindRunData{};
    WindRunDialInput input;
    GaugePanelHost* host = host_.load();
    if (host) host->getWindRunData(data, kWindRunOldestIndex, 0);
    std::copy(std::begin(data.windrun_buckets), std::end(data.windrun_buckets),
              input.buckets_km.begin());
    input.max_km = data.windrun_max;
    input.live_bucket = data.live_bucket;
    input.live_windrun_kmh = data.live_windrun;
    input.max_in_units = convert(data.windrun_max, DataType::WindRun);
    input.units = host ? host->getUnitsString(DataType::WindRun) : QString();
    return input;
}

// ---- pictures ----

QByteArray currentConditionsView::pictureAsJPEG(GaugePicture picture) {
    if (PanelLayout::isWholePanel(picture)) {
        QMutexLocker lock(&drawMutex_);
        frame_.erase_flag = true;
        frame_.web_erase = true;
    }
    integrationTick();
    QRectF rect;
    {
        QMutexLocker lock(&drawMutex_);
        rect = PanelLayout::pictureRect(picture, frame_.show_solar, QSizeF(image_.size()));
    }
    return grabGraphic(rect);
}

QByteArray currentConditionsView::grabGraphic(const QRectF& rect) {
    const GatePaused paused(*this);
    const QImage shot = renderPicture(rect);
    const QByteArray jpeg = encodeJpeg(shot);
    if (jpeg.isEmpty()) {
        trace(QStringLiteral("Couldn't encode a gauge picture of %1 x %2 as JPEG")
                  .arg(shot.width())
                  .arg(shot.height()));
    }
    force_redraw(0);
    return jpeg;
}

QImage currentConditionsView::renderPicture(const QRectF& rect) {
    const GaugeLook look = GaugeLook::fromDefaults(defaults_);
    QImage shot(rect.size().toSize(), kImageFormat);
    shot.fill(look.background);
    QMutexLocker lock(&drawMutex_);
    const PictureDrawing drawing(frame_);
    drawRectLocked(shot, rect, look);
    return shot;
}

QByteArray currentConditionsView::encodeJpeg(const QImage& image) {
    if (image.isNull()) return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) return {};
    return bytes;
}

// ---- the screen and observers ----

QImage currentConditionsView::image() const {
    QMutexLocker lock(&drawMutex_);
    return image_;
}

QSize currentConditionsView::frameSize() const {
    QMutexLocker lock(&drawMutex_);
    return image_.size();
}

void currentConditionsView::setFrameListener(std::function<void()> listener) {
    QMutexLocker lock(&listenerMutex_);
    listener_ = std::move(listener);
}

void currentConditionsView::notifyFrame() {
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

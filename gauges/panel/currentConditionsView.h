#pragma once
// currentConditionsView: the current-conditions instrument panel. Six round dials
// (wind direction, wind speed, wind run, barometer, cloud base and, with the solar
// gauges, solar radiation), ten bar thermometers and a footer of the station's
// communication counters.
//
// The panel keeps copies of what it shows: the latest reading in display units
// (updateData), today's extremes (setMinMax) and the eased display values that an
// animation driver moves on every tick (integrationTick). It draws with QPainter
// through one drawing path, draw_content, into:
//   - its own image, the screen: a frame on every tick while the gate is open and
//     the panel is on screen, redrawing only the instruments whose values still
//     move and whose look (value texts, pointer and column positions) changed since
//     they were last drawn, and painting on at most every third tick; a widget
//     shows it;
//   - a fresh image of one rectangle for each JPEG picture the controller writes
//     for the web pages (every instrument drawn).
// The program has two panels: the screen panel, animated by a GaugesThread of its
// own, and the web panel, never shown, animated by the custom web pages thread and
// the source of the picture files.
//
// A program that runs for months must be near idle between readings: a panel that
// is not on screen draws no frames (its ticks only ease the values, and pictures
// draw afresh), and once nothing moves the screen panel's driver rests until a
// reading, today's extremes or the panel being shown wake it.
//
// Thread-safety: every operation may be called from any thread. updateData() runs
// on the station thread; setMinMax(), everyMinute(), setShowSolar() on the main
// thread; ticks on the driver's thread; pictures on whichever thread asks. Two
// locks, always taken in this order:
//   - the drawing lock guards the image, the frame state and the thermometers: one
//     drawing at a time, so a tick and a picture never draw together, and the
//     thermometers that setMinMax() replaces are never in use by a drawing;
//   - the values lock guards the values (held only to copy or update them).
// The dials keep their own locks. Every flag a drawing raises is lowered by a scope
// guard, so a drawing that throws leaves the panel able to draw again.

#include <QByteArray>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSize>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "gauges/panel/BarometerDial.h"
#include "gauges/panel/CloudBaseDial.h"
#include "gauges/panel/PanelLayout.h"
#include "gauges/panel/PanelValues.h"
#include "gauges/panel/QMThermometer.h"
#include "gauges/panel/WindRunDial.h"
#include "store/MinMaxStruct.h"
#include "store/WindRunData.h"

class DialFullScale;
class QPainter;
class GaugeCanvas;
class GaugeDriver;
class GaugePanelHost;
class GaugesThread;
struct GaugeLook;
struct WeatherReading;

namespace qnd {
class Defaults;
class Timer;
}  // namespace qnd

class currentConditionsView {
public:
    using GaugePicture = PanelLayout::GaugePicture;
    using Thermometer = PanelLayout::Thermometer;

    /// What the panel draws with; every null member takes the program's own.
    struct Setup {
        qnd::Defaults* defaults = nullptr;        ///< the program's settings
        DialFullScale* windSpeedScale = nullptr;  ///< the process's wind-speed full scale
        DialFullScale* solarScale = nullptr;      ///< the process's solar full scale
    };

    /// Creates the panel (initWithFrame): its instruments, its size from ShowSolar,
    /// and the 10-second timer of everyMinute() on the clock service, on this thread.
    currentConditionsView();
    explicit currentConditionsView(Setup setup);
    /// Stops the screen panel's own driver and the timer first: no tick of theirs
    /// runs after it. The web panel's driver is not the panel's: it must have stopped
    /// ticking the panel before the panel goes.
    ~currentConditionsView();
    currentConditionsView(const currentConditionsView&) = delete;
    currentConditionsView& operator=(const currentConditionsView&) = delete;

    // ---- data and updates ----

    /// Binds the panel to the program (not owned) and to its animation driver: a
    /// GaugesThread of its own for the screen panel, the host's custom web pages
    /// thread for the web panel. The first call binds; later calls only re-read the
    /// pressure unit.
    void register_controller(GaugePanelHost* host, bool isWebView);
    /// Takes a station reading: every quantity whose flag is set, converted to the
    /// user's units; the solar and UV values and the counters always.
    void updateData(const WeatherReading& reading);
    /// Reseeds the thermometers' markers and the dials' extremes with today's
    /// (display units), then asks the program for a full redraw.
    void setMinMax(const MinMaxStruct& today);
    /// The 10-second timer's action: reloads today's extremes on the tick after
    /// midnight and every 40 minutes from then on.
    void everyMinute();
    /// Shows or hides the solar dial and the UV thermometer; the panel grows or
    /// shrinks by 140 points and is cleared on its next frame.
    void setShowSolar(bool show);
    /// A full redraw now, on the calling thread, with the driver's gate closed. Off
    /// screen the drawing waits for the panel to be shown.
    void force_redraw(int ignored = 0);
    /// The panel's window was shown (exposed) or hidden. Shown, the next frame is a
    /// full one and the driver wakes; hidden, the panel draws no frames and the
    /// driver comes to rest. A panel starts off screen.
    void setOnScreen(bool shown);
    bool onScreen() const { return onScreen_.load(); }
    /// New thermometers (scales from the unit settings), temperature-type values 0.
    void initInstruments();

    // ---- animation ----

    /// One animation step: every display value eases toward its actual value, then,
    /// while the gate is open and the panel is on screen, a frame is drawn. An
    /// exception from the drawing is traced as "Caught redraw exception: <reason>"
    /// and the tick ends normally.
    void integrationTick();
    /// After a tick: no more ticks are needed until something new arrives. The panel
    /// is off screen, or every instrument has settled on its value and a slow-redraw
    /// period (the wind-run dial, the footer) has passed since the last news.
    bool animationSettled() const { return settled_.load(); }
    /// `steps` animation steps, of which only the last draws a frame: the same
    /// motion as `steps` ticks, drawn once.
    void integrationTicks(int steps);
    /// After a tick: something moved by enough to be seen (a look changed), or moves
    /// while the panel's gate is closed.
    bool animationVisible() const { return visible_.load(); }
    /// Closes the panel's gate (ticks move values but draw nothing) and waits for a
    /// drawing in progress to end.
    void stopGaugesTimer();
    /// Opens the panel's gate.
    void startGaugesTimer();

    // ---- pictures (JPEG, quality 95; empty when encoding fails) ----

    /// Any of the panel's pictures: one animation step (the whole-panel pictures
    /// first ask for an erase), then grabGraphic() of the picture's rectangle.
    QByteArray pictureAsJPEG(GaugePicture picture);
    /// A picture of one rectangle of the panel (panel points, y up): with the panel's
    /// gate closed, every instrument is drawn into an image of the rectangle, which
    /// is encoded; then a full redraw. A drawing that throws lets the exception
    /// pass, with the gate reopened and the picture's flags lowered.
    QByteArray grabGraphic(const QRectF& rect);
    /// The drawing half of grabGraphic(): the pixels of the rectangle.
    QImage renderPicture(const QRectF& rect);

    QByteArray getWinddirectionAsJPEG() { return pictureAsJPEG(GaugePicture::WindDirection); }
    QByteArray getWindspeedAsJPEG() { return pictureAsJPEG(GaugePicture::WindSpeed); }
    QByteArray getWindrunAsJPEG() { return pictureAsJPEG(GaugePicture::WindRun); }
    QByteArray getBarometerAsJPEG() { return pictureAsJPEG(GaugePicture::Barometer); }
    QByteArray getCloudbaseAsJPEG() { return pictureAsJPEG(GaugePicture::CloudBase); }
    QByteArray getSolarAsJPEG() { return pictureAsJPEG(GaugePicture::Solar); }
    QByteArray getOutsideTempAsJPEG() { return pictureAsJPEG(GaugePicture::OutsideTemp); }
    QByteArray getDewpointAsJPEG() { return pictureAsJPEG(GaugePicture::Dewpoint); }
    QByteArray getWindchillAsJPEG() { return pictureAsJPEG(GaugePicture::WindChill); }
    QByteArray getHeatIndexAsJPEG() { return pictureAsJPEG(GaugePicture::HeatIndex); }
    QByteArray getOutsideHumidityAsJPEG() { return pictureAsJPEG(GaugePicture::OutsideHumidity); }
    QByteArray getInsideTempAsJPEG() { return pictureAsJPEG(GaugePicture::InsideTemp); }
    QByteArray getInsideHumidityAsJPEG() { return pictureAsJPEG(GaugePicture::InsideHumidity); }
    QByteArray getRain1HAsJPEG() { return pictureAsJPEG(GaugePicture::Rain1H); }
    QByteArray getRain24HAsJPEG() { return pictureAsJPEG(GaugePicture::Rain24H); }
    QByteArray getUVAsJPEG() { return pictureAsJPEG(GaugePicture::UV); }
    QByteArray getAllAsJPEG() { return pictureAsJPEG(GaugePicture::All); }
    QByteArray getAllAsJPEGWithCommsCounts() {
        return pictureAsJPEG(GaugePicture::AllWithCommsCounts);
    }

    /// JPEG bytes of an image at quality 95; empty when encoding fails.
    static QByteArray encodeJpeg(const QImage& image);

    // ---- the screen ----

    /// A copy of the screen image (one pixel per point).
    QImage image() const;
    QSize frameSize() const;
    /// Draws the part `area` (device pixels, y down) of the screen image with
    /// `painter`, under the drawing lock: no copy of the image is made.
    void paint(QPainter& painter, const QRect& area) const;
    /// Called after every frame that drew something into the screen image, on the
    /// drawing thread, and after a size change. An empty function removes it; the
    /// removal waits for a call in progress.
    void setFrameListener(std::function<void()> listener);
    /// The part of the screen image (device pixels, y down) drawn since the last
    /// call; empty when nothing was.
    QRect takeChangedArea();
    /// Frames that drew something into the screen image, since creation.
    int framesPainted() const { return framesPainted_.load(); }

    // ---- state, as the instruments and observers see it ----

    PanelValues values() const;
    bool isWebGauges() const { return isWebGauges_.load(); }
    bool showSolar() const;
    int drawCount() const;
    int baroUnits() const;
    bool gaugesCanRun() const { return gauges_can_run.load(); }
    /// A tick is drawing now.
    bool displayInProgress() const { return display_in_progress.load(); }
    /// The driver that animates the panel (null before register_controller).
    GaugeDriver* gaugeDriver() const { return myGaugesThread.load(); }
    QMThermometer::State thermometerState(Thermometer t) const;
    BarometerDial::State barometerState() const { return barometer_.state(); }
    CloudBaseDial::State cloudBaseState() const { return cloudBase_.state(); }

private:
    class GatePaused;
    class PictureDrawing;
    struct FramePlan;

    /// What an instrument shows, to the resolution its texts, pointers and column can
    /// be told apart; equal looks draw the same picture.
    using Look = std::array<std::int64_t, 6>;

    void setupDisplayUpdateTimer();
    /// Something new to show: the driver ticks for at least one slow-redraw period.
    void wakeDriver();
    float convert(float value, DataTypeCode code) const;
    void initInstrumentsLocked();
    /// Draws into `target`, which shows `view` of the panel (drawRect). Needs the
    /// drawing lock. `screen`: the target is the screen image, whose instruments'
    /// looks are kept, and a frame whose looks all stayed draws nothing. Returns the
    /// part drawn, in panel points (empty when nothing was).
    /// Without `look` the settings are read when the frame draws something.
    QRectF drawRectLocked(QImage& target, const QRectF& view, std::optional<GaugeLook> look,
                          bool screen);
    /// What the next frame shows and draws. Needs the drawing lock.
    FramePlan planFrame(bool screen) const;
    /// Draws the planned parts; returns their area. Needs the drawing lock.
    QRectF draw_content(GaugeCanvas& canvas, const FramePlan& plan, const GaugeLook& look,
                        bool screen);
    Look dialLook(PanelLayout::Dial dial, const PanelValues& v) const;
    static Look thermometerLook(const QMThermometer& t, float display, float actual);
    /// A tick's frame into the screen image, then the listener.
    void displayTick();
    WindRunDialInput windRunInput();
    void notifyFrame();
    void trace(const QString& line) const;

    qnd::Defaults& defaults_;
    DialFullScale& windSpeedScale_;
    DialFullScale& solarScale_;

    std::atomic<GaugePanelHost*> host_{nullptr};
    std::atomic<GaugeDriver*> myGaugesThread{nullptr};
    std::unique_ptr<GaugesThread> ownDriver_;  // the screen panel's, made on the main thread
    std::shared_ptr<qnd::Timer> StartTimer;    // everyMinute, every 10 s
    std::atomic<bool> isWebGauges_{false};
    std::atomic<bool> gauges_can_run{true};
    std::atomic<bool> display_in_progress{false};
    std::atomic<bool> onScreen_{false};
    std::atomic<bool> settled_{false};
    std::atomic<bool> visible_{true};
    std::atomic<int> ticksToRun_{0};  ///< frames still to draw since the last news
    std::atomic<int> framesPainted_{0};

    // Instruments with locks of their own.
    BarometerDial barometer_;
    CloudBaseDial cloudBase_;

    mutable QMutex drawMutex_;  // the drawing lock: taken before valuesMutex_
    QImage image_;              // guarded by drawMutex_
    struct Frame {
        int draw_count = 0;
        float old_pressure = 0.0f;
        bool erase_flag = true;           ///< the next frame redraws everything on the background
        bool need_to_erase_flag = false;  ///< the next frame starts from white
        bool web_draw = false;            ///< a picture is being drawn: every instrument
        bool web_erase = false;           ///< a whole-panel picture: fill the background
        bool show_solar = false;
        WindRunData windrun_data;
        /// Each instrument's look when it was last drawn on screen.
        std::array<std::optional<Look>, PanelLayout::kDialCount> dialLooks;
        std::array<std::optional<Look>, PanelLayout::kThermometerCount> thermometerLooks;
        QRect changed;               ///< drawn since the widget last asked, device pixels
        int ticksSincePaint = 1000;  ///< ticks since the screen was last painted
        /// Parts a paced tick held back, for the next frame.
        std::array<bool, PanelLayout::kDialCount> heldDials{};
        std::array<bool, PanelLayout::kThermometerCount> heldThermometers{};
        /// The quantities that had values when the screen was last drawn.
        std::uint32_t heldDrawn = 0;
    } frame_;  // guarded by drawMutex_
    std::array<std::unique_ptr<QMThermometer>, PanelLayout::kThermometerCount>
        thermometers_;  // guarded by drawMutex_

    mutable QMutex valuesMutex_;
    PanelValues values_;         // guarded by valuesMutex_
    int baro_units = 0;          // guarded by valuesMutex_
    int last_hour = -1;          // guarded by valuesMutex_
    int reset_gauges_count = 0;  // guarded by valuesMutex_

    QMutex listenerMutex_;
    std::function<void()> listener_;  // guarded by listenerMutex_
};

#pragma once
// What the custom web pages need of the rest of the program, as three small
// interfaces the controller implements:
//
// - PagesHost: the program around the pages thread: the log, whether a station is
//   connected and the program ready, the pictures it draws for the pages (the
//   built-in graphs, the web gauge panel), the web cam window and the preferences'
//   local-test status.
// - MacroSource: the values of the template macros (current readings as key
//   texts, sun times, statistics texts, the journal, units, the rain storm ...).
// - CustomGraphSource: the user's custom graphs, as JPEG pictures by web tag.
//
// Publishing links neither the gauges nor the core: pictures arrive as encoded
// bytes, and the web panel is ticked through the host.
//
// Thread-safety: every operation is called on the custom web pages thread (the
// panel tick too) and must be safe there. Log lines and status reports are handed
// to the main thread by the host without waiting for it.

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/Status.h"
#include "store/DataTypeCode.h"

class currentConditionsView;

class PagesHost {
public:
    virtual ~PagesHost() = default;

    /// One line for the program's log window, prefix included.
    virtual void do_log_entry(const QString& text) = 0;
    /// A station was connected at start-up.
    virtual bool get_have_hw_wx() = 0;
    /// The program has finished starting and reads its station.
    virtual bool IsQNDReady() = 0;

    /// The JPEG of the built-in history graph of `code` for a location; empty when
    /// there is no picture to give (no data, or no graph to draw it).
    virtual QByteArray webGraphViewDraw(DataTypeCode code, int location) = 0;
    /// Writes the web gauge panel's eighteen pictures into `folder`, logging its own
    /// failures.
    virtual qnd::Status dumpGauges(const QString& folder) = 0;
    /// One animation step of the web gauge panel bound to the pages thread.
    virtual void webGaugeTick(currentConditionsView* panel) = 0;

    /// Hides the web cam window unless the user is looking at it.
    virtual void closeWebcamWindow() = 0;
    /// The preferences' local test: 0 started, 1 finished.
    virtual void updatePrefsPaneWithCustomWebStatus(int status) = 0;
};

/// The texts of today's and tomorrow's sun, as the macros show them.
struct SunTexts {
    QString riseLocal, setLocal, riseUtc, setUtc, daylight;
    QString riseLocal1, setLocal1, riseUtc1, setUtc1, daylight1;
};

/// The values of the template macros. Location 1 is location index 0. A value that
/// may be missing is an empty optional, and leaves its macro in the page.
class MacroSource {
public:
    virtual ~MacroSource() = default;

    /// 0 no camera, 1 disabled in the preferences, 2 running.
    virtual int getWebCamStatus() = 0;
    /// HTML of every journal entry of a location (empty text when there are none).
    virtual QString journalHTML(int location) = 0;
    /// HTML of the newest `count` journal entries; empty optional when there is no
    /// journal to ask.
    virtual std::optional<QString> journalHTML(int location, int count) = 0;
    virtual SunTexts sunTexts() = 0;
    /// The statistics text of every location in use.
    virtual std::optional<QString> statsString() = 0;
    virtual std::optional<QString> statsForLocation(int location) = 0;
    /// Location 1's pressure tendency words and 16-point wind direction.
    virtual QString barometricTrendString() = 0;
    virtual QString windDirection16ShortString() = 0;
    /// Rebuilds location 1's key texts from its newest sample (once per page).
    virtual void generateWebKeyData() = 0;
    /// Key text `k` of location 1 (0 temperature, 1 dew point ... 10 gust).
    virtual std::optional<QString> keyText(int k) = 0;
    virtual std::optional<QString> currentForecast() = 0;
    virtual std::optional<QString> uptimeString() = 0;
    /// The rain storm's amount in the user's rain unit, and its start (seconds since
    /// 1970) when there is one.
    virtual double rainStormValue() = 0;
    virtual std::optional<double> rainStormStartDate() = 0;
    virtual std::optional<QString> lastRainDateString() = 0;
    /// The user's unit text of a quantity ("°C", "mm" ...).
    virtual QString unitsString(DataTypeCode code) = 0;
    /// The solar and UV gauges are shown.
    virtual bool showSolarGauge() = 0;
    /// The program clock (seconds since 1970), which may differ from the computer's
    /// while history is replayed.
    virtual double programNow() = 0;
};

/// The user's custom graphs.
class CustomGraphSource {
public:
    virtual ~CustomGraphSource() = default;
    /// The JPEG of the custom graph whose web tag is `webTag` ("CUSTOMGRAPH$7$");
    /// empty when no graph has that tag or it cannot be drawn.
    virtual QByteArray getAsJpeg(const QString& webTag) = 0;
};

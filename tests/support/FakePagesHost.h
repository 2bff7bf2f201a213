#pragma once
// Fakes of what the custom web pages ask of the program (publish/pages/PagesHost.h):
// a host that records what the pages did, a macro source with fixed, recognisable
// values, and custom graphs by web tag.
//
// Thread-safety: the host's records are guarded by its own lock (the pages may run
// on a worker thread while the test reads them); the other fakes are set up before
// use and read on the pages thread.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <atomic>
#include <functional>

#include "publish/pages/PagesHost.h"

namespace qnd::test {

class FakePagesHost final : public PagesHost {
public:
    /// The gauge pictures a dumpGauges() call writes, each holding its own name.
    static QStringList gaugeFiles() {
        return {"windspeed.jpg", "windrun.jpg",   "winddirection.jpg", "barometer.jpg",
                "cloudbase.jpg", "tempout.jpg",   "dewpoint.jpg",      "windchill.jpg",
                "heatindex.jpg", "humout.jpg",    "tempin.jpg",        "humin.jpg",
                "rain1h.jpg",    "rain24h.jpg",   "solar.jpg",         "uv.jpg",
                "all_dials.jpg", "all_dialsc.jpg"};
    }

    void do_log_entry(const QString& text) override {
        {
            QMutexLocker lock(&mutex_);
            log_.append(text);
        }
        if (onLog) onLog(text);
    }
    bool get_have_hw_wx() override { return haveStation.load(); }
    bool IsQNDReady() override { return ready.load(); }
    QByteArray webGraphViewDraw(DataTypeCode code, int location) override {
        QMutexLocker lock(&mutex_);
        graphRequests_.append(code * 10 + location);
        return graphs.value(code);
    }
    qnd::Status dumpGauges(const QString& folder) override {
        {
            QMutexLocker lock(&mutex_);
            gaugeFolders_.append(folder);
        }
        QDir().mkpath(folder);
        for (const QString& name : gaugeFiles()) {
            QFile f(QDir(folder).filePath(name));
            if (!f.open(QIODevice::WriteOnly)) return qnd::Status::ioError(name);
            f.write(name.toLatin1());
        }
        return {};
    }
    void webGaugeTick(currentConditionsView*) override { ++ticks; }
    void closeWebcamWindow() override { ++webcamWindowClosed; }
    void updatePrefsPaneWithCustomWebStatus(int status) override {
        QMutexLocker lock(&mutex_);
        statuses_.append(status);
    }

    QStringList logLines() const {
        QMutexLocker lock(&mutex_);
        return log_;
    }
    QList<int> statuses() const {
        QMutexLocker lock(&mutex_);
        return statuses_;
    }
    QStringList gaugeFolders() const {
        QMutexLocker lock(&mutex_);
        return gaugeFolders_;
    }
    /// Every graph asked for, as code × 10 + location.
    QList<int> graphRequests() const {
        QMutexLocker lock(&mutex_);
        return graphRequests_;
    }

    /// Called with every log line, on the logging thread (set it before the pages run).
    std::function<void(const QString& text)> onLog;
    std::atomic<bool> haveStation{true};
    std::atomic<bool> ready{true};
    /// The graph pictures by quantity; a missing one draws nothing.
    QMap<DataTypeCode, QByteArray> graphs;
    std::atomic<int> ticks{0};
    std::atomic<int> webcamWindowClosed{0};

private:
    mutable QMutex mutex_;
    QStringList log_;
    QList<int> statuses_;
    QStringList gaugeFolders_;
    QList<int> graphRequests_;
};

/// Every value recognisable by its source; the optional ones can be taken away.
class FakeMacroSource final : public MacroSource {
public:
    int getWebCamStatus() override { return webCamStatus; }
    QString journalHTML(int location) override {
        return QStringLiteral("<journal all of %1>").arg(location + 1);
    }
    std::optional<QString> journalHTML(int location, int count) override {
        ++countedJournalCalls;
        if (!haveJournal) return std::nullopt;
        if (!journalEntryText.isEmpty()) return journalEntryText;
        return QStringLiteral("<journal %1 newest of %2>").arg(count).arg(location + 1);
    }
    SunTexts sunTexts() override {
        return {"06:01", "18:02", "05:01", "17:02", "12:01",
                "06:03", "18:04", "05:03", "17:04", "12:02"};
    }
    std::optional<QString> statsString() override {
        ++statsStringCalls;
        return QStringLiteral("<stats of all>");
    }
    std::optional<QString> statsForLocation(int location) override {
        return QStringLiteral("<stats of %1>").arg(location + 1);
    }
    QString barometricTrendString() override { return QStringLiteral("Rising Slowly"); }
    QString windDirection16ShortString() override { return QStringLiteral("NNW"); }
    void generateWebKeyData() override { ++keyDataBuilds; }
    std::optional<QString> keyText(int k) override {
        if (!haveKeyTexts) return std::nullopt;
        if (k == 0 && !temperatureText.isEmpty()) return temperatureText;
        return QStringLiteral("<key %1>").arg(k);
    }
    std::optional<QString> currentForecast() override { return QStringLiteral("Fair"); }
    std::optional<QString> uptimeString() override { return QStringLiteral("3 days"); }
    double rainStormValue() override { return rainStorm; }
    std::optional<double> rainStormStartDate() override { return rainStormStart; }
    std::optional<QString> lastRainDateString() override { return QStringLiteral("Yesterday"); }
    QString unitsString(DataTypeCode code) override {
        switch (code) {
            case 1:
                return QStringLiteral("°C");
            case 7:
                return QStringLiteral("mm");
            case 13:
                return QStringLiteral("km");
            case 16:
                return QStringLiteral("Metres");
            case 4:
                return QStringLiteral("hPa");
            case 5:
                return QStringLiteral("km/h");
            default:
                return QStringLiteral("?");
        }
    }
    bool showSolarGauge() override { return showSolar; }
    double programNow() override { return programTime; }

    int webCamStatus = 2;
    bool haveJournal = true;
    /// When set, every counted-journal request gets this text.
    QString journalEntryText;
    bool haveKeyTexts = true;
    /// When set, key text 0 (CT$) is this text.
    QString temperatureText;
    double rainStorm = 12.3;
    std::optional<double> rainStormStart = 1215000000.0;
    bool showSolar = true;
    double programTime = 1215100000.0;
    int statsStringCalls = 0;
    int countedJournalCalls = 0;
    int keyDataBuilds = 0;
};

class FakeCustomGraphs final : public CustomGraphSource {
public:
    QByteArray getAsJpeg(const QString& webTag) override {
        asked.append(webTag);
        return pictures.value(webTag);
    }
    /// Pictures by web tag ("CUSTOMGRAPH$7$").
    QMap<QString, QByteArray> pictures;
    QStringList asked;
};

}  // namespace qnd::test

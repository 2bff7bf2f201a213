#pragma once
// A fake of what the simple web pages ask of the program
// (publish/simple/SimplePagesHost.h): recognisable values for every text and
// picture, and a record of what the pages did (log lines, the busy state, the
// pictures drawn with the program clock at the time, the upload requests).
//
// Thread-safety: the records are guarded by the fake's own lock (the pages may run
// on a worker thread while the test reads them); the values are set before the
// pages run, or are atomics.

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <array>
#include <atomic>
#include <functional>
#include <optional>

#include "platform/Clock.h"
#include "publish/simple/SimplePagesHost.h"

namespace qnd::test {

class FakeSimplePagesHost final : public SimplePagesHost {
public:
    /// One drawn picture: what was asked for and the driven clock's time then.
    struct Drawn {
        int code;  ///< the graph's quantity; 0 for the gauge panel
        int location;
        double at_s;
    };

    /// `clock`, when given, stamps every picture drawn.
    explicit FakeSimplePagesHost(const qnd::Clock* clock = nullptr) : clock_(clock) {
        for (int location = 0; location < 3; ++location)
            for (int k = 0; k < 9; ++k)
                keyTexts[static_cast<size_t>(location)][static_cast<size_t>(k)] =
                    QStringLiteral("<key %1 of %2>").arg(k).arg(location + 1);
    }

    void do_log_entry(const QString& text) override {
        {
            QMutexLocker lock(&mutex_);
            log_.append(text);
        }
        if (onLog) onLog(text);
    }
    void do_log_entry_web(const QString& text) override {
        QMutexLocker lock(&mutex_);
        webLog_.append(text);
    }
    bool get_have_hw_wx() override { return haveStation.load(); }
    bool IsQNDReady() override { return ready.load(); }

    QByteArray webGraphViewDraw(DataTypeCode code, int location) override {
        record(code, location);
        if (noGraphs.contains(code * 10 + location)) return {};
        return QStringLiteral("graph %1 of %2").arg(code).arg(location + 1).toLatin1();
    }
    QByteArray getDALL() override {
        record(0, 0);
        return haveGaugePanel ? QByteArray("all dials") : QByteArray();
    }

    std::optional<QString> statsString() override { return stats; }
    void generateWebKeyData(int location) override {
        QMutexLocker lock(&mutex_);
        keyDataBuilds_.append(location);
    }
    std::optional<QString> keyText(int location, int k) override {
        if (location < 0 || location > 2 || k < 0 || k > 8) return std::nullopt;
        return keyTexts[static_cast<size_t>(location)][static_cast<size_t>(k)];
    }
    QString journalHTML(int location) override {
        return QStringLiteral("<p>Journal entries of location %1</p>").arg(location + 1);
    }
    int getWebCamStatus() override { return webCamStatus.load(); }
    double programNow() override { return programTime; }

    void setGeneratingPages() override {
        QMutexLocker lock(&mutex_);
        busy_.append(QStringLiteral("set"));
    }
    void clearGeneratingPages() override {
        QMutexLocker lock(&mutex_);
        busy_.append(QStringLiteral("clear"));
    }
    void ftpThis(const QString& path, int kind) override {
        {
            QMutexLocker lock(&mutex_);
            uploads_.append({path, kind});
        }
        if (onUpload) onUpload(path, kind);
    }

    QStringList logLines() const {
        QMutexLocker lock(&mutex_);
        return log_;
    }
    QStringList webLogLines() const {
        QMutexLocker lock(&mutex_);
        return webLog_;
    }
    int countLog(const QString& line) const { return logLines().count(line); }
    /// "set" and "clear", in the order they came.
    QStringList busyStates() const {
        QMutexLocker lock(&mutex_);
        return busy_;
    }
    QList<Drawn> drawn() const {
        QMutexLocker lock(&mutex_);
        return drawn_;
    }
    QList<int> keyDataBuilds() const {
        QMutexLocker lock(&mutex_);
        return keyDataBuilds_;
    }
    /// Every upload request: path and kind.
    QList<QPair<QString, int>> uploads() const {
        QMutexLocker lock(&mutex_);
        return uploads_;
    }

    /// Called with every log line and every upload request, on the calling thread.
    std::function<void(const QString& text)> onLog;
    std::function<void(const QString& path, int kind)> onUpload;

    std::atomic<bool> haveStation{true};
    std::atomic<bool> ready{true};
    std::atomic<int> webCamStatus{0};
    /// Graphs that come back empty, as code × 10 + location index.
    QList<int> noGraphs;
    bool haveGaugePanel = true;
    std::optional<QString> stats = QStringLiteral("Statistics of every location");
    /// Key texts by location index and number; nullopt: missing.
    std::array<std::array<std::optional<QString>, 9>, 3> keyTexts;
    double programTime = 0.0;

private:
    void record(int code, int location) {
        QMutexLocker lock(&mutex_);
        drawn_.append({code, location, clock_ ? clock_->now() : 0.0});
    }

    const qnd::Clock* clock_;
    mutable QMutex mutex_;
    QStringList log_;
    QStringList webLog_;
    QStringList busy_;
    QList<Drawn> drawn_;
    QList<int> keyDataBuilds_;
    QList<QPair<QString, int>> uploads_;
};

}  // namespace qnd::test

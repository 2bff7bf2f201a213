#pragma once
// What the publishing workers ask of the program: the FTP queues' log, failure flag
// and overflow mail; the custom web pages' log, pictures and state; the values of
// the template macros; the simple web pages' pictures, texts and uploads; and the
// data server's log and wind run. Each is built over
// functions the controller hands in, so that a worker reaches only what it uses.
//
// Thread-safety: called on the workers' own threads. Every function handed in must
// be callable there (the controller's log and flags are; its texts lock what they
// read).

#include <functional>

#include "publish/dataserver/DataServerHost.h"
#include "publish/ftp/FTPThread.h"
#include "publish/pages/PagesHost.h"
#include "publish/simple/SimplePagesHost.h"
#include "store/journal/JournalModel.h"

class MailService;

/// The log lines of a worker: into the log window, and its traces to the console.
struct WorkerLog {
    std::function<void(const QString& line)> log;
    std::function<void(const QString& line)> trace;
};

class ControllerFTPHost final : public qnd::publish::FTPHost {
public:
    ControllerFTPHost(WorkerLog log, std::function<void(bool)> setFTPFail, MailService* mail)
        : log_(std::move(log)), setFTPFail_(std::move(setFTPFail)), mail_(mail) {}

    void do_log_entry(const QString& line) override { log_.log(line); }
    void consoleTrace(const QString& line) override { log_.trace(line); }
    void setFTPFail(bool failed) override { setFTPFail_(failed); }
    bool sendEmail(const QString& subject, const QString& content, const QString& address) override;

private:
    WorkerLog log_;
    std::function<void(bool)> setFTPFail_;
    MailService* mail_;
};

class ControllerPagesHost final : public PagesHost {
public:
    struct Collaborators {
        WorkerLog log;
        std::function<bool()> haveStation;
        std::function<bool()> ready;
        std::function<QByteArray(DataTypeCode, int)> graphPicture;
        /// Writes the web gauge panel's pictures into a folder.
        std::function<qnd::Status(const QString& folder)> gaugePictures;
        std::function<void(int status)> prefsStatus;
        /// Hides the live web cam window (queued to the main thread); empty: none.
        std::function<void()> closeWebcamWindow;
    };
    explicit ControllerPagesHost(Collaborators with) : with_(std::move(with)) {}

    void do_log_entry(const QString& text) override { with_.log.log(text); }
    bool get_have_hw_wx() override { return with_.haveStation(); }
    bool IsQNDReady() override { return with_.ready(); }
    QByteArray webGraphViewDraw(DataTypeCode code, int location) override {
        return with_.graphPicture(code, location);
    }
    qnd::Status dumpGauges(const QString& folder) override { return with_.gaugePictures(folder); }
    void webGaugeTick(currentConditionsView* panel) override;
    void closeWebcamWindow() override {
        if (with_.closeWebcamWindow) with_.closeWebcamWindow();
    }
    void updatePrefsPaneWithCustomWebStatus(int status) override { with_.prefsStatus(status); }

private:
    Collaborators with_;
};

/// The macros' values from the controller's texts, its stores and the sun times.
class ControllerMacroSource final : public MacroSource {
public:
    struct Collaborators {
        std::function<int()> webCamStatus;
        std::function<std::optional<QString>()> statsString;
        std::function<std::optional<QString>(int location)> statsForLocation;
        /// Location 1's data manager's texts; empty before it exists.
        std::function<QString()> barometricTrend;
        std::function<QString()> windDirection16;
        std::function<void()> generateWebKeyData;
        std::function<std::optional<QString>(int k)> keyText;
        std::function<QString()> forecast;
        std::function<QString()> uptime;
        std::function<double()> rainStormValue;
        std::function<std::optional<double>()> rainStormStart;
        std::function<QString()> lastRainDate;
        std::function<QString(DataTypeCode)> unitsText;
        std::function<bool()> showSolar;
        std::function<double()> now;
        /// The journal, null while there is none (any thread).
        std::function<JournalModel*()> journal;
    };
    explicit ControllerMacroSource(Collaborators with) : with_(std::move(with)) {}

    int getWebCamStatus() override { return with_.webCamStatus(); }
    QString journalHTML(int location) override {
        JournalModel* journal = with_.journal ? with_.journal() : nullptr;
        return journal ? journal->generateHTMLForLocation(location) : QString();
    }
    std::optional<QString> journalHTML(int location, int count) override {
        JournalModel* journal = with_.journal ? with_.journal() : nullptr;
        if (!journal) return std::nullopt;
        return journal->generateHTMLForLocation(location, count);
    }
    SunTexts sunTexts() override;
    std::optional<QString> statsString() override { return with_.statsString(); }
    std::optional<QString> statsForLocation(int location) override {
        return with_.statsForLocation(location);
    }
    QString barometricTrendString() override { return with_.barometricTrend(); }
    QString windDirection16ShortString() override { return with_.windDirection16(); }
    void generateWebKeyData() override { with_.generateWebKeyData(); }
    std::optional<QString> keyText(int k) override { return with_.keyText(k); }
    std::optional<QString> currentForecast() override { return with_.forecast(); }
    std::optional<QString> uptimeString() override { return with_.uptime(); }
    double rainStormValue() override { return with_.rainStormValue(); }
    std::optional<double> rainStormStartDate() override { return with_.rainStormStart(); }
    std::optional<QString> lastRainDateString() override { return with_.lastRainDate(); }
    QString unitsString(DataTypeCode code) override { return with_.unitsText(code); }
    bool showSolarGauge() override { return with_.showSolar(); }
    double programNow() override { return with_.now(); }

private:
    Collaborators with_;
};

/// The simple web pages' pictures, texts, busy state and uploads.
class ControllerSimplePagesHost final : public SimplePagesHost {
public:
    struct Collaborators {
        WorkerLog log;
        std::function<void(const QString& line)> webLog;
        std::function<bool()> haveStation;
        std::function<bool()> ready;
        std::function<QByteArray(DataTypeCode, int)> graphPicture;
        std::function<QByteArray()> allDials;
        std::function<std::optional<QString>()> statsString;
        std::function<void(int location)> generateWebKeyData;
        std::function<std::optional<QString>(int location, int k)> keyText;
        std::function<int()> webCamStatus;
        std::function<double()> now;
        /// The journal, null while there is none (any thread).
        std::function<JournalModel*()> journal;
        std::function<void(bool generating)> generating;
        std::function<void(const QString& path, int kind)> ftpThis;
    };
    explicit ControllerSimplePagesHost(Collaborators with) : with_(std::move(with)) {}

    void do_log_entry(const QString& text) override { with_.log.log(text); }
    void do_log_entry_web(const QString& text) override { with_.webLog(text); }
    bool get_have_hw_wx() override { return with_.haveStation(); }
    bool IsQNDReady() override { return with_.ready(); }
    QByteArray webGraphViewDraw(DataTypeCode code, int location) override {
        return with_.graphPicture(code, location);
    }
    QByteArray getDALL() override { return with_.allDials(); }
    std::optional<QString> statsString() override { return with_.statsString(); }
    void generateWebKeyData(int location) override { with_.generateWebKeyData(location); }
    std::optional<QString> keyText(int location, int k) override {
        return with_.keyText(location, k);
    }
    QString journalHTML(int location) override {
        JournalModel* journal = with_.journal ? with_.journal() : nullptr;
        return journal ? journal->generateHTMLForLocation(location) : QString();
    }
    int getWebCamStatus() override { return with_.webCamStatus(); }
    double programNow() override { return with_.now(); }
    void setGeneratingPages() override { with_.generating(true); }
    void clearGeneratingPages() override { with_.generating(false); }
    void ftpThis(const QString& path, int kind) override { with_.ftpThis(path, kind); }

private:
    Collaborators with_;
};

/// The data server's log and the station location's wind run.
class ControllerDataServerHost final : public qnd::publish::dataserver::DataServerHost {
public:
    ControllerDataServerHost(WorkerLog log,
                             std::function<void(WindRunData&, int oldest, int newest)> windRun)
        : log_(std::move(log)), windRun_(std::move(windRun)) {}

    void do_log_entry(const QString& line) override { log_.log(line); }
    void consoleTrace(const QString& line) override { log_.trace(line); }
    void getWindRunData(WindRunData& data, int oldest, int newest) override {
        windRun_(data, oldest, newest);
    }

private:
    WorkerLog log_;
    std::function<void(WindRunData&, int, int)> windRun_;
};

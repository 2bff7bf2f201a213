#pragma once
// The controller's side of the sampling cycle: answers what the cycle asks from
// the objects the controller owns (the locations' data, the current-conditions
// texts, the worker chain, speech, the data viewer) and the program's shared
// services. The first-run questions are the controller's.
//
// Thread-safety: the cycle calls it on the main thread.

#include <QString>
#include <functional>

#include "core/sampling/SamplingCycleHost.h"

class CurrentConditionsTexts;
class LocationStores;
class MailService;
class WorkerChain;

class ControllerSamplingHost final : public SamplingCycleHost {
public:
    /// What it answers from; every reference outlives the host.
    struct Collaborators {
        LocationStores& stores;
        CurrentConditionsTexts& texts;
        WorkerChain& chain;
        ToolManagerDataLookup& decoderLookup;
        TimeBaseManager& timeBase;
        LogManager& log;
        /// Null: no mail can be sent.
        MailService* mail = nullptr;
        /// The station driver host once start-up has made it; null before.
        std::function<StationPlugInManager*()> stationHost;
        /// True while a station answered at the last connection.
        std::function<bool()> haveStation;
        /// The unit text of a quantity in the user's units.
        std::function<QString(DataTypeCode)> unitsText;
        /// A passing message in the main window's status field (any thread).
        std::function<void(const QString&)> setStatusBarText;
        /// Redraws the gauge panels; `all` also the statistics text.
        std::function<void(bool all)> forceRedraw;
        /// The mail service's daily check; empty: no daily mails.
        std::function<void()> checkDailyMails;
        /// Gives the data server today's extremes; empty: there is no server.
        std::function<void()> updateDataServerMinMax;
        /// Speaks a location's new sample; empty: nothing is spoken.
        std::function<void(int location)> speakWeather;
        /// The first-run questions, asked without waiting for their answers; empty:
        /// not asked.
        std::function<void(std::function<void()> answered)> checkReadManual;
        std::function<void()> checkLocationSet;
        /// Asks the web cam for the simple web pages' picture; empty: none.
        std::function<void()> webVideoFrame;
        /// The data viewer stops waiting for the station's history; empty: no viewer.
        std::function<void()> enableDataViewer;
        /// The graph control panels' fetch spinner of a location; empty: no panels.
        std::function<void(int location, bool running)> setLookupProgress;
    };

    explicit ControllerSamplingHost(Collaborators collaborators);

    QNDDataManager* dataManager(int location) override;
    StationPlugInManager* stationHost() override;
    bool haveStation() override;
    ToolManagerDataLookup& decoderLookup() override;
    TimeBaseManager& timeBase() override;
    LogManager& log() override;
    bool sendEmail(const QString& subject, const QString& content, const QString& address) override;

    void set_current_conditions_str(int location, const QString& text) override;
    QString get_current_str(int location) override;

    QString getUnitsString(DataTypeCode code) override;
    QString getDirectionAsCompassMoreEnglish(float degrees, int units) override;

    void checkReadManual(std::function<void()> answered) override {
        if (with_.checkReadManual) with_.checkReadManual(std::move(answered));
    }
    void checkLocationSet() override {
        if (with_.checkLocationSet) with_.checkLocationSet();
    }
    void setStatusBarText(const QString& text) override;
    void setLookupProgress(int location, bool running) override {
        if (with_.setLookupProgress) with_.setLookupProgress(location, running);
    }
    void force_redraw(bool all) override;
    void getWebVideoFrame() override {
        if (with_.webVideoFrame) with_.webVideoFrame();
    }

    void checkForNewRecord(float temperature, float dewpoint, float windchill, float pressure,
                           float windspeed, float precipitation, int location) override;
    void updateStatistics(int location) override;
    void speak_weather(int location) override {
        if (with_.speakWeather) with_.speakWeather(location);
    }
    void updateDataServerMinMax() override {
        if (with_.updateDataServerMinMax) with_.updateDataServerMinMax();
    }
    void enableDataViewer() override {
        if (with_.enableDataViewer) with_.enableDataViewer();
    }
    void weatherSync() override;
    void check_email_test() override;

private:
    Collaborators with_;
};

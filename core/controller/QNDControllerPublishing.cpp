// The controller's side of publishing: the custom and simple web pages, the FTP
// queues and the uploads made over the program's services, for the worker chain's
// factory.

#include "alerts/cycle/AlertCycle.h"
#include "core/controller/AlertSystem.h"
#include "core/controller/ChainWorkers.h"
#include "core/controller/ControllerCustomGraphHost.h"
#include "core/controller/ControllerPublishHosts.h"
#include "core/controller/ControllerStoreHost.h"
#include "core/controller/ControllerUploadHosts.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/HistoricalReading.h"
#include "core/controller/QNDController.h"
#include "core/controller/UpdateCheckSchedule.h"
#include "core/controller/WindowFactory.h"
#include "core/controller/WorkerChain.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "drivers/api/ChannelType.h"
#include "imaging/imagery/ImageFetcherWorker.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DnsSd.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"
#include "publish/cgi/CustomCGIUploader.h"
#include "publish/cwop/CWOPWorker.h"
#include "publish/dataserver/BonjourSharingController.h"
#include "publish/ftp/FTPAccounts.h"
#include "publish/ftp/FTPThread.h"
#include "publish/pages/CustomWebPagesWorker.h"
#include "publish/simple/SimpleWebPagesWorker.h"
#include "publish/templates/HtmlEntities.h"
#include "publish/templates/QueryTags.h"
#include "publish/templates/StoreQueryTagSource.h"
#include "publish/weatherservice/WeatherServiceUpload.h"
#include "store/QNDDataManager.h"
#include "store/StatsManager.h"

// Supplies the worker chain's factory with the functions that make its workers, and connects those
// workers to the controller. The make methods for the pages, FTP and uploads follow one pattern:
// the host is built at the first call and kept by the controller, then a new worker is returned
// that refers to it, so hosts must outlive workers. The hosts ask the controller for readings,
// texts and stores through callbacks at the time of use, and upload states travel back through
// chain_ to the preferences. The update checks and the data server, which the controller owns
// itself, are also started here.
StandardChainWorkerFactory::Makers QNDController::workerMakers() {
    StandardChainWorkerFactory::Makers makers;
    // Without an alert system the maker returns null, so the factory has to cope with a missing
    // alert cycle.
    makers.alertCycle = [this] { return alertSystem_ ? alertSystem_->makeCycle() : nullptr; };
    makers.customWebPages = [this] { return makeCustomWebPages(); };
    makers.ftp = [this](int which) { return makeFTPQueue(which); };
    makers.simpleWebPages = [this] { return makeSimpleWebPages(); };
    makers.customCGI = [this] { return makeCustomCGI(); };
    makers.weatherService = [this] { return makeWeatherServiceUpload(); };
    makers.cwop = [this] { return makeCWOP(); };
    // The location number is ignored: the fetchers are all built alike, each with its own options,
    // and nothing of the controller is captured.
    makers.imageFetcher = [](int) {
        ImageFetcherWorker::Options options;
        options.console = [](const QString& line) { QNDLog(line); };
        return std::make_unique<ImageFetcherWorker>(std::move(options));
    };
    return makers;
}

WorkerLog QNDController::workerLog() {
    // The order matters: the first function is the program's log, the second the console trace,
    // and startUpdateChecks reads them back as log and trace.
    return {[this](const QString& line) { do_log_entry(line); },
            [](const QString& line) { QNDLog(line); }};
}

std::unique_ptr<FTPThread> QNDController::makeFTPQueue(int which) {
    // One test guards both objects, so they must always be created together. The accounts refer to
    // the password source that ftpPasswords() keeps.
    if (!ftpHost_) {
        ftpHost_ = std::make_unique<ControllerFTPHost>(
            workerLog(), [this](bool failed) { setFTPFail(failed); }, mail_);
        ftpAccounts_ = std::make_unique<qnd::publish::SettingsFTPAccounts>(
            qnd::Defaults::standard(), ftpPasswords());
    }
    // Queues differ only by their number; they share one host and one set of accounts, so a
    // failure in any of them ends up in the same setFTPFail.
    return std::make_unique<qnd::publish::FTPQueueThread>(
        which, *ftpHost_, qnd::Defaults::standard(), *ftpAccounts_, clock());
}

std::unique_ptr<CustomWebPagesThread> QNDController::makeCustomWebPages() {
    // Also stands for macroSource_, which is made in the same block and dereferenced without a
    // test when the worker is built. A new worker therefore meets the host and macro source of the
    // one before it.
    if (!pagesHost_) {
        ControllerPagesHost::Collaborators host;
        host.log = workerLog();
        host.haveStation = [this] { return get_have_hw_wx(); };
        host.ready = [this] { return IsQNDReady(); };
        host.graphPicture = [this](DataTypeCode code, int location) {
            return webGraphViewDraw(code, location);
        };
        // The panel is looked up at each call. While there is none the worker gets a not-found
        // status it can act on, instead of a null access here.
        host.gaugePictures = [this](const QString& folder) {
            if (!webGauges_)
                return qnd::Status::notFound(QStringLiteral("There is no web gauge panel."));
            return webGauges_->writePictures(folder,
                                             [this](const QString& line) { do_log_entry(line); });
        };
        host.prefsStatus = [this](int status) {
            chain_->updatePrefsPaneWithCustomWebStatus(status);
        };
        host.closeWebcamWindow = [this] { queueCloseWebcamWindow(); };
        pagesHost_ = std::make_unique<ControllerPagesHost>(std::move(host));

        ControllerMacroSource::Collaborators macros;
        macros.webCamStatus = [this] { return getWebCamStatus(); };
        // An empty optional means there is no statistics manager at all, which is different from a
        // manager whose text happens to be empty.
        macros.statsString = [this]() -> std::optional<QString> {
            StatsManager* stats = getStatsManager();
            if (!stats) return std::nullopt;
            return stats->getStatsString();
        };
        macros.statsForLocation = [this](int location) -> std::optional<QString> {
            StatsManager* stats = getStatsManager();
            if (!stats) return std::nullopt;
            return stats->getStatsForLocation(location);
        };
        // Here a missing station gives an empty text and not an empty optional, so the page cannot
        // tell it from a trend that has no text. The wind direction below does the same.
        macros.barometricTrend = [this] {
            QNDDataManager* station = get_QNDdatamanager(0);
            return station ? station->getBarometericTrendString() : QString();
        };
        macros.windDirection16 = [this] {
            QNDDataManager* station = get_QNDdatamanager(0);
            return station ? station->getWindDirection16ShortString() : QString();
        };
        macros.generateWebKeyData = [this] {
            if (QNDDataManager* station = get_QNDdatamanager(0)) station->generateWebKeyData();
        };
        // Passes the stored text on even when it is empty; only a missing station counts as no
        // value. The simple pages' version further down is stricter.
        macros.keyText = [this](int k) -> std::optional<QString> {
            const QNDDataManager* station = get_QNDdatamanager(0);
            if (!station) return std::nullopt;
            return station->getDataAsString(k);
        };
        macros.forecast = [this] { return getCurrentForecast(); };
        macros.uptime = [this] { return getUptimeString(); };
        macros.rainStormValue = [this] { return static_cast<double>(rainStormValue()); };
        macros.rainStormStart = [this]() -> std::optional<double> {
            const QDateTime start = rainStormStartDate();
            if (!start.isValid()) return std::nullopt;
            // Milliseconds become seconds with the fraction kept: 1500 ms gives 1.5. Converting to
            // double before dividing avoids losing it to whole-number division.
            return static_cast<double>(start.toMSecsSinceEpoch()) / 1000.0;
        };
        macros.lastRainDate = [this] { return lastRainDateString(); };
        macros.unitsText = [this](DataTypeCode code) { return getUnitsString(code); };
        macros.showSolar = [this] { return getShowSolarGauge(); };
        macros.now = [this] { return now(); };
        macros.journal = [this] { return getJournal(); };
        macroSource_ = std::make_unique<ControllerMacroSource>(std::move(macros));
    }

    PagesCollaborators passes;
    passes.queryTags = [this](QString& page) {
        StatsManager* stats = getStatsManager();
        // Without statistics there is nothing to answer the queries from, and the page is left
        // exactly as it came in.
        if (!stats) return;
        // Made anew for each page and used only within this call, so it can refer to the
        // statistics manager directly. Present values come from the real-time data, already
        // converted to the user's units.
        StoreQueryTagSource source(
            *stats,
            [this](DataTypeCode code) { return realTime_.measuredRealTimeDataConverted(code); },
            [this](const QString& line) { do_log_entry(QStringLiteral("CustomWeb: ") + line); });
        QueryTags(source).processQueryTags(page);
    };
    passes.entities = [](QString& page) { htmlentities::processInternationalCharacters(page); };
    passes.ftpThis = [this](const QString& path, int kind) { chain_->ftpThis(path, kind); };
    passes.firstCycle_s = firstPagesCycleDelay_s_;
    // The worker receives references to the host and the macro source, both owned by the
    // controller, while the page passes are moved into it and belong to it alone.
    return std::make_unique<CustomWebPagesWorker>(*pagesHost_, *macroSource_, &customGraphSource(),
                                                  qnd::Defaults::standard(), clock(),
                                                  std::move(passes));
}

std::unique_ptr<SimpleWebPagesThread> QNDController::makeSimpleWebPages() {
    if (!simplePagesHost_) {
        ControllerSimplePagesHost::Collaborators host;
        host.log = workerLog();
        host.webLog = [this](const QString& line) { log_.do_log_entry_web(line); };
        host.haveStation = [this] { return get_have_hw_wx(); };
        host.ready = [this] { return IsQNDReady(); };
        host.graphPicture = [this](DataTypeCode code, int location) {
            return webGraphViewDraw(code, location);
        };
        // Without a web gauge panel this gives an empty byte array, so the receiver should take
        // empty to mean no picture.
        host.allDials = [this] { return webGauges_ ? webGauges_->allDialsJpeg() : QByteArray(); };
        host.statsString = [this]() -> std::optional<QString> {
            StatsManager* stats = getStatsManager();
            if (!stats) return std::nullopt;
            return stats->getStatsString();
        };
        // Takes a location, where the custom pages' counterpart works on location 0 alone. A
        // location without a store is skipped silently.
        host.generateWebKeyData = [this](int location) {
            if (QNDDataManager* store = get_QNDdatamanager(location)) store->generateWebKeyData();
        };
        host.keyText = [this](int location, int k) -> std::optional<QString> {
            // Looked up again at each call, because a location may have no store; that case and an
            // unfilled text both come out as no value.
            const QNDDataManager* store = get_QNDdatamanager(location);
            if (!store) return std::nullopt;
            // A text never filled (no sample yet) is missing.
            QString text = store->getDataAsString(k);
            if (text.isEmpty()) return std::nullopt;
            return text;
        };
        host.webCamStatus = [this] { return getWebCamStatus(); };
        host.now = [this] { return now(); };
        host.journal = [this] { return getJournal(); };
        host.generating = [this](bool generating) { chain_->setGeneratingPages(generating); };
        host.ftpThis = [this](const QString& path, int kind) { chain_->ftpThis(path, kind); };
        simplePagesHost_ = std::make_unique<ControllerSimplePagesHost>(std::move(host));
    }
    // Unlike the host, the options are filled anew for each worker, so a later one picks up the
    // delay that is set at that time.
    SimpleWebPagesWorker::Options options;
    options.firstCycle_s = firstSimplePagesCycleDelay_s_;
    // The trailing slash is part of the value, so that file names can be added directly.
    options.templateFolder = qnd::paths::shareDir() + QStringLiteral("/QND_html/");
    return std::make_unique<SimpleWebPagesWorker>(*simplePagesHost_, qnd::Defaults::standard(),
                                                  clock(), std::move(options));
}

qnd::publish::FTPPasswordSource& QNDController::ftpPasswords() {
    // One source serves both the FTP accounts and the weather service upload. It is made by
    // whichever asks first and must outlive both.
    if (!ftpPasswords_) ftpPasswords_ = std::make_unique<qnd::publish::SecretStoreFTPPasswords>();
    return *ftpPasswords_;
}

std::function<WeatherReading()> QNDController::readingCopy() {
    return [this] {
        // Each call starts from a zeroed struct and returns it by value, so a worker holds a
        // snapshot that later samples cannot change while it builds its upload.
        WeatherReading reading{};
        realTime_.getImmediateHWWeather(reading);
        return reading;
    };
}

UploadReporting QNDController::uploadReporting(
    std::function<void(const qnd::publish::WorkerStatusReport&)> report) {
    // Pairs the common log functions with the caller's own report function, which is the one part
    // that differs between the uploads.
    return {workerLog(), std::move(report)};
}

std::unique_ptr<CustomCGIThread> QNDController::makeCustomCGI() {
    if (!cgiHost_) {
        cgiHost_ = std::make_unique<ControllerCGIHost>(
            uploadReporting([this](const qnd::publish::WorkerStatusReport& report) {
                // Of the three upload reports this one carries the most: it adds the address in
                // use, which the weather service report lacks, and CWOP passes only the state and
                // the two packet counts.
                chain_->updatePrefsWithCustomCGIState(
                    report.state, report.packets_sent, report.packets_not_acked, report.sent,
                    report.time_sent, report.av, report.url_string);
            }),
            readingCopy());
    }
    return std::make_unique<qnd::publish::CustomCGIUploader>(*cgiHost_, qnd::Defaults::standard(),
                                                             clock());
}

std::unique_ptr<WundergroundUpdateThread> QNDController::makeWeatherServiceUpload() {
    if (!weatherServiceHost_) {
        ControllerWeatherServiceHost::Collaborators host;
        host.reading = readingCopy();
        host.firstSampleTaken = [this] { return hasFirstSampleBeenTaken(); };
        host.sampling = [this] { return isSamplingInProgress(); };
        // Rebuilds a reading for a past moment from the store, so that an upload can cover a time
        // other than now. It gives no value when there is no station or when the stored record
        // cannot be turned into a reading.
        host.history = [this](double date_s) -> std::optional<WeatherReading> {
            QNDDataManager* station = get_QNDdatamanager(0);
            if (!station) return std::nullopt;
            // Two steps: the date in seconds becomes a record index, and the index gives the
            // stored record.
            const SampleRecord minute =
                station->getSampleRecordByIndex(station->getIndexFromDate(date_s));
            HistoricalChannels channels;
            // Whether there is a solar or UV channel is asked of the store host and passed along
            // separately, since the conversion gets it as an input beside the record.
            channels.solar =
                storeHost_->channelExists(static_cast<int>(ChannelType::SolarRadiation));
            channels.uv = storeHost_->channelExists(static_cast<int>(ChannelType::UVIndex));
            WeatherReading reading{};
            if (!historicalReading(minute, channels, reading)) return std::nullopt;
            return reading;
        };
        host.checkDataFolder = [this] {
            // The outcome of the check is dropped on purpose; the upload goes on either way.
            if (QNDDataManager* station = get_QNDdatamanager(0))
                static_cast<void>(station->check_QND_data_directory());
        };
        host.haveStation = [this] { return get_have_hw_wx(); };
        host.webCamStatus = [this] { return getWebCamStatus(); };
        host.ftpThis = [this](const QString& path, int kind) { chain_->ftpThis(path, kind); };
        host.closeWebcamWindow = [this] { queueCloseWebcamWindow(); };
        weatherServiceHost_ = std::make_unique<ControllerWeatherServiceHost>(
            uploadReporting([this](const qnd::publish::WorkerStatusReport& report) {
                // Spelled out field by field in the order the chain expects; several neighbouring
                // arguments are counts or times, so a swap could go unnoticed by the compiler.
                chain_->updatePrefsWithWundergroundState(report.state, report.packets_sent,
                                                         report.packets_not_acked, report.sent,
                                                         report.time_sent, report.av);
            }),
            std::move(host));
    }
    // Also takes the FTP password source, the same object the FTP queues use, so no second one is
    // created.
    return std::make_unique<qnd::publish::weatherservice::WeatherServiceUploadThread>(
        *weatherServiceHost_, qnd::Defaults::standard(), ftpPasswords(), clock());
}

std::unique_ptr<CWOPUpdateThread> QNDController::makeCWOP() {
    if (!cwopHost_) {
        ControllerCWOPHost::Collaborators host;
        host.reading = readingCopy();
        host.firstSampleTaken = [this] { return hasFirstSampleBeenTaken(); };
        host.historyDownload = [this] { return isHistoricalDLInProgress(); };
        host.storedRain = [this]() -> std::optional<qnd::publish::cwop::StoredRain> {
            QNDDataManager* station = get_QNDdatamanager(0);
            // No station means no value, just like a missing gauge; in both cases the worker sees
            // that rain is unknown and not zero.
            if (!station) return std::nullopt;
            // A station without a rain gauge sends no 24-hour rain rather than a dry 0.
            const std::optional<float> measured = station->measuredRainOverPeriod(24.0f, 0, false);
            if (!measured) return std::nullopt;
            qnd::publish::cwop::StoredRain rain;
            // The amount is handed over unconverted with its unit beside it: a stored 12.7 under
            // unit 0 goes out as 12.7 with the millimetre flag set, and the receiver has to
            // convert.
            rain.amount = *measured;
            // Rain unit 0 is millimetres, anything else inches.
            rain.inMillimetres = get_units(DataType::RainRate) == 0;
            return rain;
        };
        // Tells the worker whether a ten-minute gust channel exists at all, so that an absent gust
        // need not be confused with a calm one.
        host.hasGust = [this] {
            return storeHost_->channelExists(static_cast<int>(ChannelType::Gust10Minutes));
        };
        cwopHost_ = std::make_unique<ControllerCWOPHost>(
            uploadReporting([this](const qnd::publish::WorkerStatusReport& report) {
                chain_->updatePrefsWithCWOPState(report.state, report.packets_sent,
                                                 report.packets_not_acked);
            }),
            std::move(host));
    }
    return std::make_unique<qnd::publish::CWOPWorker>(*cwopHost_, qnd::Defaults::standard(),
                                                      clock());
}

void QNDController::startUpdateChecks() {
    // Makes the call repeatable: the schedule is created once, and a running fetcher that points
    // to it never has it replaced underneath.
    if (updateChecks_) return;
    const WorkerLog log = workerLog();
    // The address is passed as a function, so the setting is read when the window asks for it and
    // not when the window is made.
    auto window = windows_.makeUpdateWindow(
        [] {
            return qnd::publish::update::productPageUrl(
                qnd::Defaults::standard().get(qnd::setting::makerSite));
        },
        log.log);
    // Takes over the window; the controller keeps only the schedule.
    updateChecks_ = std::make_unique<UpdateCheckSchedule>(
        qnd::Defaults::standard(), std::move(window), mail_, log.log, log.trace);
}

void QNDController::startDataServer() {
    // The server refers to the host and to the service announcer, so both are made before it and
    // must live as long. A later call skips this block and works on the same server.
    if (!dataServer_) {
        dataServerHost_ = std::make_unique<ControllerDataServerHost>(
            workerLog(), [this](WindRunData& data, int oldest, int newest) {
                getWindRunData(data, oldest, newest);
            });
        dnssd_ = qnd::dnssd::makeAvahiSession();
        dataServer_ = std::make_unique<qnd::publish::dataserver::BonjourSharingController>(
            *dataServerHost_, qnd::Defaults::standard(), dnssd_.get());
    }
    // Given before Init, so today's extremes are in place by the time the server starts. These are
    // the unconverted values, unlike those the gauges receive.
    dataServer_->updateCurrentMinMax(getMinMaxTodayNotConverted());
    // A server that cannot listen has logged why; the program runs on without it.
    static_cast<void>(dataServer_->Init());
    // Connected last, after the server has its first values and has been started. The real-time
    // data gets a bare pointer, so the controller must keep the server while samples still arrive.
    realTime_.setDataServer(dataServer_.get());
}

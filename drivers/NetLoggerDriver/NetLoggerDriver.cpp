/*
 * Runs a Davis Vantage console behind a TCP network logger. A cycle asks for one LOOP packet,
 * decodes it into davis_weather once its CRC holds, and copies the plausible values to hw_weather,
 * which the channel readers are given; cycles without a packet count towards reconnects, resets
 * and warning mails. The same descriptor, -1 when closed, carries the clock, interval and archive
 * commands, so setDateTime(true) and setArchiveInterval() stop the update thread around theirs.
 * Downloaded records stay in archiveArray as logged, and sortedArray holds the sorted,
 * rain-corrected copy that answers history requests.
 */
#include "drivers/NetLoggerDriver/NetLoggerDriver.h"

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>

#include "drivers/NetLoggerDriver/NetLoggerChannels.h"
#include "drivers/NetLoggerDriver/NetLoggerPrefs.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "drivers/NetLoggerDriver/VantageForecast.h"
#include "drivers/NetLoggerDriver/VantageLoopPacket.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace {

constexpr char kBundle[] = "NetLoggerDriver";
constexpr char kAck = 0x06;
constexpr char kNak = 0x21;

// The LOOP exchange.
constexpr int kLoopBuffer = 199;
constexpr int kLoopReply = 1 + vantage::kLoopPacketSize;  // ACK + packet
// Counted on top of the first read, so a reply split by the network gets up to three reads.
constexpr int kLoopFollowUpReads = 2;
// A reply read too late is set aside and the console asked again, this many times in all.
constexpr int kLoopAsks = 3;

// The outage state machine.
constexpr int kCountOnlyCycles = 5;  // failing cycles that only count
constexpr int kCyclesPerReset = 8;   // a reset on the cycle after this many
constexpr double kReconnectPause_s = 1.0;
constexpr double kShareReopenPause_s = 2.0;
constexpr int kShareReopenRetries = 3;
constexpr int kWindErrorLogEvery = 300;

// Console commands.
constexpr double kCommandSettle_s = 0.3;
constexpr int kCommandTries = 10;
constexpr int kCommandReplyMax = 10;
const QByteArray kSetupBitsRead = QByteArrayLiteral("EERD 2B 01\n");
const QByteArray kSetupReplyHead = QByteArrayLiteral("\n\rOK\n\r");
constexpr int kSetupReplyLength = 8;  // the head and the byte's two hexadecimal digits
constexpr int kSetupReadFollowUps = 10;
constexpr int kSetupReadTries = 3;
const QByteArray kArchivePeriodRead = QByteArrayLiteral("EEBRD 2D 1\n");
const QByteArray kSetTime = QByteArrayLiteral("SETTIME\n");
const QByteArray kClearLog = QByteArrayLiteral("CLRLOG\n");
const QByteArray kDumpAfter = QByteArrayLiteral("DMPAFT\n");

// The archive download.
constexpr int kProgressSteps = 512;
constexpr double kProgressPause_s = 0.9;
constexpr int kDumpHeaderSize = 7;  // ACK, page count, first record offset, CRC
constexpr int kPageMisses = 6;
// A page that keeps failing its check is given up like one that never arrives:
// the console would resend a broken page for as long as it is asked to.
constexpr int kMaxPageRepeats = 10;
// In minutes. setArchiveInterval() refuses other values before it sends anything to the console.
constexpr int kValidPeriods[] = {1, 5, 10, 15, 30, 60, 120};

// The alert that ends the program over a collector whose tips cannot be counted:
// what is wrong, why it matters and what to do (the main program's table).
constexpr char kRainCollectorAlert[] =
    "The station's console is set up for a 0.1 mm rain collector, which QND cannot count: it "
    "reads rain only in steps of 0.01 inch or 0.2 mm, and every rain figure it recorded would "
    "be wrong. In the console's setup, set the rain collector to the one fitted to the station "
    "(0.01 inch or 0.2 mm), then start QND again. QND quits now.";

constexpr char kAdviceSubject[] = "QND: Station Driver advice.";
constexpr char kFailureSubject[] = "!!!QND: Station Driver FAILURE!!!";

// Reads the stored value at the time of the call, so a changed preference takes effect the next
// time the code asks, without a restart.
template <typename T>
T setting(const qnd::setting::Key<T>& key) {
    return qnd::Defaults::standard().get(key);
}

// An empty reply counts as not acknowledged, so the retry loops treat silence and a refusal alike.
bool startsWithAck(const QByteArray& reply) {
    return !reply.isEmpty() && reply.at(0) == kAck;
}

/// The rain collector field of the console's setup byte from the reply to its
/// read: the head, then the byte as two hexadecimal digits. Nothing when the
/// reply is not that.
std::optional<std::int32_t> collectorField(const QByteArray& reply) {
    if (reply.size() < kSetupReplyLength || !reply.startsWith(kSetupReplyHead)) return {};
    // The unsigned casts matter: isxdigit() is undefined for the negative values that bytes above
    // 0x7F can have as plain char.
    const auto high = static_cast<unsigned char>(reply.at(6));
    const auto low = static_cast<unsigned char>(reply.at(7));
    if (!std::isxdigit(high) || !std::isxdigit(low)) return {};
    // The collector sits in the upper digit alone; the lower one is checked just to prove the
    // reply whole. For the digits "9F" the nibble is 9, binary 1001, and its low two bits give 1,
    // the 0.2 mm collector. For "A0" it is 10, binary 1010, which gives 2.
    const int nibble = std::isdigit(high) ? high - '0' : std::toupper(high) - 'A' + 10;
    return nibble & 0x03;  // bits 4 and 5 of the setup byte
}

}  // namespace

NetLoggerDriver::NetLoggerDriver()
    : StationDriverSkeleton(kBundle),
      power_(myController, [](const char* key) { return NetLoggerDriver::text(key); }) {
    // A calm start seeds the 15-minute gust too.
    setGustSeeding(GustWindows::Seeding::AllFour);
}

NetLoggerDriver::~NetLoggerDriver() = default;

QString NetLoggerDriver::text(const char* key) {
    return QCoreApplication::translate(kBundle, key);
}

// A clock given to this driver takes precedence over the shared one, so time can be controlled for
// one instance.
qnd::Clock& NetLoggerDriver::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

// --- StationPlugInProtocol ----------------------------------------------------------

QString NetLoggerDriver::getName() const {
    return QStringLiteral("Davis WeatherLink I.P.");
}

void NetLoggerDriver::initWithQND(StationPlugInManagerAPI* host) {
    StationDriverSkeleton::initWithQND(host);
    if (myController) myController->logString(text("Davis NLGR driver initialising."));

    loadChannelNamesArray();
}

bool NetLoggerDriver::testForStation(const QString& path) {
    return comms_.testForStation(path);
}

// The result is stored even when the port could not be opened, because the cycle looks at
// DavisFileDescriptor to decide whether to read or to reconnect. Later reconnects take the address
// from the settings, not from myCommsPath.
std::int32_t NetLoggerDriver::initialiseComms(const QString& path) {
    const std::int32_t fd = comms_.initPort(path);
    DavisFileDescriptor.store(fd);
    myCommsPath = path;
    return fd;
}

// Setting -1 after the close makes a second call harmless. It does not keep the connection shut
// while cycles run: a cycle that finds -1 goes to failurePath(), which calls awake().
void NetLoggerDriver::sleep() {
    const std::int32_t fd = DavisFileDescriptor.load();
    if (fd == -1) return;
    comms_.MyCloseDavisSerialPort(fd);
    DavisFileDescriptor.store(-1);
}

void NetLoggerDriver::awake() {
    // The address is read again: the user may have changed it while we slept.
    DavisFileDescriptor.store(comms_.initPort(setting(nlgr::settings::kAddress)));
}

void NetLoggerDriver::prepareToRun() {
    getAndResetHighestRainRate();
    // Gust windows start now, first speed and direction; the counters run on.
    startMachinery(false);
    readArchivePeriodInMinutes();
    if (myController) myController->logString(text("Running."));
    first_wind_dir = true;
    first_wind_speed = true;
    // Both LOOP decoders and the archive decoder are given rain_collector_type, so it has to be
    // settled before rain is counted.
    getRainCollectorUnits();
}

std::uint32_t NetLoggerDriver::getNumberOfChannels() const {
    return static_cast<std::uint32_t>(channels().size());
}

// The list may be shorter than the table: the default list ends at channel 58, so the four
// communication counters get their names from the table here.
QString NetLoggerDriver::getChannelName(std::int32_t channel) const {
    if (channel >= 0 && channel < channel_names_.size()) return channel_names_.at(channel);
    return getDefaultChannelName(channel);
}

QString NetLoggerDriver::getDefaultChannelName(std::int32_t channel) const {
    const Channel* c = channelAt(channels(), channel);
    if (!c) {
        if (myController)
            myController->logString(text("NLGR driver - Get channel name hit default!"));
        return {};
    }
    return text(c->name_key);
}

// Both ways of having no usable list end with the defaults in memory and written to disk, so the
// next start finds a readable file. A missing file is normal and is not logged.
void NetLoggerDriver::loadChannelNamesArray() {
    const QString path = nlgr::channelNamesFilePath();
    const nlgr::LoadedNames loaded = nlgr::loadChannelNames(path);
    if (loaded.ok) {
        channel_names_ = loaded.names;
        return;
    }
    if (!loaded.missing && myController) {
        QString line = text(
                           "The channel names file could not be read (%1); the default names "
                           "are used.")
                           .arg(loaded.problem);
        if (!loaded.moved_to.isEmpty())
            line += QLatin1Char(' ') + text("The old file was kept as %1.").arg(loaded.moved_to);
        myController->logString(line);
    }
    channel_names_ = defaultChannelNames();
    saveChannelNamesArray();
}

QStringList NetLoggerDriver::defaultChannelNames() const {
    QStringList names;
    for (int channel = 0; channel <= nlgr::kLastNamedChannel; ++channel)
        names.append(text(channels()[static_cast<std::size_t>(channel)].name_key));
    return names;
}

bool NetLoggerDriver::saveChannelNamesArray() {
    const QString problem = nlgr::saveChannelNames(nlgr::channelNamesFilePath(), channel_names_);
    if (problem.isEmpty()) return true;
    if (myController)
        myController->logString(text("The channel names could not be saved: %1").arg(problem));
    return false;
}

ChannelType NetLoggerDriver::getChannelType(std::int32_t channel) const {
    if (const Channel* c = channelAt(channels(), channel)) return c->type;
    if (myController)
        myController->logString(text("Vantage driver - Get channel type hit default!"));
    return ChannelType::OutOfRange;
}

// The reader gets the checked reading and the driver itself, since the sensor failure counters
// live in the driver. An unknown channel yields a default-constructed ChannelData.
ChannelData NetLoggerDriver::getChannelData(std::int32_t channel) const {
    if (const Channel* c = channelAt(channels(), channel)) return c->read(*this, hw_weather);
    if (myController) myController->logString(text("NLGR driver - Get channel value hit default!"));
    return ChannelData{};
}

std::optional<QString> NetLoggerDriver::getForecastString() const {
    // The byte comes straight from the packet, so a number beyond the last known rule is answered
    // here and not passed on to forecastText().
    if (forecast_byte > vantage::kLastForecastRule) return mainLocalised("N/A");
    return vantage::forecastText(forecast_byte);
}

std::optional<float> NetLoggerDriver::getRainStormValue() const {
    return current_rain_storm_mm;
}

std::optional<QDateTime> NetLoggerDriver::getRainStormStartDate() const {
    // Without a storm the optional is filled but holds a null date, so callers must test the date
    // as well as the optional.
    if (!has_rain_storm_start) return QDateTime();
    // The stored time counts seconds from another reference date than the Unix epoch; the offset
    // bridges the two before the rounding to whole milliseconds.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(
        std::llround((current_rain_storm_start_time + vantage::kReferenceDateOffset_s) * 1000.0)));
}

void NetLoggerDriver::showPrefs() {
    nlgr::showPreferences(*this);
}

// --- The cycle ------------------------------------------------------------------------

void NetLoggerDriver::updateData() {
    // Sharing and clock setting use the same connection, so they run before the LOOP request and
    // not between it and its reply.
    if (setting(nlgr::settings::kShareLogger)) shareWindow();
    checkForClockSet();
    sequentialUpdateData();
    // Runs after a failed cycle as well, and is given the raw reading, not the checked one.
    integratorUpdate(davis_weather);
}

void NetLoggerDriver::shareWindow() {
    // Seconds 0, 1 and 2 of the minute pass: at 121.8 s the remainder is 1 and the connection is
    // let go, at 123.0 s it is 3 and the connection is kept.
    const auto second = static_cast<qint64>(now()) % 60;
    if (second > 2) return;
    // The logger serves one connection at a time: at the top of the minute ours
    // is let go so that other programs get their turn.
    sleep();
    awake();
    // Another program may hold the logger by now, so up to three more tries follow, two seconds
    // apart. If they fail too, the descriptor stays -1 and the cycle goes on to failurePath().
    for (int retry = 0; retry < kShareReopenRetries && DavisFileDescriptor.load() == -1; ++retry) {
        comms_.pause(kShareReopenPause_s);
        awake();
    }
}

void NetLoggerDriver::sequentialUpdateData() {
    // Cleared first and set again only by decode_data() after a good CRC. No connection, a silent
    // console, late answers and a damaged packet therefore all end in failurePath().
    davis_weather.got_comms = false;
    const std::int32_t fd = DavisFileDescriptor.load();
    if (fd != -1) get_loop(fd);
    if (!davis_weather.got_comms) {
        failurePath();
        return;
    }
    // The order matters: keepGusts() takes the windows' samples from hw_weather, which
    // checkReadings() has to bring up to date first.
    checkReadings();
    keepGusts();
    successPath();
}

void NetLoggerDriver::get_loop(std::int32_t sockfd) {
    davis_weather.got_comms = false;
    // The loop repeats for late answers alone. Silence or a failed CRC ends the cycle's attempt at
    // once, and the outage counting takes it from there.
    for (int ask = 0; ask < kLoopAsks; ++ask) {
        double asked_at = 0.0;
        double read_at = 0.0;
        const QByteArray reply = askForLoop(sockfd, &asked_at, &read_at);
        if (reply.isEmpty()) return;
        // A reply that waited out a stop of the program is the console's reading of
        // before the stop: never decoded, so no figure of it is stamped new. The next
        // wake-up drops whatever of it is still waiting.
        if (answerCameLate(asked_at, read_at)) continue;
        decode_data(reply);
        // Stamped with the moment the reply was in hand: a stop after it leaves the
        // stamp old, and the host sees the data as old.
        if (davis_weather.got_comms) updateTimeOfLastSample(read_at);
        return;
    }
}

QByteArray NetLoggerDriver::askForLoop(std::int32_t sockfd, double* asked_at, double* read_at) {
    // The time of asking is taken after the wake-up, so a slow wake-up does not make the answer
    // look late.
    if (!comms_.davis_wake_up(sockfd)) return {};
    *asked_at = now();
    comms_.write_davis_device(sockfd, QByteArray(vantage::kLoopRequest));
    QByteArray got = comms_.read_davis_device(sockfd, kLoopBuffer);
    // One or two bytes cannot hold a packet and count as silence: the cycle fails without raising
    // the checksum error count.
    if (got.size() <= 2) return {};
    for (int more = 0; more < kLoopFollowUpReads && got.size() < kLoopReply; ++more)
        got += comms_.read_davis_device(sockfd, std::min<int>(100, kLoopBuffer - got.size()));
    *read_at = now();
    // Pads the reply with 0xFF to a fixed length so that decode_data() has a full packet to check.
    // When 60 bytes arrived, positions 60 to 198 are filler, and the CRC check is what turns the
    // cut-off packet down.
    QByteArray buffer(kLoopBuffer, static_cast<char>(0xFF));
    buffer.replace(0, std::min<qsizetype>(got.size(), kLoopBuffer), got.left(kLoopBuffer));
    return buffer;
}

void NetLoggerDriver::decode_data(const QByteArray& bytes) {
    QByteArray reply = bytes;
    if (reply.size() < kLoopReply) reply.append(QByteArray(kLoopReply - reply.size(), '\xFF'));
    const char* packet = reply.constData() + 1;  // past the acknowledge
    // Nothing is taken over before the CRC holds, so after a damaged packet the forecast, storm
    // and battery values are still those of the last good one.
    if (!vantage::check_CRC(packet, vantage::kLoopPacketSize)) {
        davis_weather.got_comms = false;
        ++checksum_errors;
        return;
    }
    const vantage::LoopStatus status = vantage::decodeLoopStatus(packet, rain_collector_type);
    forecast_byte = status.forecast_rule;
    // Local copies go through the power check first, and what it leaves in them is what gets
    // stored. The stored pair is atomic because getStationVoltages() may be called while a cycle
    // runs.
    std::uint8_t battery = status.transmitter_battery;
    float volts = status.console_volts;
    power_.check(battery, volts);
    transmitter_battery_status.store(battery);
    console_battery_voltage.store(volts);

    current_rain_storm_mm = status.storm_rain_mm;
    has_rain_storm_start = status.has_storm_start;
    // The old start time is left in place when there is no storm; has_rain_storm_start decides
    // whether it means anything.
    if (status.has_storm_start) current_rain_storm_start_time = status.storm_start_s;

    if (myController)
        vantage::decodeLoopReadings(packet, rain_collector_type, *myController, davis_weather);
    davis_weather.got_comms = true;
    ++davis_weather.good_comms;
}

// Withdraws the flag but leaves the last accepted value in its field, so readers must go by the
// flag. A value the console did not deliver counts as implausible just like one outside its range.
void NetLoggerDriver::reject(bool& flag, std::int32_t* sensor_count) {
    flag = false;
    ++hw_weather.implausible_data;
    if (sensor_count) ++*sensor_count;
}

void NetLoggerDriver::checkReadings() {
    const WeatherReading& d = davis_weather;
    WeatherReading& h = hw_weather;

    // A temperature that passes its window and the spike rule.
    const auto temperature = [this](float value, bool raw_flag, float low, float high,
                                    SpikeReference& spike, float& field, bool& flag,
                                    std::int32_t* sensor_count) {
        // Both ends of the window are excluded: an outside temperature of 100.0 is refused, 99.9
        // goes on to the spike rule. An accepted value becomes the reference for the next
        // comparison, while a refused one does not replace it here.
        if (raw_flag && value > low && value < high && passesSpikeRule(value, spike)) {
            field = value;
            flag = true;
            spike = SpikeReference{value, true};
        } else {
            reject(flag, sensor_count);
        }
    };

    temperature(d.int_temperature_in_C, d.got_int_temperature, -50.0f, 100.0f,
                spike_int_temperature_, h.int_temperature_in_C, h.got_int_temperature, nullptr);
    temperature(d.ext_temperature_in_C, d.got_ext_temperature, -150.0f, 100.0f,
                spike_ext_temperature_, h.ext_temperature_in_C, h.got_ext_temperature,
                &ext_temp_sensor_fails);

    if (d.got_windspeed && d.windspeed_in_KMH > -1.0f && d.windspeed_in_KMH < 180.0f) {
        h.windspeed_in_KMH = d.windspeed_in_KMH;
        h.got_windspeed = true;
        // The average has no check of its own; it is taken or dropped together with the momentary
        // speed.
        h.average_windspeed_in_KMH = d.average_windspeed_in_KMH;
        h.got_average_windspeed = true;
    } else {
        reject(h.got_windspeed, &windspeed_sensor_fails);
        h.got_average_windspeed = false;
    }

    // The limits let both 0 and 360 through. The average direction has no flag in this block: its
    // channel reads the same flag as the momentary direction.
    if (d.got_winddirection && d.winddirection_in_degrees > -1.0f &&
        d.winddirection_in_degrees < 361.0f) {
        h.winddirection_in_degrees = d.winddirection_in_degrees;
        h.got_winddirection = true;
        first_wind_dir = false;
        h.average_winddirection = d.average_winddirection;
    } else {
        reject(h.got_winddirection, &winddirection_sensor_fails);
        logInvalidDirection();
    }

    if (d.got_rel_pressure && d.rel_pressure_in_MB > 0.0f && d.rel_pressure_in_MB < 1500.0f) {
        h.rel_pressure_in_MB = d.rel_pressure_in_MB;
        h.got_rel_pressure = true;
    } else {
        reject(h.got_rel_pressure, &pressure_sensor_fails);
    }

    // The console's own "no reading" for the rate is 0, which is a rate like any other.
    const float rate = d.precipitation_in_mm_per_hour;
    if (rate > -1.0f && rate < 2000.0f) {
        h.precipitation_in_mm_per_hour = rate;
        h.got_precipitation_per_hour = true;
        // Fed with accepted rates only, so an implausible figure cannot become the peak that
        // getAndResetHighestRainRate() hands out.
        updateRainRatePeak(rate);
    } else {
        reject(h.got_precipitation_per_hour, &rain_h_fails);
    }

    temperature(d.dewpoint_in_C, d.got_dewpoint, -200.0f, 200.0f, spike_dewpoint_, h.dewpoint_in_C,
                h.got_dewpoint, nullptr);
    temperature(d.windchill_in_C, d.got_windchill, -500.0f, 150.0f, spike_windchill_,
                h.windchill_in_C, h.got_windchill, nullptr);

    h.current_conditions = d.current_conditions;
    h.got_current_conditions = true;

    if (d.got_int_hum && d.int_humidity <= 100) {
        h.int_humidity = d.int_humidity;
        h.got_int_hum = true;
    } else {
        reject(h.got_int_hum);
    }
    if (d.got_ext_hum && d.ext_humidity <= 100) {
        h.ext_humidity = d.ext_humidity;
        h.got_ext_hum = true;
    } else {
        reject(h.got_ext_hum, &ext_hum_fails);
    }

    // Below 0 is the decoder's mark for a console without the sensor: not an error.
    const float solar = d.solar_radiation_WM2;
    if (solar >= 0.0f && solar <= 1800.0f) {
        h.solar_radiation_WM2 = solar;
        h.got_solar_radiation = true;
    } else if (solar > 1800.0f) {
        reject(h.got_solar_radiation, &solar_fails);
    } else {
        h.got_solar_radiation = false;
    }
    const float uv = d.uv_index;
    if (uv >= 0.0f && uv <= 16.0f) {
        h.uv_index = uv;
        h.got_uv_index = true;
    } else if (uv > 16.0f) {
        reject(h.got_uv_index, &uv_fails);
    } else {
        h.uv_index = 0.0f;
        h.got_uv_index = false;
    }

    // The extra sensors and the long-term totals are taken over without a range check; the totals
    // bring their own validity flags along.
    std::copy(std::begin(d.T1toT8), std::end(d.T1toT8), std::begin(h.T1toT8));
    std::copy(std::begin(d.H1toH8), std::end(d.H1toH8), std::begin(h.H1toH8));
    std::copy(std::begin(d.Sm1toSm4), std::end(d.Sm1toSm4), std::begin(h.Sm1toSm4));
    std::copy(std::begin(d.Lw1toLw4), std::end(d.Lw1toLw4), std::begin(h.Lw1toLw4));
    std::copy(std::begin(d.St1toSt4), std::end(d.St1toSt4), std::begin(h.St1toSt4));
    std::copy(std::begin(d.Lt1toLt4), std::end(d.Lt1toLt4), std::begin(h.Lt1toLt4));
    h.monthly_rain = d.monthly_rain;
    h.got_monthly_rain = d.got_monthly_rain;
    h.yearly_rain = d.yearly_rain;
    h.got_yearly_rain = d.got_yearly_rain;
    h.daily_et = d.daily_et;
    h.got_daily_et = d.got_daily_et;
    h.monthly_et = d.monthly_et;
    h.got_monthly_et = d.got_monthly_et;
    h.yearly_et = d.yearly_et;
    h.got_yearly_et = d.got_yearly_et;

    // Rain today is the driver's rain total too: one value, two channels.
    const float today = d.precipitation_in_mm_24hour;
    // Counted directly and not through reject(), because two flags fall together here and the
    // fault should add one to implausible_data, not two.
    if (today > -1.0f && today < 16000.0f) {
        h.precipitation_in_mm_24hour = today;
        h.got_precipitation_per_24hour = true;
        h.got_total_rain = true;
    } else {
        h.got_precipitation_per_24hour = false;
        h.got_total_rain = false;
        ++h.implausible_data;
    }
    // The amount comes from its own raw field, held at -1 when it is lower; whether it is valid
    // was decided above by today's rain.
    h.total_rain_in_mm = d.total_rain_in_mm > -1.0f ? d.total_rain_in_mm : -1.0f;

    // Left to the end so that the checks above treat the whole reading as part of the same pass.
    if (isFirstPass()) endFirstPass();
}

void NetLoggerDriver::logInvalidDirection() {
    if (setting(nlgr::settings::kDontSendWind)) return;
    if (wind_error_count == 0 && myController) {
        myController->logString(
            text("Invalid wind direction! Check anemometer, wiring, ISS "
                 "connections and batteries (if applicable)."));
    }
    // Bad directions can come with each cycle, so one in 300 is logged: the 1st finds the count at
    // 0, the 300th brings it back to 0, and the 301st is logged again. A good direction in between
    // does not restart the count in checkReadings().
    if (++wind_error_count >= kWindErrorLogEvery) wind_error_count = 0;
}

void NetLoggerDriver::keepGusts() {
    const WeatherReading& d = davis_weather;
    const WeatherReading& h = hw_weather;
    // The peaks are the console's own speed, even one the checks refused; the
    // windows' maxima follow the checked reading.
    const GustWindows::Sample sample{d.windspeed_in_KMH, d.winddirection_in_degrees,
                                     h.windspeed_in_KMH, h.winddirection_in_degrees};
    // Called with null when the packet carried no wind speed, so that a stale speed is not entered
    // as a new sample.
    updateGusts(d.got_windspeed ? &sample : nullptr);
}

// The body and subject keys are translated here; the two result lines are passed on as they are.
bool NetLoggerDriver::adviceMail(const char* body_key, const char* subject_key,
                                 const char* sent_line, const char* failed_line) {
    return sendAdviceMail(text(body_key), text(subject_key), sent_line, failed_line);
}

void NetLoggerDriver::sendResetSuccessfulMail() {
    console(QString::fromLatin1(kAdviceSubject));
    adviceMail("Comms reset successful.", kAdviceSubject,
               "QND: Sent station driver problem cleared email",
               "QND: Failed to send station driver problem cleared email");
}

// Any good packet clears the failure counters. The rest runs only after failurePath() has tried a
// reset, which is what sent_driver_failed_mail records, whether or not a mail went out.
// have_sent_driver_fail_email is left set, which keeps the final failure mail to one a run.
void NetLoggerDriver::successPath() {
    fail_count = 0;
    reset_SLABS_count = 0;
    if (!sent_driver_failed_mail) return;
    sent_driver_failed_mail = false;
    have_sent_initial_fail_email = false;
    if (myController) myController->logString(text("***Davis IP reset successful."));
    if (setting(nlgr::settings::kSendAdminEmail)) sendResetSuccessfulMail();
}

void NetLoggerDriver::failurePath() {
    // With an open connection an outage goes like this: cycles 1 to 5 only count, cycles 6 to 8
    // reconnect after a pause, and cycle 9 reconnects and then tries the full reset. Later cycles
    // keep reconnecting, and the reset comes round again at cycle 18.
    ++fail_count;
    // Without a descriptor there is nothing to wait for, so the reconnect starts with the first
    // failing cycle.
    if (fail_count > kCountOnlyCycles || DavisFileDescriptor.load() == -1) {
        ++hw_weather.bad_comms;
        sleep();
        comms_.pause(kReconnectPause_s);
        awake();
    }
    if (++reset_SLABS_count <= kCyclesPerReset) return;

    reset_SLABS_count = 0;
    ++hw_weather.bad_comms;
    if (myController)
        myController->logString(text(
            "***DavisNLGRDriver - comms have stopped responding. Trying to reset the comms..."));
    // Marks the outage as announced, so that whichever comes first, the reset below or a good
    // packet in successPath(), reports the recovery once.
    sent_driver_failed_mail = true;
    // This flag holds the first warning to one mail per outage, although the reset is tried again
    // every ninth failing cycle.
    if (setting(nlgr::settings::kSendAdminEmail) && !have_sent_initial_fail_email) {
        have_sent_initial_fail_email = true;
        adviceMail("Comms to station have failed, trying to reset. Results to follow...",
                   kAdviceSubject, "QND: Sent station driver problem email",
                   "QND: Failed to send station driver problem email");
    }
    // The logger takes connections whether or not the console behind it answers:
    // the reset has worked only when the console wakes on the new connection.
    if (resetSLABS() == 0 && comms_.davis_wake_up(DavisFileDescriptor.load())) {
        // fail_count is left alone here: a console that wakes has not yet delivered a packet, and
        // successPath() clears the count when one decodes.
        if (myController) myController->logString(text("***Davis IP reset successful."));
        have_sent_initial_fail_email = false;
        sent_driver_failed_mail = false;
        if (setting(nlgr::settings::kSendAdminEmail)) sendResetSuccessfulMail();
        return;
    }
    if (myController)
        myController->logString(text("***Davis comms has stopped responding. COULD NOT RESET IT!"));
    console(QString::fromLatin1(kFailureSubject));
    // Sent whatever the mail setting says, once a run: the weather has stopped.
    if (!have_sent_driver_fail_email) {
        adviceMail(
            "Station comms reset FAILED. Weather is no longer updating. Please check "
            "station and I.P. connections.",
            kFailureSubject, "QND: Sent station driver problem did not clear email",
            "QND: Failed to send station driver problem did not clear email");
        have_sent_driver_fail_email = true;
    }
}

// Returns 0 for success and 1 for failure, the reverse of a bool. The address is read from the
// settings again, so a corrected one is picked up during an outage.
std::int32_t NetLoggerDriver::resetSLABS() {
    comms_.MyCloseDavisSerialPort(DavisFileDescriptor.load());
    DavisFileDescriptor.store(comms_.initPort(setting(nlgr::settings::kAddress)));
    return DavisFileDescriptor.load() < 0 ? 1 : 0;
}

// --- Console settings and clock ---------------------------------------------------------

void NetLoggerDriver::getRainCollectorUnits() {
    // The user's override settles the type without asking the console, so it also works when the
    // console does not answer.
    if (setting(nlgr::settings::kRainCollectorOverride)) {
        console(QStringLiteral("Vantage rain collector is set to 0.01 inch (override)"));
        rain_collector_type = 0;
        return;
    }
    const std::int32_t fd = DavisFileDescriptor.load();
    std::optional<std::int32_t> field;
    for (int attempt = 0; attempt < kSetupReadTries && !field; ++attempt) {
        if (!comms_.davis_wake_up(fd)) return;  // the type stays as it is
        comms_.write_davis_device(fd, kSetupBitsRead);
        // A whole reply is the head and two digits; waiting for more would only
        // stall on a console that sends no more.
        QByteArray reply = comms_.read_davis_device(fd, kLoopBuffer);
        // Asks just for the bytes still missing: after a first read of 5 bytes the next one waits
        // for 3.
        for (int more = 0; more < kSetupReadFollowUps && reply.size() < kSetupReplyLength; ++more)
            reply += comms_.read_davis_device(fd, kSetupReplyLength - reply.size());
        field = collectorField(reply);
        if (!field)
            console(QStringLiteral("Vantage rain collector: unexpected reply to the setup read "
                                   "(%1 bytes), asking again")
                        .arg(reply.size()));
    }
    if (!field) {
        // A reply we cannot check names no collector; acting on a guessed one
        // could stop the program for nothing.
        console(QStringLiteral("Vantage rain collector could not be read; keeping type %1")
                    .arg(rain_collector_type));
        if (myController)
            myController->logString(
                text("Could not read the station's rain collector setting. Rain is counted in "
                     "the station's default 0.01 inch steps; if the station has a metric "
                     "collector, check the connection and restart QND."));
        return;
    }
    rain_collector_type = *field;
    switch (rain_collector_type) {
        case 0:
            console(QStringLiteral("Vantage rain collector is set to 0.01 inch"));
            break;
        case 1:
            console(QStringLiteral("Vantage rain collector is set to 0.2 mm"));
            break;
        case 2:
            console(QStringLiteral("Vantage rain collector is set to 0.1 mm"));
            // The host shows the alert on the main thread and ends the program
            // once it is dismissed: rain in 0.1 mm tips cannot be counted here.
            if (myController)
                myController->performCriticalAlertWithQuit(
                    text("Invalid Rain Collector Configuration"),
                    mainLocalised(kRainCollectorAlert));
            break;
        default:
            break;
    }
}

// Leaves 0 in archive_period when the console cannot be asked or does not answer properly. With a
// period of 0, getHistoricalWeather() lets the newest record answer up to its own stamp and no
// further.
void NetLoggerDriver::readArchivePeriodInMinutes() {
    const std::int32_t fd = DavisFileDescriptor.load();
    if (!comms_.davis_wake_up(fd)) {
        archive_period = 0;
        return;
    }
    for (int attempt = 0; attempt < kCommandTries; ++attempt) {
        comms_.pause(kCommandSettle_s);
        comms_.write_davis_device(fd, kArchivePeriodRead);
        comms_.pause(kCommandSettle_s);
        const QByteArray reply = comms_.read_davis_device(fd, 4);
        if (reply.size() >= 2 && startsWithAck(reply)) {
            // The period follows the acknowledge as one byte, so 0x1E means 30 minutes. The
            // unsigned cast keeps a byte of 0x80 or more from turning negative.
            archive_period = static_cast<std::uint8_t>(reply.at(1));
            return;
        }
        comms_.pause(kCommandSettle_s);
    }
    console(QStringLiteral("Failed to read archive period from station."));
    archive_period = 0;
}

std::int32_t NetLoggerDriver::getStationArchiveInterval1() {
    readArchivePeriodInMinutes();
    return archive_period;
}

void NetLoggerDriver::checkForClockSet() {
    if (!setting(nlgr::settings::kSetHardwareClock)) return;
    const QDateTime local =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(now() * 1000.0)));
    const int hour = local.time().hour();
    const int minute = local.time().minute();
    if (hour == 0 && last_hour == 23) {
        // Wait in hour 23 until a cycle falls in minute 5.
        if (minute != 5) return;
        // Passes false because this runs inside the cycle, on the update thread, which must not
        // wait for itself to stop.
        setDateTime(false);
    }
    // From 00:00 to 00:04 the early return keeps last_hour at 23, so the condition still holds at
    // 00:05; after that it becomes 0 and the clock is left alone until the next midnight. A failed
    // attempt is not repeated that night. If no cycle falls in minute 5, the first one after 01:00
    // ends the wait.
    last_hour = hour;
}

// The console takes the fields from seconds up to years, one byte each, with the year counted from
// 1900. 9 March 2024, 14:05:30 becomes 30, 5, 14, 9, 3, 124, followed by the CRC.
QByteArray NetLoggerDriver::setTimeBytes(const QDateTime& local) {
    const QDate d = local.date();
    const QTime t = local.time();
    QByteArray data;
    data.append(static_cast<char>(t.second()));
    data.append(static_cast<char>(t.minute()));
    data.append(static_cast<char>(t.hour()));
    data.append(static_cast<char>(d.day()));
    data.append(static_cast<char>(d.month()));
    data.append(static_cast<char>(d.year() - 1900));
    return vantage::withCRC(data);
}

// Expects a console that is already awake; both callers wake it first. The pauses add up to 0.9 s
// per try, so a console that does not acknowledge holds the caller for at least 9 seconds, plus
// the waits of the reads.
bool NetLoggerDriver::commandWithAck(const QByteArray& command, int reply_max) {
    const std::int32_t fd = DavisFileDescriptor.load();
    for (int attempt = 0; attempt < kCommandTries; ++attempt) {
        comms_.pause(kCommandSettle_s);
        comms_.write_davis_device(fd, command);
        comms_.pause(kCommandSettle_s);
        if (startsWithAck(comms_.read_davis_device(fd, reply_max))) return true;
        comms_.pause(kCommandSettle_s);
    }
    return false;
}

bool NetLoggerDriver::setDateTime(bool pause) {
    const QByteArray data = setTimeBytes(
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(now() * 1000.0))));
    // Another thread's command must not mix with a LOOP exchange on the same connection. When the
    // stop fails, the thread is started again so that a half-finished stop does not end the
    // updates.
    if (pause && !stopUpdateThread()) {
        console(QStringLiteral("Failed to set date time, thread wouldn't stop."));
        if (myController)
            myController->logString(text("Failed to set date/time - thread wouldn't stop"));
        startUpdateThread();
        return false;
    }
    // From here on the exits go through finish(), directly or by way of failed(), so the update
    // thread is running again whatever the result.
    const auto finish = [this, pause](bool ok) {
        if (pause) startUpdateThread();
        return ok;
    };
    const auto failed = [this, &finish](const char* console_line) {
        console(QString::fromLatin1(console_line));
        if (myController) myController->logString(text("Failed to synchronise station time."));
        return finish(false);
    };

    const std::int32_t fd = DavisFileDescriptor.load();
    if (!comms_.davis_wake_up(fd)) return failed("Failed to set VP time.");
    if (!commandWithAck(kSetTime, kCommandReplyMax))
        return failed("Failed to set the time (phase 1).");
    // Setting the clock takes two acknowledges, one for the command and one for the time block. A
    // block that gets none is sent again by itself, without repeating the command.
    bool taken = false;
    for (int attempt = 0; attempt < kCommandTries && !taken; ++attempt) {
        comms_.write_davis_device(fd, data);
        comms_.pause(kCommandSettle_s);
        taken = startsWithAck(comms_.read_davis_device(fd, kCommandReplyMax));
        if (!taken) comms_.pause(kCommandSettle_s);
    }
    if (!taken) return failed("Failed to set the time (phase 2).");
    console(QStringLiteral("VP time set "));
    if (myController) myController->logString(text("Synchronised station time."));
    return finish(true);
}

// --- Power ----------------------------------------------------------------------------

void NetLoggerDriver::startPowerTest() {
    power_.startPowerTest();
}

void NetLoggerDriver::getStationVoltages(std::uint8_t* battery, float* volts) const {
    // Either pointer may be null when the caller wants just one of the two values.
    if (battery) *battery = transmitter_battery_status.load();
    if (volts) *volts = console_battery_voltage.load();
}

// --- Archive ----------------------------------------------------------------------------

bool NetLoggerDriver::getHistoricalFromHW(const QDateTime& wanted, HistoricalReading* where) {
    return getHistoricalWeather(wanted, where);
}

bool NetLoggerDriver::getHistoricalWeather(const QDateTime& wanted, HistoricalReading* where) {
    if (!where) return false;
    // Cleared up front, so a caller that gets false finds zeros and not the figures of an earlier
    // request.
    std::memset(static_cast<void*>(where), 0, sizeof(HistoricalReading));
    const std::int32_t fd = DavisFileDescriptor.load();
    bool fetched = false;
    if (!have_archive_data) {
        // Asked again for every minute of a gap: a download that failed is not
        // repeated for each of them, and the gap fill is told to ask again later.
        if (!mayFetchArchive() || historyDownloadCancelled()) return archiveUnread();
        if (!downloadRecords(fd)) {
            archiveFetchFailed();
            return archiveUnread();
        }
        fetched = true;
    } else {
        // The records are kept between requests, but their rain correction depends on the host's
        // last stored sample, which may have moved on since.
        correctForStoredEnd();
    }
    if (sortedArray.isEmpty()) return false;
    const auto timeOf = [](const QVariantMap& r) {
        return r.value(QLatin1String(vantage::record::kDateTime)).toDateTime();
    };
    // The console's records carry its wall-clock stamps: times are compared by theirs.
    const qint64 wanted_wall = vantage::wallSecondsOf(wanted);
    // A time before the first record cannot be answered, and asking for newer records would not
    // help.
    if (wanted_wall < vantage::wallSecondsOf(timeOf(sortedArray.first()))) return false;

    // The newest record answers only for its own period: a wanted time beyond
    // that lies in records the console has logged since the download.
    const qint64 period_s = static_cast<qint64>(archive_period) * 60;
    // With a 30-minute period and a newest stamp of 10:30, requests up to and including 11:00 are
    // answered from that record; 11:01 is stale.
    const auto stale = [&] {
        return wanted_wall > vantage::wallSecondsOf(timeOf(sortedArray.last())) + period_s;
    };
    // `fetched` prevents a second download within one call: when the full archive has just been
    // read, asking for the newer part would bring nothing more.
    if (stale() && !fetched && mayFetchArchive() && !historyDownloadCancelled()) {
        const QDateTime newest = timeOf(sortedArray.last());
        // A separate list, because dumpArchive() adds pages as they arrive and a download that
        // breaks off would otherwise leave half of its records among the kept ones.
        QList<QVariantMap> fresh;
        if (!dumpArchive(fd, newest, fresh)) {
            // The kept records still answer what they hold.
            archiveFetchFailed();
            archiveUnread();
        } else {
            // The kept records were logged before the new ones: the newest of them by
            // its own instant, which is not the newest stamp once the clock moved back.
            QDateTime lastLogged = timeOf(archiveArray.first());
            for (const QVariantMap& r : std::as_const(archiveArray))
                lastLogged = std::max(lastLogged, timeOf(r));
            vantage::datePasses(fresh, lastLogged);
            for (const QVariantMap& r : std::as_const(fresh)) {
                // Records up to the newest kept one are dropped, so what the console sends a
                // second time is not stored twice.
                if (timeOf(r) > lastLogged) archiveArray.append(r);
            }
            sortAndCorrect();
            if (myController) myController->closeHistoricalProgress();
            checkDeleteLog();
            fetched = true;
        }
    }
    if (stale()) {
        // The console has nothing for this time (its clock lags the computer's),
        // nor for the later minutes of the same gap: asking again before it logs
        // its next record would only hold up the gap fill.
        if (fetched) archiveHasNothingNewer(archive_period);
        console(QStringLiteral("No archive record for %1: the newest one is from %2")
                    .arg(wanted.toString(Qt::ISODate),
                         timeOf(sortedArray.last()).toString(Qt::ISODate)));
        return false;
    }

    const qsizetype index = vantage::recordIndexAtOrBefore(sortedArray, wanted);
    if (index < 0) return false;
    // The fill comes first because the rain total is then replaced by the day's rain for the
    // wanted time, which can be later than the record's own stamp.
    vantage::fillHistoricalReading(sortedArray.at(index), *where, true);
    where->total_rain_in_mm = vantage::dayRainAt(sortedArray.at(index), wanted);
    return true;
}

bool NetLoggerDriver::getOldestHistoricalFromHW(HistoricalReading* where) {
    // Answers from the records already in memory and does not start a download; on false, `where`
    // is left untouched.
    if (!where || !have_archive_data || sortedArray.isEmpty()) return false;
    vantage::fillHistoricalReading(sortedArray.first(), *where, false);
    return true;
}

bool NetLoggerDriver::downloadRecords(std::int32_t sockfd) {
    // The flag stays false until the whole download is in. A broken one may leave some records in
    // archiveArray, but they are not used, and the next attempt clears them.
    have_archive_data = false;
    archiveArray.clear();
    sortedArray.clear();
    if (!dumpArchive(sockfd, QDateTime(), archiveArray)) return false;
    // Works on the records in the order they were logged, so it has to come before the sort.
    vantage::datePasses(archiveArray, QDateTime());
    have_archive_data = true;
    sortAndCorrect();
    if (myController) myController->closeHistoricalProgress();
    checkDeleteLog();
    return true;
}

void NetLoggerDriver::sortAndCorrect() {
    // Starts from the records as logged each time, so that a second correction is not laid on top
    // of the first. The stable sort keeps records with equal stamps in the order they were logged.
    sortedArray = archiveArray;
    std::stable_sort(sortedArray.begin(), sortedArray.end(), &vantage::stampedBefore);
    const float last_rain = myController ? myController->getLastKnownRawRainInMM() : 0.0f;
    const QDateTime last_sample =
        myController ? myController->getLastKnownGoodDataDate() : QDateTime();
    vantage::correctRain(sortedArray, last_rain, last_sample, archive_period);
    // Remembered so that correctForStoredEnd() can tell whether the host's stored end has changed
    // since this correction.
    corrected_for_date_ = last_sample;
    corrected_for_rain_mm_ = last_rain;
}

void NetLoggerDriver::correctForStoredEnd() {
    if (!myController) return;
    // An exact comparison of the rain figure is enough: the question is whether it is the same
    // stored value, not whether it is close to it.
    if (myController->getLastKnownGoodDataDate() == corrected_for_date_ &&
        myController->getLastKnownRawRainInMM() == corrected_for_rain_mm_)
        return;
    sortAndCorrect();
}

// Adds the records to `into` page by page, so after a false return it can hold part of the log. A
// null `after` is how downloadRecords() asks for the whole log.
bool NetLoggerDriver::dumpArchive(std::int32_t sockfd, const QDateTime& after,
                                  QList<QVariantMap>& into) {
    if (myController) myController->showHistoricalProgress(kProgressSteps);
    comms_.pause(kProgressPause_s);
    console(QStringLiteral("Starting archive download"));
    if (!comms_.davis_wake_up(sockfd)) {
        if (myController) myController->closeHistoricalProgress();
        return false;
    }

    // The exchange has two steps: the command must be acknowledged, then the block with the start
    // time, whose reply is the header. If either step fails, the next try begins again with the
    // command, since the console may have left the dialogue halfway.
    QByteArray header;
    for (int attempt = 0;
         attempt < kCommandTries && header.isEmpty() && !historyDownloadCancelled(); ++attempt) {
        comms_.pause(kCommandSettle_s);
        comms_.write_davis_device(sockfd, kDumpAfter);
        comms_.pause(kCommandSettle_s);
        if (startsWithAck(comms_.read_davis_device(sockfd, kCommandReplyMax))) {
            comms_.pause(0.1);
            comms_.write_davis_device(sockfd, vantage::dumpAfterBlock(after));
            comms_.pause(kCommandSettle_s);
            const QByteArray reply = comms_.read_davis_device(sockfd, kDumpHeaderSize);
            if (reply.size() == kDumpHeaderSize && startsWithAck(reply)) {
                header = reply;
                break;
            }
        }
        comms_.pause(kCommandSettle_s);
    }
    if (header.isEmpty()) return false;

    // Zero pages is a good answer: the loop below does not run, nothing is added and the result is
    // true.
    const int pages = vantage::get_double_byte(header.constData(), 1);
    comms_.write_davis_device(sockfd, QByteArray(1, kAck));
    comms_.pause(0.2);
    if (myController) myController->showHistoricalProgress(pages);
    archive_decoder_.collector = rain_collector_type;

    for (int i = 1; i <= pages; ++i) {
        if (historyDownloadCancelled()) {
            console(QStringLiteral("Archive download cancelled."));
            return false;
        }
        // The percentage counts the pages finished before this one: at page 5 of 20 it shows 20.
        console(qnd::cformat("Reading historical block %i of %i %i%% done", i, pages,
                             (i - 1) * 100 / pages));
        const QByteArray page = readArchivePage(sockfd);
        if (page.isEmpty()) {
            if (!historyDownloadCancelled()) {
                console(
                    QStringLiteral("***Failed*** - Aborting. I'm sure DataManager won't be "
                                   "happy with my rather shoddy performance and will "
                                   "retry..."));
            }
            return false;
        }
        // The first byte of a page is its sequence number, so the records start one byte further
        // on. They are decoded before the acknowledge below, which tells the console to send the
        // next page.
        if (myController)
            vantage::storeArchiveData(page.constData() + 1, archive_decoder_, *myController, into);
        comms_.write_davis_device(sockfd, QByteArray(1, kAck));
        if (myController) myController->updateHistoricalProgress(i);
        comms_.pause(0.05);
    }
    return true;
}

// Returns a whole page with a good CRC or an empty array. Empty stands for a silent console, a
// page that stayed damaged and a cancelled download alike, so dumpArchive() asks
// historyDownloadCancelled() which it was.
QByteArray NetLoggerDriver::readArchivePage(std::int32_t sockfd) {
    for (int repeats = 0;; ++repeats) {
        QByteArray page = comms_.read_davis_device(sockfd, vantage::kArchivePageSize);
        // An empty first read already counts as a miss, which leaves five more before the page is
        // given up. Bytes that arrive in between do not set the count back.
        int misses = page.isEmpty() ? 1 : 0;
        while (page.size() < vantage::kArchivePageSize && misses < kPageMisses) {
            // A console gone quiet costs a read's wait per miss: the quit does not
            // wait for all of them.
            if (historyDownloadCancelled()) return {};
            const QByteArray more =
                comms_.read_davis_device(sockfd, vantage::kArchivePageSize - page.size());
            if (more.isEmpty()) {
                if (++misses < kPageMisses) comms_.pause(kCommandSettle_s);
                continue;
            }
            page += more;
        }
        if (page.size() < vantage::kArchivePageSize) return {};
        if (vantage::check_CRC(page)) return page;
        // A page that stays damaged is read 11 times in all, the first time and after each of 10
        // repeat requests.
        if (repeats >= kMaxPageRepeats || historyDownloadCancelled()) return {};
        console(QStringLiteral("***CRC Error*** - retrying..."));
        comms_.pause(kCommandSettle_s);
        comms_.write_davis_device(sockfd, QByteArray(1, kNak));
        comms_.pause(0.05);
    }
}

// Needs the connection to itself: setArchiveInterval() calls it between stopping and restarting
// the update thread.
bool NetLoggerDriver::zeroArchiveThreadStopped() {
    if (!comms_.davis_wake_up(DavisFileDescriptor.load())) {
        console(QStringLiteral("Failed to clear VP history log. Station wouldn't wake up."));
        return false;
    }
    if (commandWithAck(kClearLog, kCommandReplyMax)) {
        console(QStringLiteral("VP history log cleared "));
        return true;
    }
    console(QStringLiteral("Failed to clear the log."));
    return false;
}

bool NetLoggerDriver::setArchiveInterval(std::int32_t minutes) {
    console(qnd::cformat("Changing VP data-logger interval to %i", minutes));
    if (!stopUpdateThread()) {
        console(QStringLiteral("Failed to change VP data-logger interval, thread wouldn't stop."));
        startUpdateThread();
        return false;
    }
    // Checked after the thread was stopped, so this exit has to start it again like the others.
    if (std::find(std::begin(kValidPeriods), std::end(kValidPeriods), minutes) ==
        std::end(kValidPeriods)) {
        startUpdateThread();
        console(qnd::cformat("Failed to change VP history log interval. Unrecognised period of %i",
                             minutes));
        return false;
    }
    const std::int32_t fd = DavisFileDescriptor.load();
    if (!comms_.davis_wake_up(fd)) {
        startUpdateThread();
        console(QStringLiteral("Failed to change VP history log interval."));
        return false;
    }
    const QByteArray command = QByteArrayLiteral("SETPER ") + QByteArray::number(minutes) + '\n';
    bool changed = false;
    for (int attempt = 0; attempt < kCommandTries && !changed; ++attempt) {
        comms_.pause(kCommandSettle_s);
        comms_.write_davis_device(fd, command);
        comms_.pause(kCommandSettle_s);
        const QByteArray reply = comms_.read_davis_device(fd, kCommandReplyMax);
        // This command is answered with "\n\rOK\n\r" and not with the acknowledge byte, so
        // commandWithAck() cannot be used; the letters stand at positions 2 and 3.
        changed = reply.size() >= 4 && reply.at(2) == 'O' && reply.at(3) == 'K';
        if (!changed) comms_.pause(kCommandSettle_s);
    }
    if (!changed) {
        startUpdateThread();
        console(QStringLiteral("Failed to change VP history log interval."));
        return false;
    }
    console(QStringLiteral("VP history log interval changed."));
    // Taken over before the log is cleared, because the console already works with the new period
    // even if the clearing fails.
    archive_period = minutes;
    // The console's log no longer matches its period.
    const bool cleared = zeroArchiveThreadStopped();
    startUpdateThread();
    // False at this point means that the interval was changed but the log was not cleared, unlike
    // the earlier exits, where the change itself was not confirmed.
    return cleared;
}

/*
 * Builds a table of named getters, two of them with setters, and answers each one from the station
 * host, the stored history or the controller's callbacks at the moment it is called. The
 * constructor makes the table once; a client then looks up a key and runs its closure, which calls
 * back into this object. Station readings pass through measured or unconverted, and differences
 * pass through change, which subtracts a stored past value from a fresh reading. NaN marks a
 * missing reading or difference and travels on through the arithmetic. The working-channel keys
 * share one stored type, which has to be set before they are read.
 */
#include "core/scripting/ScriptingKeys.h"

#include <cmath>
#include <limits>
#include <utility>

#include "core/stationhost/StationPlugInManager.h"
#include "platform/Clock.h"
#include "store/QNDDataManager.h"

namespace {

// Leaf wetness and soil moisture are read on the station's own scales: the
// conversion passes these two codes through unchanged.
constexpr DataTypeCode kLeafWetnessCode = 19;
constexpr DataTypeCode kSoilMoistureCode = 20;

// NaN rather than 0.0, because 0.0 is a genuine result for a quantity that did not move. It
// compares unequal even to itself, so a test for it needs std::isnan.
constexpr double kNoChange = std::numeric_limits<double>::quiet_NaN();
/// A reading the station does not give: as a change that cannot be known, NaN.
constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
/// The working channel's value when its type names no channel of the station.
constexpr double kNoChannel = 0.0;

// Counts from 1, so n = 1 gives `first` itself; for T3 the code is that of ExtraTemperature1 plus
// 2. This relies on the channels of a family having consecutive codes, and n is not checked
// against the size of the family.
ChannelType nth(ChannelType first, int n) {
    return static_cast<ChannelType>(channelCode(first) + n - 1);
}

/// The code the working channel's value is converted with; none (-1) for the
/// types read in base units.
DataTypeCode workingCode(int type) {
    // Both ends of each range belong to it: 25 and 32 give Temperature, while 33 matches no test
    // below and ends as -1. The numbers are channel codes, so a renumbering of ChannelType has to
    // be carried over here by hand.
    if (type == 1 || type == 3 || type == 14 || (type >= 25 && type <= 32) ||
        (type >= 49 && type <= 56)) {
        return DataType::Temperature;
    }
    if (type == 2) return DataType::Dewpoint;
    if (type == 4) return DataType::Pressure;
    if (type == 5 || type == 6 || (type >= 15 && type <= 18)) return DataType::WindSpeed;
    if (type >= 9 && type <= 11) return DataType::RainRate;
    if (type == 12 || type == 13) return DataType::Humidity;
    if (type == 23) return DataType::SolarRadiation;
    if (type == 24) return DataType::UVIndex;
    // Reached by types such as 7, 19 and 33, and by 0 and negative numbers. WorkingChannelValue
    // takes a negative code as the sign to read base units.
    return -1;
}

}  // namespace

// sources_ is declared before keys_, so it is already filled when makeKeys runs. The closures in
// the table hold `this`, which ties them to this object's address: a copy would carry keys that
// still read the old object, which is why copying is deleted in the class.
ScriptingKeys::ScriptingKeys(Sources sources) : sources_(std::move(sources)), keys_(makeKeys()) {}

const ScriptingKeys::Key* ScriptingKeys::find(const QString& name) const {
    // Gives the first match. QString's == is case-sensitive, so "uptime" does not find UpTime. The
    // pointer leads into keys_, which does not change after construction, so it holds for the life
    // of this object.
    for (const Key& key : keys_) {
        if (key.name == name) return &key;
    }
    return nullptr;
}

// The host is fetched anew at each call and not kept, so one created after this object is picked
// up at the next read. The std::function is tested because calling an empty one throws
// std::bad_function_call. Null is a normal answer that callers have to handle.
StationPlugInManager* ScriptingKeys::station() const {
    return sources_.station ? sources_.station() : nullptr;
}

// ---- Readings ----

// A channel the station lacks, or one whose value is not valid, is no reading: it
// reads NaN, never a 0 or another quantity standing in for it. A missing channel is
// not asked for: asked, the host traces "Bad channel number" at every read, and a
// script polling the keys fills the console with it.
double ScriptingKeys::measured(ChannelType type, DataTypeCode code) const {
    StationPlugInManager* host = station();
    if (!host) return kNoValue;
    // The host works with channel indexes, so the type is turned into one first. A negative index
    // means no such channel; 0 is a valid index.
    const int index = host->findChannelOfType(channelCode(type));
    // The order matters: || stops at a negative index, so the status is asked only for a channel
    // that was found. `code` picks the conversion, not the channel: WindGust reads Gust10Minutes
    // with the WindSpeed code.
    if (index < 0 || !host->getCurrentChannelStatus(index)) return kNoValue;
    return host->getCurrentChannelDataConverted(index, code);
}

// Differs from measured in two ways: a missing host or channel gives 0.0 instead of NaN, and the
// channel's status is not looked at. It feeds the communication and sensor error counters.
double ScriptingKeys::unconverted(ChannelType type) const {
    StationPlugInManager* host = station();
    if (!host) return 0.0;
    const int index = host->findChannelOfType(channelCode(type));
    return index < 0 ? 0.0 : host->getCurrentChannelData(index);
}

// ---- Changes ----

bool ScriptingKeys::hasChannel(ChannelType type) const {
    StationPlugInManager* host = station();
    // Index 0 is a channel too, hence >= 0. Without a host the && stops early and the answer is
    // false.
    return host && host->findChannelOfType(channelCode(type)) >= 0;
}

// The past getter runs only after these tests have passed: there is a data manager, its sample at
// that time is valid and, when `quantity` is given, the sample holds a value of it. With 21.5 now
// and 19.0 an hour ago the result is 2.5. A NaN from measured makes the difference NaN too.
double ScriptingKeys::change(ChannelType type, DataTypeCode code, PastValue past, int minutes,
                             std::optional<DataTypeCode> quantity) const {
    QNDDataManager* history = sources_.history ? sources_.history() : nullptr;
    if (!history) return kNoChange;
    // 180 selects the three-hour check and any other number the one-hour check, so `minutes` must
    // be 60 or 180. `past` has to reach back equally far, since nothing compares the two.
    const bool valid =
        minutes == 180 ? history->isDataValid3HoursAgo() : history->isDataValid1HourAgo();
    if (!valid) return kNoChange;
    // A sample can be valid as a whole and still lack this quantity. std::nullopt skips the test.
    if (quantity && !history->holdsValueInPastMinutes(*quantity, minutes)) return kNoChange;
    // `code` must give the same unit as the past getter, or the subtraction would mix units.
    return measured(type, code) - static_cast<double>((history->*past)());
}

double ScriptingKeys::ExternalTempDelta1() const {
    return change(ChannelType::OutsideTemperature, DataType::Temperature,
                  &QNDDataManager::getTemperature1HourAgoConverted, 60, DataType::Temperature);
}
double ScriptingKeys::DewPointDelta1() const {
    return change(ChannelType::DewPoint, DataType::Dewpoint,
                  &QNDDataManager::getDewpoint1HourAgoConverted, 60, DataType::Dewpoint);
}
double ScriptingKeys::PressureDelta1() const {
    return change(ChannelType::Pressure, DataType::Pressure,
                  &QNDDataManager::getPressure1HourAgoConverted, 60, DataType::Pressure);
}
// The one change over three hours: the getter and the 180 have to be altered together.
double ScriptingKeys::PressureDelta3() const {
    return change(ChannelType::Pressure, DataType::Pressure,
                  &QNDDataManager::getPressure3HoursAgoConverted, 180, DataType::Pressure);
}
double ScriptingKeys::WindSpeedDelta1() const {
    return change(ChannelType::WindSpeed, DataType::WindSpeed,
                  &QNDDataManager::getWindspeed1HourAgoConverted, 60, DataType::WindSpeed);
}
// The past side is the plain wind speed, not an average: an average of 12 now and a stored speed
// of 9 give 3.
double ScriptingKeys::AverageWindSpeedDelta1() const {
    return change(ChannelType::AverageWindSpeed, DataType::WindSpeed,
                  &QNDDataManager::getWindspeed1HourAgoConverted, 60, DataType::WindSpeed);
}
// Two codes are at work: WindSpeed converts the current gust, while Gust names the quantity that
// must be present in the stored minute.
double ScriptingKeys::WindGustDelta1() const {
    return change(ChannelType::Gust10Minutes, DataType::WindSpeed,
                  &QNDDataManager::getWindGust1HourAgoConverted, 60, DataType::Gust);
}
// A plain difference of two bearings: from 350 degrees an hour ago to 10 now it gives 10 - 350 =
// -340, not 20. A caller that wants the size of the turn has to fold the result itself.
double ScriptingKeys::WindDirectionDelta1() const {
    return change(ChannelType::WindDirection, DataType::WindDirection,
                  &QNDDataManager::getWindDirection1HourAgoConverted, 60, DataType::WindDirection);
}
double ScriptingKeys::AverageWindDirectionDelta1() const {
    return change(ChannelType::AverageWindDirection, DataType::WindDirection,
                  &QNDDataManager::getWindDirection1HourAgoConverted, 60, DataType::WindDirection);
}
double ScriptingKeys::PrecipitationPerHourDelta1() const {
    return change(ChannelType::RainRate, DataType::RainRate,
                  &QNDDataManager::getPrecipitation1HourAgoConverted, 60, DataType::RainRate);
}
// std::nullopt leaves out the test per quantity, so only the validity of the sample guards the
// past sum. When the daily rain starts again the difference turns negative: 0.2 now against 3.0 an
// hour ago is -2.8, which comes back as 0.0.
double ScriptingKeys::PrecipitationDelta1() const {
    const double d =
        change(ChannelType::RainToday, DataType::RainRate,
               &QNDDataManager::getDailyPrecipitation1HourAgoConverted, 60, std::nullopt);
    // Checked for NaN first: a comparison with NaN would make it 0.0.
    if (std::isnan(d)) return d;
    return d < 0.0 ? 0.0 : d;
}
// Wind chill is converted as a Temperature but looked for in the stored minute under its own
// WindChill code. InternalTempDelta1 splits the two in the same way, with IndoorTemperature.
double ScriptingKeys::WindChillDelta1() const {
    return change(ChannelType::WindChill, DataType::Temperature,
                  &QNDDataManager::getWindchill1HourAgoConverted, 60, DataType::WindChill);
}
double ScriptingKeys::ExternalRHDelta1() const {
    return change(ChannelType::OutsideHumidity, DataType::Humidity,
                  &QNDDataManager::getRH1HourAgoConverted, 60, DataType::Humidity);
}
double ScriptingKeys::InternalTempDelta1() const {
    return change(ChannelType::InsideTemperature, DataType::Temperature,
                  &QNDDataManager::getInternalTemperature1HourAgoConverted, 60,
                  DataType::IndoorTemperature);
}
double ScriptingKeys::InternalRHDelta1() const {
    return change(ChannelType::InsideHumidity, DataType::IndoorHumidity,
                  &QNDDataManager::getInternalRH1HourAgoConverted, 60, DataType::IndoorHumidity);
}
double ScriptingKeys::SolarRadiationDelta1() const {
    return change(ChannelType::SolarRadiation, DataType::SolarRadiation,
                  &QNDDataManager::getSolarRadiation1HourAgoConverted, 60,
                  DataType::SolarRadiation);
}
double ScriptingKeys::UVIndexDelta1() const {
    return change(ChannelType::UVIndex, DataType::UVIndex, &QNDDataManager::getUV1HourAgoConverted,
                  60, DataType::UVIndex);
}

// ---- The working channel and the conditions text ----

double ScriptingKeys::WorkingChannelValue() const {
    // A working type the station has no channel of (500 and 501, which are not
    // searched, a negative number, a sensor the station lacks) names no channel at
    // all, which is not a missing reading: it reads 0.0 and is not asked for. A
    // channel that is there but holds no valid value is no reading: NaN, never a 0
    // or a stand-in.
    StationPlugInManager* host = station();
    // Without a host the index is -1 as well, so a program with no station gives 0.0 here, where
    // measured gives NaN.
    const int index = host ? host->findChannelOfType(AEWorkingChannel) : -1;
    if (index < 0) return kNoChannel;
    if (!host->getCurrentChannelStatus(index)) return kNoValue;
    // Type 12 gives Humidity and so a converted value; type 7 gives -1 and so the value in base
    // units.
    const DataTypeCode code = workingCode(AEWorkingChannel);
    return code >= 0 ? host->getCurrentChannelDataConverted(index, code)
                     : host->getCurrentChannelData(index);
}

// The flag becomes 1.0 or 0.0 because its key is registered through `number` and so travels as a
// double.
double ScriptingKeys::WorkingChannelStatus() const {
    StationPlugInManager* host = station();
    if (!host) return 0.0;
    return host->getCurrentChannelStatus(host->findChannelOfType(AEWorkingChannel)) ? 1.0 : 0.0;
}

QString ScriptingKeys::WorkingChannelName() const {
    StationPlugInManager* host = station();
    if (!host) return {};
    // The type is looked up again at each call, so the name follows setWorkingChannel at once.
    return host->getChannelName(host->findChannelOfType(AEWorkingChannel));
}

QString ScriptingKeys::CurrentConditions() const {
    StationPlugInManager* host = station();
    return host ? host->getCurrentConditions() : QString();
}

void ScriptingKeys::setCurrentConditions(const QString& text) {
    // The two receivers are independent and either may be absent; with neither set, the text is
    // dropped. Nothing is stored in this object.
    if (sources_.keepConditions) sources_.keepConditions(text);
    if (sources_.conditionsPlugIn) sources_.conditionsPlugIn(text);
}

// Both numbers must count seconds from the same origin: 1090 now less a boot time of 1000 gives
// 90. Without a bootTime source 0.0 is subtracted, and the result is the clock's own reading.
double ScriptingKeys::UpTime() const {
    const qnd::Clock& clock = sources_.clock ? *sources_.clock : qnd::Clock::shared();
    const double boot = sources_.bootTime ? sources_.bootTime() : 0.0;
    return clock.now() - boot;
}

// ---- The table ----

std::vector<ScriptingKeys::Key> ScriptingKeys::makeKeys() {
    // The order of the entries is the order in which they are published, so moving one changes the
    // dictionary. Names must stay unique, since find stops at the first match. The helper lambdas
    // below capture by reference and end with this function; the closures they store capture by
    // value, `this` included, and so may outlive it.
    std::vector<Key> keys;
    // Makes a read-only Double entry: the last field, the setter, stays empty. `value` is moved
    // into the stored closure and runs at each read. Docs are decoded as UTF-8 because the one for
    // SolarRadiation holds a superscript two; the names are plain ASCII.
    const auto number = [&](const char* name, const char* doc, std::function<double()> value) {
        keys.push_back({QString::fromLatin1(name),
                        Type::Double,
                        QString::fromUtf8(doc),
                        [value = std::move(value)] { return QVariant(value()); },
                        {}});
    };
    const auto reading = [&](const char* name, const char* doc, ChannelType type,
                             DataTypeCode code) {
        // Adding the NaN sentence here keeps the docs of these keys in step with measured. `full`
        // is a local, but `number` copies the text into a QString before it returns.
        const QByteArray full = QByteArray(doc) +
                                " NaN when the station does not measure it, or its value is not "
                                "valid.";
        number(name, full.constData(), [this, type, code] { return measured(type, code); });
    };
    // Makes `count` numbered keys from one line: prefix LW with a count of 4 gives LW1 to LW4,
    // each bound to the channel that nth returns. `count` must not exceed the family's run of
    // consecutive codes, or the last keys would read some other channel type.
    const auto family = [&](const char* prefix, const char* what, ChannelType first, int count,
                            DataTypeCode code) {
        for (int n = 1; n <= count; ++n) {
            const QByteArray name = QByteArray(prefix) + QByteArray::number(n);
            const QByteArray doc =
                QByteArray(what) + ' ' + QByteArray::number(n) +
                QByteArray(code == DataType::Temperature ? ", in the temperature unit chosen."
                                                         : ", on the station's own scale.");
            reading(name.constData(), doc.constData(), nth(first, n), code);
        }
    };
    // Takes a pointer to a const member function, so a key and a direct C++ caller run the same
    // code. The call itself is made at read time.
    const auto delta = [&](const char* name, const char* doc, double (ScriptingKeys::*op)() const) {
        number(name, doc, [this, op] { return (this->*op)(); });
    };

    keys.push_back({QStringLiteral("StationDriverStatus"),
                    Type::Bool,
                    QStringLiteral("True while the station delivers fresh data, false while its "
                                   "data are stale."),
                    [this] {
                        StationPlugInManager* host = station();
                        // No host counts as stale: the && gives false before getCommsFlag could be
                        // called through a null pointer.
                        return QVariant(host != nullptr && host->getCommsFlag());
                    },
                    {}});
    keys.push_back(
        {QStringLiteral("CurrentConditions"), Type::String,
         QStringLiteral("The conditions plug-in's current-conditions text; empty while no "
                        "conditions plug-in is loaded. Setting it hands a text to the samples of "
                        "the next 600 seconds (and to the conditions plug-in); reading it still "
                        "gives the plug-in's own text."),
         [this] { return QVariant(CurrentConditions()); },
         [this](const QVariant& v) { setCurrentConditions(v.toString()); }});

    reading("ExternalTemp", "Outside temperature, in the temperature unit chosen.",
            ChannelType::OutsideTemperature, DataType::Temperature);
    reading("DewPoint", "Dew point, in the dew-point unit chosen.", ChannelType::DewPoint,
            DataType::Dewpoint);
    reading("Pressure", "Pressure, in the pressure unit chosen.", ChannelType::Pressure,
            DataType::Pressure);
    reading("WindSpeed", "Wind speed, in the wind-speed unit chosen.", ChannelType::WindSpeed,
            DataType::WindSpeed);
    reading("AverageWindSpeed", "Average wind speed, in the wind-speed unit chosen.",
            ChannelType::AverageWindSpeed, DataType::WindSpeed);
    reading("AverageWindDirection", "Average wind direction, degrees.",
            ChannelType::AverageWindDirection, DataType::WindDirection);
    // Reads the same channel with the same code as the current side of WindGustDelta1, so the two
    // keys can be compared.
    reading("WindGust", "The 10-minute gust, in the wind-speed unit chosen.",
            ChannelType::Gust10Minutes, DataType::WindSpeed);
    reading("WindDirection", "Wind direction, degrees.", ChannelType::WindDirection,
            DataType::WindDirection);
    reading("PrecipitationPerHour", "Rain rate per hour, in the rain unit chosen.",
            ChannelType::RainRate, DataType::RainRate);
    // This amount and the total below are converted with the RainRate code, the same one
    // PrecipitationDelta1 uses for RainToday, so the key and its change share a unit.
    reading("PrecipitationDaily", "Rain today, in the rain unit chosen.", ChannelType::RainToday,
            DataType::RainRate);
    reading("Precipitation", "The station's rain total, in the rain unit chosen.",
            ChannelType::RainTotal, DataType::RainRate);
    reading("WindChill", "Wind chill, in the temperature unit chosen.", ChannelType::WindChill,
            DataType::Temperature);
    reading("ExternalRH", "Outside relative humidity, percent.", ChannelType::OutsideHumidity,
            DataType::Humidity);
    reading("InternalTemp", "Inside temperature, in the temperature unit chosen.",
            ChannelType::InsideTemperature, DataType::Temperature);
    reading("InternalRH", "Inside relative humidity, percent.", ChannelType::InsideHumidity,
            DataType::Humidity);
    reading("SolarRadiation", "Solar radiation, W/m\u00b2.", ChannelType::SolarRadiation,
            DataType::SolarRadiation);
    reading("UVIndex", "UV index.", ChannelType::UVIndex, DataType::UVIndex);
    // The count is the number of keys made, here T1 to T8, and has to match the channel types that
    // follow the first one.
    family("T", "Extra temperature", ChannelType::ExtraTemperature1, 8, DataType::Temperature);
    family("H", "Extra humidity", ChannelType::ExtraHumidity1, 8, DataType::Humidity);
    family("LW", "Leaf wetness", ChannelType::LeafWetness1, 4, kLeafWetnessCode);
    family("LT", "Leaf temperature", ChannelType::LeafTemperature1, 4, DataType::Temperature);
    family("SM", "Soil moisture", ChannelType::SoilMoisture1, 4, kSoilMoistureCode);
    family("ST", "Soil temperature", ChannelType::SoilTemperature1, 4, DataType::Temperature);

    // A NaN result goes into the QVariant as it is, so a client has to test for it before
    // calculating with the number.
    delta("ExternalTempDelta1",
          "Outside temperature now less an hour ago; NaN without a sample "
          "an hour ago.",
          &ScriptingKeys::ExternalTempDelta1);
    delta("DewPointDelta1", "Dew point now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::DewPointDelta1);
    delta("PressureDelta1", "Pressure now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::PressureDelta1);
    delta("PressureDelta3",
          "Pressure now less three hours ago; NaN without a sample three hours ago.",
          &ScriptingKeys::PressureDelta3);
    delta("WindSpeedDelta1", "Wind speed now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::WindSpeedDelta1);
    delta("AverageWindSpeedDelta1",
          "Average wind speed now less the wind speed an hour ago; NaN without a sample an hour "
          "ago.",
          &ScriptingKeys::AverageWindSpeedDelta1);
    delta("WindGustDelta1",
          "The 10-minute gust now less the gust an hour ago; NaN without a "
          "sample an hour ago.",
          &ScriptingKeys::WindGustDelta1);
    delta("WindDirectionDelta1",
          "Wind direction now less an hour ago, degrees, without wrapping at 360; NaN without a "
          "sample an hour ago.",
          &ScriptingKeys::WindDirectionDelta1);
    delta("PrecipitationPerHourDelta1",
          "Rain rate now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::PrecipitationPerHourDelta1);
    delta("PrecipitationDelta1",
          "Rain today now less rain today an hour ago, never below 0; NaN without a sample an "
          "hour ago.",
          &ScriptingKeys::PrecipitationDelta1);
    delta("WindChillDelta1", "Wind chill now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::WindChillDelta1);
    delta("ExternalRHDelta1",
          "Outside humidity now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::ExternalRHDelta1);
    delta("InternalTempDelta1",
          "Inside temperature now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::InternalTempDelta1);
    delta("InternalRHDelta1",
          "Inside humidity now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::InternalRHDelta1);
    delta("SolarRadiationDelta1",
          "Solar radiation now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::SolarRadiationDelta1);
    delta("UVIndexDelta1", "UV index now less an hour ago; NaN without a sample an hour ago.",
          &ScriptingKeys::UVIndexDelta1);

    keys.push_back({QStringLiteral("NumberOfChannels"),
                    Type::Int,
                    QStringLiteral("The station's channels, the two calculated ones included."),
                    [this] {
                        StationPlugInManager* host = station();
                        return QVariant(host ? host->getNumberOfChannels() : 0);
                    },
                    {}});
    // The setting is shared by whoever uses the keys: if one client sets 12 and another then sets
    // 4, both read type 4. A client should set it right before reading the three keys below.
    keys.push_back({QStringLiteral("WorkingChannel"), Type::Int,
                    QStringLiteral("The channel type the three WorkingChannel keys read; 0 at "
                                   "launch."),
                    [this] { return QVariant(WorkingChannel()); },
                    [this](const QVariant& v) { setWorkingChannel(v.toInt()); }});
    number("WorkingChannelValue",
           "The value of the station's first channel of the working type, in the user's unit "
           "where the type has one; 0 when the station has no channel of that type, NaN when "
           "it has one whose value is not valid.",
           [this] { return WorkingChannelValue(); });
    number("WorkingChannelStatus", "The status of that channel: 1 valid, 0 not.",
           [this] { return WorkingChannelStatus(); });
    keys.push_back({QStringLiteral("WorkingChannelName"),
                    Type::String,
                    QStringLiteral("The name of that channel."),
                    [this] { return QVariant(WorkingChannelName()); },
                    {}});
    number("QNDASIFVers", "The version of this interface, 2.0.", [] { return kInterfaceVersion; });
    // A missing source reads as 0.0, the same as an upload that has not reported yet, so the two
    // cannot be told apart here.
    number("CWOPState", "The CWOP upload's last status code; 0 before its first report.",
           [this] { return sources_.cwopState ? double(sources_.cwopState()) : 0.0; });
    number("WundergroundState",
           "The weather-service upload's last status code; 0 before its first report.", [this] {
               return sources_.wundergroundState ? double(sources_.wundergroundState()) : 0.0;
           });
    // The && tests the std::function before calling it; a missing source reads as false, which
    // means no failure is known.
    keys.push_back({QStringLiteral("MailFailed"),
                    Type::Bool,
                    QStringLiteral("True when the last mail sent failed."),
                    [this] { return QVariant(sources_.emailFail && sources_.emailFail()); },
                    {}});
    keys.push_back({QStringLiteral("FTPFailed"),
                    Type::Bool,
                    QStringLiteral("True when the last FTP upload failed."),
                    [this] { return QVariant(sources_.ftpFail && sources_.ftpFail()); },
                    {}});
    // The four counters use unconverted and not measured: they need no user unit, and a station
    // without such a channel reads 0 instead of NaN.
    number("CommsCount", "The station's count of good readings.",
           [this] { return unconverted(ChannelType::GoodComms); });
    number("CommsErrorsTO", "The station's count of readings without an answer.",
           [this] { return unconverted(ChannelType::CommsTimeouts); });
    number("CommsErrorsVA", "The station's count of answers that failed their check.",
           [this] { return unconverted(ChannelType::CommsFailedChecks); });
    number("SensorErrors", "The station's count of sensor errors.",
           [this] { return unconverted(ChannelType::ImplausibleReadings); });
    // The same source that UpTime subtracts, so this key plus UpTime gives the present time on the
    // clock.
    number("UnixBootTime", "When the program was launched, seconds since 1970.",
           [this] { return sources_.bootTime ? sources_.bootTime() : 0.0; });
    number("UpTime", "Seconds since the program was launched.", [this] { return UpTime(); });
    return keys;
}

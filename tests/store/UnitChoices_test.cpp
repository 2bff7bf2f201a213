// Unit choices: the settings they are read from, which choice governs each
// quantity code, and the arithmetic both ways.

#include "store/UnitChoices.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <vector>

#include "platform/Defaults.h"
#include "store/StoreTrace.h"
#include "support/TestSupport.h"

namespace {

// Compared as a whole line, so any change to the wording of the trace breaks the tests that use
// it.
const QString kUnknownSelector =
    QStringLiteral("Error in QNDDatamanager:get_units. Unknown selector");

/// Collects the console trace while a test runs.
class TraceCapture {
public:
    // The hook keeps a pointer to this object, so a capture must stay where it was built and must
    // not be copied.
    TraceCapture() {
        StoreTrace::setHook([this](const QString& line) { lines.append(line); });
    }
    // The hook is cleared before lines is destroyed. It is not put back to an earlier one, so
    // captures must not be nested.
    ~TraceCapture() { StoreTrace::setHook({}); }
    QStringList lines;
};

// Arguments run in the order temperature, dew point, pressure, wind, precipitation, cloud base,
// and the tables below depend on it. Humidity and wind direction keep their defaults.
UnitChoices choices(int t, int d, int p, int w, int pr, int cb) {
    UnitChoices u;
    u.t_units_type = t;
    u.d_units_type = d;
    u.p_units_type = p;
    u.w_units_type = w;
    u.precipitation_units_type = pr;
    u.cb_units_type = cb;
    // Marks the choices as read, so that get_units() would not replace them from the shared
    // settings.
    u.are_units_set = true;
    return u;
}

// One stored value with its expected display value. Stored values are single precision and
// displayed ones double, so an expected value written with an f suffix is the float widened to
// double, not the decimal number itself.
struct ConvertCase {
    const char* what;
    UnitChoices units;
    DataTypeCode code;
    float stored;
    double display;
    double tolerance;  // 0: exactly
};

// Stored units are °C, mb, km/h, km, mm and feet. Choice 0 therefore leaves most quantities alone
// but converts cloud base, where 1000 feet become 304.8 metres and choice 1 keeps the feet. Wind
// run follows the wind choice with a distance to match: choice 3, metres per second, turns 10 km
// into 10000 metres.
TEST(UnitChoicesTest, ConvertsStoredValuesToTheChosenUnits) {
    const UnitChoices metric = choices(0, 0, 0, 0, 0, 0);
    const UnitChoices fahrenheit = choices(1, 0, 0, 0, 0, 0);
    const std::vector<ConvertCase> cases = {
        {"temperature in °F", fahrenheit, DataType::Temperature, 20.0f, 68.0, 1e-9},
        {"wind chill in °F", fahrenheit, DataType::WindChill, -10.0f, 14.0, 1e-9},
        {"indoor temperature in °F", fahrenheit, DataType::IndoorTemperature, 0.0f, 32.0, 1e-9},
        {"heat index in °F", fahrenheit, DataType::HeatIndex, 40.0f, 104.0, 1e-9},
        {"temperature in °C", metric, DataType::Temperature, 20.0f, 20.0, 0},
        {"dew point follows its own choice", choices(0, 1, 0, 0, 0, 0), DataType::Dewpoint, 10.0f,
         50.0, 1e-9},
        {"dew point ignores the temperature choice", fahrenheit, DataType::Dewpoint, 10.0f, 10.0,
         0},
        {"pressure in inHg", choices(0, 0, 1, 0, 0, 0), DataType::Pressure, 1013.2f, 29.919796,
         5e-7},
        {"pressure in mb", metric, DataType::Pressure, 1013.2f, 1013.2f, 0},
        {"pressure in hPa", choices(0, 0, 4, 0, 0, 0), DataType::Pressure, 1013.2f, 1013.2f, 0},
        {"wind in mph", choices(0, 0, 0, 1, 0, 0), DataType::WindSpeed, 10.0f, 6.21371, 1e-9},
        {"gust in knots", choices(0, 0, 0, 2, 0, 0), DataType::Gust, 10.0f, 5.399568, 1e-9},
        {"wind in m/s, single precision", choices(0, 0, 0, 3, 0, 0), DataType::WindSpeed, 25.0f,
         6.9444447f, 0},
        {"average wind in m/s", choices(0, 0, 0, 3, 0, 0), DataType::AverageWindSpeed, 25.0f,
         6.9444447f, 0},
        {"wind in km/h", metric, DataType::WindSpeed, 25.0f, 25.0, 0},
        {"wind run in miles", choices(0, 0, 0, 1, 0, 0), DataType::WindRun, 10.0f, 6.21371, 1e-9},
        {"wind run in NM", choices(0, 0, 0, 2, 0, 0), DataType::WindRun, 10.0f, 5.399568, 1e-9},
        {"wind run in metres", choices(0, 0, 0, 3, 0, 0), DataType::WindRun, 10.0f, 10000.0, 0},
        {"wind run in km", metric, DataType::WindRun, 10.0f, 10.0, 0},
        {"rain rate in inches", choices(0, 0, 0, 0, 1, 0), DataType::RainRate, 25.4f, 1.0, 1e-7},
        {"rain total in inches", choices(0, 0, 0, 0, 1, 0), DataType::RainTotal, 12.7f, 0.5, 1e-7},
        {"24-hour rain in inches", choices(0, 0, 0, 0, 1, 0), DataType::Rain24Hours, 50.8f, 2.0,
         1e-7},
        {"rain in mm", metric, DataType::RainRate, 3.3f, 3.3f, 0},
        {"cloud base in metres", metric, DataType::CloudBase, 1000.0f, 304.8, 1e-9},
        {"cloud base in feet", choices(0, 0, 0, 0, 0, 1), DataType::CloudBase, 1000.0f, 1000.0, 0},
        // Extra sensors and totals are converted by their callers with the base code.
        {"extra temperature unchanged", fahrenheit, DataType::ExtraTemperature1, 20.0f, 20.0, 0},
        {"month rain unchanged", choices(0, 0, 0, 0, 1, 0), DataType::RainMonth, 25.4f, 25.4f, 0},
        {"direction unchanged", choices(1, 1, 1, 1, 1, 1), DataType::WindDirection, 270.0f, 270.0,
         0},
        {"humidity unchanged", choices(1, 1, 1, 1, 1, 1), DataType::Humidity, 55.0f, 55.0, 0},
        {"solar unchanged", choices(1, 1, 1, 1, 1, 1), DataType::SolarRadiation, 800.0f, 800.0, 0},
        {"code 0 unchanged", choices(1, 1, 1, 1, 1, 1), 0, 7.0f, 7.0, 0},
        {"negative code unchanged", choices(1, 1, 1, 1, 1, 1), -4, 7.0f, 7.0, 0},
        {"code 23 unchanged", choices(1, 1, 1, 1, 1, 1), 23, 7.0f, 7.0, 0},
    };
    for (const ConvertCase& c : cases) {
        const double got = c.units.convert(c.stored, c.code);
        // Unconverted values must come back without any change. The metres-per-second rows are
        // exact too, because that result is rounded to single precision: 25 / 3.6 must give
        // 6.9444447f, which differs from the double quotient.
        if (c.tolerance == 0) {
            EXPECT_EQ(got, c.display) << c.what;
        } else {
            EXPECT_NEAR(got, c.display, c.tolerance) << c.what;
        }
    }
}

// A read that skips the conversion where the display unit is the stored one must
// give what convert() gives: every code under every choice of every unit.
TEST(UnitChoicesTest, KeepsTheStoredUnitExactlyWhereConvertChangesNothing) {
    // One sample is not enough to show that a conversion is in effect: -40 is the same in °C and
    // °F, and 0 stays 0 under any pure scaling. The other values expose those cases.
    const float samples[] = {-40.0f, -7.3f, 0.0f, 1.0f, 12.345f, 101.7f, 1013.25f, 5000.0f};
    for (int t = 0; t <= 1; ++t)
        for (int d = 0; d <= 1; ++d)
            for (int p : {0, 1, 2, 4})
                for (int w = 0; w <= 4; ++w)
                    for (int pr = 0; pr <= 1; ++pr)
                        for (int cb = 0; cb <= 1; ++cb) {
                            const UnitChoices u = choices(t, d, p, w, pr, cb);
                            // The range takes in codes without a unit conversion, such as 0 and
                            // 23. With 320 combinations of choices and 41 codes the comparison
                            // runs 13120 times, hence the trace message that names the failing
                            // combination.
                            for (DataTypeCode code = 0; code <= 40; ++code) {
                                SCOPED_TRACE(testing::Message() << "code " << code << " units " << t
                                                                << d << p << w << pr << cb);
                                bool unchanged = true;
                                // A code counts as unchanged only if all samples come back equal;
                                // one that differs settles it.
                                for (float v : samples)
                                    unchanged = unchanged && u.convert(v, code) == v;
                                // The equality works in both directions: claiming a stored unit
                                // that convert() changes fails, and so does missing one that it
                                // leaves alone.
                                EXPECT_EQ(u.keepsStoredUnit(code), unchanged);
                            }
                        }
}

// One displayed value with the stored value it must turn into, under the given choices.
struct ReverseCase {
    const char* what;
    UnitChoices units;
    DataTypeCode code;
    float display;
    float stored;  // compared exactly: the result is rounded to single precision
};

// The rows fall into three groups: codes converted back by their unit choice, codes passed through
// as they are, and codes without a reverse, which give 0. A caller cannot tell that 0 from a real
// zero. The last group includes rain total and wind run, which convert() does handle, so the two
// methods are not inverses for every code.
TEST(UnitChoicesTest, ReverseConvertsDisplayValuesToStoredUnits) {
    const UnitChoices metric = choices(0, 0, 0, 0, 0, 0);
    const UnitChoices imperial = choices(1, 1, 1, 1, 1, 1);
    const std::vector<ReverseCase> cases = {
        {"°F to °C", imperial, DataType::Temperature, 68.0f, 20.0f},
        {"°F to °C, heat index", imperial, DataType::HeatIndex, 212.0f, 100.0f},
        {"°C stays", metric, DataType::IndoorTemperature, 68.0f, 68.0f},
        {"dew point °F to °C", choices(0, 1, 0, 0, 0, 0), DataType::Dewpoint, 50.0f, 10.0f},
        {"dew point °C stays", choices(1, 0, 0, 0, 0, 0), DataType::Dewpoint, 50.0f, 50.0f},
        {"inHg to mb", imperial, DataType::Pressure, 29.92f,
         static_cast<float>(static_cast<double>(29.92f) * 33.8639)},
        {"hPa stays", choices(0, 0, 4, 0, 0, 0), DataType::Pressure, 1013.2f, 1013.2f},
        {"mph to km/h", imperial, DataType::WindSpeed, 10.0f, 16.09344f},
        {"knots to km/h", choices(0, 0, 0, 2, 0, 0), DataType::Gust, 10.0f, 18.52f},
        {"m/s to km/h", choices(0, 0, 0, 3, 0, 0), DataType::WindSpeed, 10.0f, 36.0f},
        {"km/h stays", metric, DataType::WindSpeed, 10.0f, 10.0f},
        {"inches to mm", imperial, DataType::RainRate, 1.0f, 25.4f},
        {"mm stays", metric, DataType::RainRate, 1.0f, 1.0f},
        {"metres to feet", metric, DataType::CloudBase, 304.8f, 999.99994f},
        {"feet stay", imperial, DataType::CloudBase, 304.8f, 304.8f},
        {"direction passes", imperial, DataType::WindDirection, 123.0f, 123.0f},
        {"humidity passes", imperial, DataType::Humidity, 55.0f, 55.0f},
        {"solar passes", imperial, DataType::SolarRadiation, 800.0f, 800.0f},
        {"UV passes", imperial, DataType::UVIndex, 6.0f, 6.0f},
        {"19 passes", imperial, 19, 6.0f, 6.0f},
        {"20 passes", imperial, 20, 6.0f, 6.0f},
        {"leaf wetness passes", imperial, DataType::LeafWetness4, 6.0f, 6.0f},
        {"soil moisture passes", imperial, DataType::SoilMoisture1, 60.0f, 60.0f},
        {"rain total has no reverse", imperial, DataType::RainTotal, 1.0f, 0.0f},
        {"wind run has no reverse", imperial, DataType::WindRun, 1.0f, 0.0f},
        {"average wind has no reverse", imperial, DataType::AverageWindSpeed, 1.0f, 0.0f},
        {"indoor humidity has no reverse", imperial, DataType::IndoorHumidity, 40.0f, 0.0f},
        {"extra temperature has no reverse", imperial, DataType::ExtraTemperature1, 1.0f, 0.0f},
        {"unknown code", imperial, 999, 1.0f, 0.0f},
    };
    for (const ReverseCase& c : cases) {
        // Exact results include the rounding of the input: 304.8f really holds about 304.79999, so
        // the conversion to feet gives 999.99994f and not 1000. The pressure row builds its
        // expected value the same way, multiplying in double and rounding once to float.
        EXPECT_EQ(c.units.reverseConvert(c.display, c.code), c.stored) << c.what;
    }
}

/// A settings file of its own, so set_units() reads exactly what a test stored.
class UnitSettingsTest : public ::testing::Test {
protected:
    // The settings object is created on a file inside a scratch folder, apart from the shared
    // settings that other tests write to.
    UnitSettingsTest()
        : defaults_(qnd::test::makeScratchFolder(QStringLiteral("units")) +
                    QStringLiteral("/QND2.conf")) {}

    // Values are written as text even where a number is meant, which lets a test store something
    // like YES.
    void store(const char* key, const QString& text) {
        defaults_.setString(QString::fromLatin1(key), text);
    }

    qnd::Defaults defaults_;
};

struct SettingCase {
    const char* key;
    QString setting;
    int before;  // the field's value before set_units
    // A pointer to the member under test, so that one loop can serve every setting.
    int UnitChoices::*field;
    int after;
};

// Temperature, dew point, precipitation and height have two choices, and a setting other than 0
// means 1, even -1 or YES. Pressure keeps 0 and 1 and turns the other values tried into 4. Wind
// speed accepts 0 to 3 and wind direction 0 to 2; outside that range the field keeps its old
// value, so a wind speed setting of 7 leaves a 2 in place.
TEST_F(UnitSettingsTest, SettingsMapToChoices) {
    const std::vector<SettingCase> cases = {
        {"temperatureUnitsMenu", "0", 1, &UnitChoices::t_units_type, 0},
        {"temperatureUnitsMenu", "1", 0, &UnitChoices::t_units_type, 1},
        {"temperatureUnitsMenu", "5", 0, &UnitChoices::t_units_type, 1},
        {"temperatureUnitsMenu", "-1", 0, &UnitChoices::t_units_type, 1},
        {"temperatureUnitsMenu", "YES", 0, &UnitChoices::t_units_type, 1},
        {"dewpointUnitsMenu", "3", 0, &UnitChoices::d_units_type, 1},
        {"dewpointUnitsMenu", "0", 1, &UnitChoices::d_units_type, 0},
        {"pressureUnitsMenu", "0", 4, &UnitChoices::p_units_type, 0},
        {"pressureUnitsMenu", "1", 0, &UnitChoices::p_units_type, 1},
        {"pressureUnitsMenu", "2", 0, &UnitChoices::p_units_type, 4},
        {"pressureUnitsMenu", "-3", 0, &UnitChoices::p_units_type, 4},
        {"windspeedUnitsMenu", "0", 2, &UnitChoices::w_units_type, 0},
        {"windspeedUnitsMenu", "3", 0, &UnitChoices::w_units_type, 3},
        {"windspeedUnitsMenu", "7", 2, &UnitChoices::w_units_type, 2},
        {"windspeedUnitsMenu", "-1", 1, &UnitChoices::w_units_type, 1},
        {"winddirectionUnitsMenu", "2", 0, &UnitChoices::winddirection_units_type, 2},
        {"winddirectionUnitsMenu", "3", 1, &UnitChoices::winddirection_units_type, 1},
        {"winddirectionUnitsMenu", "-1", 2, &UnitChoices::winddirection_units_type, 2},
        {"precipitationUnitsMenu", "2", 0, &UnitChoices::precipitation_units_type, 1},
        {"precipitationUnitsMenu", "0", 1, &UnitChoices::precipitation_units_type, 0},
        {"heightUnitsMenu", "9", 0, &UnitChoices::cb_units_type, 1},
        {"heightUnitsMenu", "0", 1, &UnitChoices::cb_units_type, 0},
    };
    for (const SettingCase& c : cases) {
        // Keys from earlier rows stay in the settings. That does no harm, because each row stores
        // its own key again and checks only its own field.
        store(c.key, c.setting);
        UnitChoices u;
        // The starting value differs from the expected one wherever the setting must take effect,
        // and equals it where the setting must be ignored. The member access c.field binds first,
        // so this reads as u.*(c.field).
        u.*c.field = c.before;
        u.set_units(defaults_);
        EXPECT_EQ(u.*c.field, c.after) << c.key << " = " << c.setting.toStdString();
    }
}

TEST_F(UnitSettingsTest, HumidityIsAlwaysPercent) {
    UnitChoices u;
    // Starts from a value other than 0, so that the check shows set_units() resetting the field.
    u.rh_units_type = 3;
    u.set_units(defaults_);
    EXPECT_EQ(u.rh_units_type, 0);
}

TEST_F(UnitSettingsTest, PressureSettingTwoMeansHectopascalsShownAsMillibars) {
    store("pressureUnitsMenu", QStringLiteral("2"));
    UnitChoices u;
    u.set_units(defaults_);
    EXPECT_EQ(u.p_units_type, 4);
    // A hectopascal equals a millibar, so choice 4 returns the stored value exactly.
    EXPECT_EQ(u.convert(1013.2f, DataType::Pressure), 1013.2f);
}

TEST_F(UnitSettingsTest, SettingsAreReadAgainFromTheFile) {
    // Another process (the preferences of a companion program) changes the file.
    store("windspeedUnitsMenu", QStringLiteral("1"));
    // The first value has to be in the file before the second object opens it. ASSERT is used
    // because a failed write would make the rest of the test meaningless.
    ASSERT_TRUE(defaults_.synchronize());
    qnd::Defaults other(defaults_.filePath());
    other.setString(QStringLiteral("windspeedUnitsMenu"), QStringLiteral("2"));
    ASSERT_TRUE(other.synchronize());

    UnitChoices u;
    // At this point defaults_ has itself stored only the 1, while the file holds 2. The result 2
    // shows that set_units() reads the file again instead of relying on values in memory.
    u.set_units(defaults_);
    EXPECT_EQ(u.w_units_type, 2);
}

TEST(UnitChoicesTest, GetUnitsNamesTheGoverningChoice) {
    TraceCapture trace;
    UnitChoices u;
    // Without this flag the first get_units() would read the settings and overwrite the marker
    // values below.
    u.are_units_set = true;
    // Each field gets a number of its own that is no real choice, so the returned value shows
    // which field was consulted.
    u.t_units_type = 101;
    u.d_units_type = 102;
    u.rh_units_type = 103;
    u.p_units_type = 104;
    u.w_units_type = 105;
    u.winddirection_units_type = 106;
    u.precipitation_units_type = 107;
    u.cb_units_type = 108;

    // The last group returns -1 as well, but for known quantities that have no unit choice. The
    // empty trace at the end separates them from unknown codes, which return -1 and write a line.
    const std::vector<std::pair<std::vector<DataTypeCode>, int>> groups = {
        {{1, 3, 11, 15, 80, 87, 90, 93, 94, 97, 98, 500}, 101},
        {{2}, 102},
        {{9, 10, 70, 77}, 103},
        {{4}, 104},
        {{5, 12}, 105},
        {{6}, 106},
        {{7, 8, 62, 63, 64, 65, 66}, 107},
        {{16}, 108},
        {{17, 18, 33, 34, 35, 36, 40, 41, 42, 43}, -1},
    };
    for (const auto& [codes, expected] : groups) {
        for (const DataTypeCode code : codes) EXPECT_EQ(u.get_units(code), expected) << code;
    }
    EXPECT_TRUE(trace.lines.isEmpty()) << trace.lines.join(u'\n').toStdString();
}

TEST(UnitChoicesTest, GetUnitsOfAnUnknownCodeWritesTheTraceLine) {
    UnitChoices u;
    u.are_units_set = true;
    // Many of these codes sit right beside known ones, such as 37 after 36, 61 before 62 and 67
    // after 66, so a range that is one too wide shows up. Codes 19 and 20 are unknown here
    // although reverseConvert() passes them through.
    for (const DataTypeCode code :
         {13, 14, 21, 22, 0, -5, 19, 20, 37, 44, 50, 60, 61, 67, 78, 79}) {
        // A new capture for each code, so the comparison below also proves that one call writes
        // exactly one line.
        TraceCapture trace;
        EXPECT_EQ(u.get_units(code), -1) << code;
        EXPECT_EQ(trace.lines, QStringList{kUnknownSelector}) << code;
    }
}

TEST(UnitChoicesTest, FirstGetUnitsReadsTheSettingsOnce) {
    qnd::Defaults& standard = qnd::Defaults::standard();
    standard.setString(QStringLiteral("temperatureUnitsMenu"), QStringLiteral("1"));
    standard.setString(QStringLiteral("windspeedUnitsMenu"), QStringLiteral("2"));

    UnitChoices u;
    // The flag is still false, so this call reads all the choices from the shared settings and
    // sets the flag. Wind speed is then answered from the same read.
    EXPECT_EQ(u.get_units(DataType::Temperature), 1);
    EXPECT_TRUE(u.are_units_set);
    EXPECT_EQ(u.get_units(DataType::WindSpeed), 2);

    // Later changes reach the choices only through set_units().
    standard.setString(QStringLiteral("temperatureUnitsMenu"), QStringLiteral("0"));
    EXPECT_EQ(u.get_units(DataType::Temperature), 1);
    // Without an argument the shared settings are read, whether or not the flag is set.
    u.set_units();
    EXPECT_EQ(u.get_units(DataType::Temperature), 0);

    // Both keys are removed again, since these settings are shared with other tests.
    standard.removeObject(QStringLiteral("temperatureUnitsMenu"));
    standard.removeObject(QStringLiteral("windspeedUnitsMenu"));
}

TEST(UnitChoicesTest, ChoicesReadFromTheirOwnSettingsStay) {
    const QString file =
        qnd::test::makeScratchFolder(QStringLiteral("units-own")) + QStringLiteral("/own.conf");
    qnd::Defaults own(file);
    // Both settings lead to choices other than 0, so falling back to a metric default would be
    // noticed.
    own.setString(QStringLiteral("winddirectionUnitsMenu"), QStringLiteral("1"));
    own.setString(QStringLiteral("pressureUnitsMenu"), QStringLiteral("4"));

    UnitChoices u;
    // Reading from a given settings object must also set are_units_set, or the first get_units()
    // would read the shared settings.
    u.set_units(own);
    // The shared settings hold none of these: a second read would undo the choices.
    EXPECT_EQ(u.get_units(DataType::WindDirection), 1);
    EXPECT_EQ(u.get_units(DataType::Pressure), 4);
}

TEST(UnitChoicesTest, ConvertNeverReadsTheSettings) {
    // Stored so that a hidden read would show: with this choice 20 °C would come back as 68.
    qnd::Defaults::standard().setString(QStringLiteral("temperatureUnitsMenu"),
                                        QStringLiteral("1"));
    UnitChoices u;  // metric until someone reads the settings
    EXPECT_EQ(u.convert(20.0f, DataType::Temperature), 20.0);
    EXPECT_FALSE(u.are_units_set);
    qnd::Defaults::standard().removeObject(QStringLiteral("temperatureUnitsMenu"));
}

}  // namespace

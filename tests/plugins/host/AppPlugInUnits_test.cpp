// The host's unit classes, unit texts and number patterns, as plug-ins see them
// through the host.

#include "core/plughost/AppPlugInUnits.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "plugins/host/plughost_fixture.h"
#include "plugins/livedatatable/LiveDataTableModel.h"
#include "support/CaseNames.h"

namespace qnd::test {
namespace {

using qnd::test::PrintTo;

// One channel type, given by its code, with the class expected each way. The two are apart because
// some types convert only towards the user: type 53 expects class 1 there and 0 back. A 0 cancels
// the 1000 in the expected sum, so the value must come back as it went in.
struct ClassCase {
    const char* name;
    std::int32_t type;
    int toClass;    // 0: unchanged
    int fromClass;  // 0: unchanged
};

class AppPlugInUnitClasses : public PlugInHostFixture,
                             public ::testing::WithParamInterface<ClassCase> {};

TEST_P(AppPlugInUnitClasses, ConvertThroughTheirClass) {
    const ClassCase& c = GetParam();
    AppPlugInManager& h = makeHost();
    const auto type = static_cast<ChannelType>(c.type);
    // The fake marks the class it converted with: value + 1000 × class.
    EXPECT_FLOAT_EQ(h.convertToUserUnits(1.0f, type), 1.0f + 1000.0f * c.toClass);
    // For type 4 the host must give 1 + 4000 = 4001 one way and 1 − 4000 = −3999 the other. A
    // wrong class is off by at least 1000, far more than the float comparison forgives.
    EXPECT_FLOAT_EQ(h.convertFromUserUnits(1.0f, type), 1.0f - 1000.0f * c.fromClass);
}

INSTANTIATE_TEST_SUITE_P(
    Types, AppPlugInUnitClasses,
    ::testing::Values(
        ClassCase{"OutsideTemperature", 1, 1, 1}, ClassCase{"InsideTemperature", 14, 1, 1},
        ClassCase{"DewPointByItsOwnChoice", 2, 2, 2}, ClassCase{"WindChill", 3, 1, 1},
        ClassCase{"ExtraTemperature8", 32, 1, 1}, ClassCase{"SoilTemperatureOnlyOneWay", 53, 1, 0},
        ClassCase{"HeatIndexOnlyOneWay", 501, 1, 0}, ClassCase{"Pressure", 4, 4, 4},
        ClassCase{"Gust", 18, 5, 5}, ClassCase{"GustDirection", 22, 6, 6},
        ClassCase{"RainRate", 9, 7, 7}, ClassCase{"RainTotal", 11, 7, 7},
        ClassCase{"RainThisYearOnlyOneWay", 58, 7, 0}, ClassCase{"CloudBase", 500, 16, 16},
        ClassCase{"HumidityUnchanged", 12, 0, 0}, ClassCase{"UVUnchanged", 24, 0, 0}),
    [](const auto& p) { return std::string(p.param.name); });

// The expected text holds its own separator, as it goes straight after the number: " u4" starts
// with a blank, while "u1" and "%" do not. Types with no unit to name, such as the unknown 777,
// expect an empty text.
struct TextCase {
    const char* name;
    std::int32_t type;
    const char* text;  // the fake's label of class n is "un"
};

class AppPlugInUnitTexts : public PlugInHostFixture,
                           public ::testing::WithParamInterface<TextCase> {};

TEST_P(AppPlugInUnitTexts, PutTheirOwnBlankWhereOneBelongs) {
    const TextCase& c = GetParam();
    AppPlugInManager& h = makeHost();
    EXPECT_EQ(h.getUnitsLocalisedString(static_cast<ChannelType>(c.type)),
              QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Types, AppPlugInUnitTexts,
    ::testing::Values(TextCase{"Temperature", 1, "u1"}, TextCase{"HeatIndex", 501, "u1"},
                      TextCase{"Pressure", 4, " u4"}, TextCase{"Speed", 6, " u5"},
                      TextCase{"Direction", 7, "u6"}, TextCase{"RainRate", 9, " u7/h"},
                      TextCase{"RainToday", 10, " u7"}, TextCase{"Humidity", 35, "%"},
                      TextCase{"Solar", 23, " W/m^2"}, TextCase{"SoilMoisture", 46, " centibar"},
                      TextCase{"CloudBase", 500, " u16"}, TextCase{"UV", 24, ""},
                      TextCase{"DewPoint", 2, "u2"}, TextCase{"LeafTemperature", 50, "u1"},
                      TextCase{"RainThisMonth", 57, " u7"}, TextCase{"ETThisYear", 61, " u7"},
                      TextCase{"LeafWetness", 42, ""}, TextCase{"Unknown", 777, ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The Live Data table over the host: each row in the unit chosen for its own
// quantity, named beside the channel's name (the fake converts with class n as
// value + 1000 n and names its unit "un").
TEST_F(PlugInHostFixture, ALiveDataRowOfADewPointIsInTheDewPointsOwnUnit) {
    // Types 1, 2 and 7 fall to classes 1, 2 and 6, so a row converted with another row's class
    // would show the wrong thousands.
    services.channels = {{1, 20.0f}, {2, 10.0f}, {7, 270.0f}};
    AppPlugInManager& h = makeHost();
    LiveDataTableModel model(h);
    ASSERT_EQ(model.rowCount(), 3);
    const auto cell = [&model](int row, int column) {
        return model.data(model.index(row, column));
    };
    EXPECT_EQ(cell(0, LiveDataTableModel::Name).toString(), QStringLiteral("Ch0 (u1)"));
    EXPECT_DOUBLE_EQ(cell(0, LiveDataTableModel::Value).toDouble(), 1020.0);
    EXPECT_EQ(cell(1, LiveDataTableModel::Name).toString(), QStringLiteral("Ch1 (u2)"));
    EXPECT_DOUBLE_EQ(cell(1, LiveDataTableModel::Value).toDouble(), 2010.0);
    // The change: the value now less the dew point an hour ago, both in its own unit
    // (the fake's value an hour ago is the type's code).
    EXPECT_DOUBLE_EQ(cell(1, LiveDataTableModel::Change).toDouble(), 2008.0);
    // A direction shows degrees whatever the direction choice.
    EXPECT_EQ(cell(2, LiveDataTableModel::Name).toString(), QStringLiteral("Ch2 (°)"));
}

// Needs no host: the label comes from the function passed in, which ignores the class code. The
// blank before it and the "/h" after it are added by unitsText itself.
TEST(AppPlugInUnitsRain, RateTextIsBlankUnitPerHour) {
    EXPECT_EQ(AppPlugInUnits::unitsText(9, [](DataTypeCode) { return QStringLiteral("mm"); }),
              QStringLiteral(" mm/h"));
}

// One value and the choices that decide its decimals: in the cases below pressure gets two with
// choice 0 and three with choice 1, rain one and two.
struct PatternCase {
    const char* name;
    const char* locale;
    std::int32_t type;
    float userValue;  // already in the user's units
    int pressureUnits;
    int rainUnits;
    const char* text;
};

class AppPlugInNumberPatterns : public PlugInHostFixture,
                                public ::testing::WithParamInterface<PatternCase> {
protected:
    // The default locale belongs to the whole process; without this reset a German case would
    // leave its decimal comma to the tests that run after it.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(AppPlugInNumberPatterns, FormatInTheUsersLocale) {
    const PatternCase& c = GetParam();
    // Set before the host exists, because a QLocale made earlier keeps the locale it was built
    // with.
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    services.pressureUnits = c.pressureUnits;
    services.rainUnits = c.rainUnits;
    // Stored so that the fake's conversion (+ 1000 × class) gives the user's value.
    const auto cls = AppPlugInUnits::toUserUnitClass(c.type);
    // For type 4 the value 29.9213 is stored as 29.9213 − 4000 = −3970.0787, and the fake adds the
    // 4000 back. The float rounding this costs is well below the last decimal compared. A type
    // without a class is stored unchanged.
    services.channels = {{c.type, c.userValue - 1000.0f * static_cast<float>(cls.value_or(0))}};
    AppPlugInManager& h = makeHost();
    EXPECT_EQ(h.getChannelConvertedValueAsLocalisedString(0, false), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Locales, AppPlugInNumberPatterns,
    ::testing::Values(
        PatternCase{"InHgThreeDecimalsUS", "en_US", 4, 29.9213f, 1, 0, "29.921"},
        PatternCase{"InHgThreeDecimalsDE", "de_DE", 4, 29.9213f, 1, 0, "29,921"},
        PatternCase{"MillibarsTwoDecimalsNoGroupingUS", "en_US", 4, 1013.256f, 0, 0, "1013.26"},
        PatternCase{"MillibarsTwoDecimalsNoGroupingDE", "de_DE", 4, 1013.256f, 0, 0, "1013,26"},
        PatternCase{"RainMmOneDecimal", "de_DE", 10, 12.34f, 0, 0, "12,3"},
        PatternCase{"RainInchesTwoDecimals", "en_US", 11, 1.234f, 0, 1, "1.23"},
        PatternCase{"SpeedWhole", "de_DE", 5, 12.6f, 0, 0, "13"},
        PatternCase{"CloudBaseWholeNoGrouping", "en_US", 500, 4567.2f, 0, 0, "4567"},
        PatternCase{"TemperatureOneDecimal", "de_DE", 1, -3.24f, 0, 0, "-3,2"},
        PatternCase{"UVOneDecimal", "en_US", 24, 5.0f, 0, 0, "5.0"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AppPlugInValueTexts, DirectionsAsCompassWhenChosenAndUnitsAppended) {
    RecordingPlugInServices services;
    // 90 − 6000 = −5910 is stored, which class 6 turns back into 90; type 12 has no class, so its
    // 55 is stored as it is.
    services.channels = {{7, 90.0f - 6000.0f}, {12, 55.0f}};
    AppPlugInManager host(services, {});
    // Set after the host was made, so the host must read the choice at each call. With 1 the
    // compass text stands alone, although units are asked for; with 0 the same channel gives
    // number and unit.
    services.directionUnits = 1;
    EXPECT_EQ(host.getChannelConvertedValueAsLocalisedString(0, true),
              QStringLiteral("compass(90,1)"));
    services.directionUnits = 0;
    EXPECT_EQ(host.getChannelConvertedValueAsLocalisedString(0, true), QStringLiteral("90u6"));
    EXPECT_EQ(host.getChannelConvertedValueAsLocalisedString(1, true), QStringLiteral("55%"));
}

}  // namespace
}  // namespace qnd::test

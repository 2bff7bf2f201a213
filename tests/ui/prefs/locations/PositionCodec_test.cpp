// The station position between the stored 1/6000-degree value, the pane's fields and
// the web map's address.

#include "ui/prefs/locations/PositionCodec.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QUrlQuery>
#include <climits>

namespace {

using qnd::prefs::PositionFields;

// One position in both of its forms. A row is compared in both directions, so its fields must
// already be normalised: minutes below 60, hundredths below 100.
struct Case {
    const char* what;
    PositionFields fields;
    int value;
};

// The value counts hundredths of a minute, 6000 to the degree: 51° 30.50′ is 51 * 6000 + 30 * 100
// + 50 = 309050, negated for south. The sign lives in the flag alone, so the other fields stay
// positive, and zero comes back with the flag off.
const Case kCases[] = {
    {"51 30.50 N", {51, 30, 50, false}, 51 * 6000 + 3050},
    {"51 30.50 S", {51, 30, 50, true}, -(51 * 6000 + 3050)},
    {"0 7.25 W", {0, 7, 25, true}, -725},
    {"0 0.01 E", {0, 0, 1, false}, 1},
    {"0 0.01 S", {0, 0, 1, true}, -1},
    {"zero", {0, 0, 0, false}, 0},
    {"90 0.00 N", {90, 0, 0, false}, 540000},
    {"179 59.99 W", {179, 59, 99, true}, -(179 * 6000 + 5999)},
};

TEST(PositionCodec, FieldsAndStoredValueCorrespondBothWays) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(qnd::prefs::positionValue(c.fields), c.value);
        EXPECT_EQ(qnd::prefs::positionFields(c.value), c.fields);
        EXPECT_EQ(qnd::prefs::positionValue(qnd::prefs::positionFields(c.value)), c.value);
    }
}

TEST(PositionCodec, FieldsBeyondTheirRangeCountAsTypedAndComeBackNormalised) {
    // 75 minutes is 1° 15′: the stored value is the sum, shown again as 1° 15.00′.
    const PositionFields typed{0, 75, 0, false};
    EXPECT_EQ(qnd::prefs::positionValue(typed), 7500);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(qnd::prefs::positionFields(7500), (PositionFields{1, 15, 0, false}));
}

TEST(PositionCodec, TheLowestIntegerDoesNotOverflow) {
    // INT_MIN has no positive int counterpart, so its magnitude can't be held in an int.
    // 2147483648 splits into 357913 degrees, 56 minutes and 48 hundredths, and the sum below is
    // taken in long long.
    const PositionFields f = qnd::prefs::positionFields(INT_MIN);
    EXPECT_TRUE(f.southOrWest);
    EXPECT_EQ(f.degrees * 6000LL + f.minutes * 100LL + f.hundredths,
              -static_cast<long long>(INT_MIN));
}

TEST(PositionCodec, DegreesForTheMap) {
    struct DegreeCase {
        PositionFields fields;
        double degrees;
    };
    // Degrees plus minutes over 60: 51 + 30.50 / 60 = 51.5083333, negative for south or west. The
    // tolerance of 5e-8 allows for expected figures rounded to seven places.
    const DegreeCase cases[] = {
        {{51, 30, 50, true}, -51.5083333},
        {{0, 7, 25, true}, -0.1208333},
        {{12, 0, 0, false}, 12.0},
        {{0, 30, 0, false}, 0.5},
    };
    for (const DegreeCase& c : cases)
        EXPECT_NEAR(qnd::prefs::positionDegrees(c.fields), c.degrees, 5e-8);
}

TEST(PositionCodec, MapAddressCarriesThePositionInItsQuery) {
    const QUrl url = qnd::prefs::mapUrl(QStringLiteral("https://maps.example.net/"),
                                        qnd::prefs::positionDegrees({51, 30, 50, true}),
                                        qnd::prefs::positionDegrees({0, 7, 25, true}));
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.host(), QStringLiteral("maps.example.net"));
    EXPECT_EQ(url.path(), QStringLiteral("/"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("ll")), QStringLiteral("-51.5083333,-0.1208333"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("ie")), QStringLiteral("UTF8"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("om")), QStringLiteral("0"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("spn")), QStringLiteral("0.008649,0.018325"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("z")), QStringLiteral("16"));
}

TEST(PositionCodec, MapAddressIgnoresTheUsersDecimalComma) {
    // A default-constructed QLocale holds the current default. It is put back before the
    // expectation, so a failure can't leave German number formatting to later tests.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QUrl url = qnd::prefs::mapUrl(QStringLiteral("https://maps.example.net"), 1.5, -2.25);
    QLocale::setDefault(before);
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("ll")),
              QStringLiteral("1.5000000,-2.2500000"));
}

}  // namespace

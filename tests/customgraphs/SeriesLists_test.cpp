// The series lists from a station's channels, and the rules for stored positions.

#include "customgraphs/SeriesLists.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using customgraphs::SeriesList;

namespace {

// A station as the lists see it: its channels in the station's own order.
class FakeChannels final : public customgraphs::ChannelList {
public:
    explicit FakeChannels(std::vector<std::pair<std::int32_t, QString>> channels)
        : channels_(std::move(channels)) {}
    int channelCount() const override { return static_cast<int>(channels_.size()); }
    // Scans from the front, so of two channels with the same type the earlier one wins. The result
    // is an index into the station's order, or -1 when the type is absent.
    int firstChannelOfType(std::int32_t type) const override {
        for (size_t i = 0; i < channels_.size(); ++i) {
            if (channels_[i].first == type) return static_cast<int>(i);
        }
        return -1;
    }
    // Goes through at(), which throws for an index outside the vector. A list builder that passed
    // on the -1 of a missing type would therefore fail the test instead of reading stray memory.
    QString channelName(int index) const override { return channels_.at(index).second; }

private:
    std::vector<std::pair<std::int32_t, QString>> channels_;
};

// Channels named after their type, so that an item shows which channel it came from.
FakeChannels stationWith(const std::vector<std::int32_t>& types) {
    std::vector<std::pair<std::int32_t, QString>> channels;
    for (std::int32_t type : types) channels.emplace_back(type, QStringLiteral("ch%1").arg(type));
    return FakeChannels(std::move(channels));
}

// Takes the vector by value, so kCommonStation stays whole for the other cases. std::erase removes
// each entry equal to the type, not just the first.
std::vector<std::int32_t> without(std::vector<std::int32_t> types, std::int32_t type) {
    std::erase(types, type);
    return types;
}

// Type 12 stands first here but ninth among the expected items, between ch8 and ch9. A list that
// merely copied the station's order would fail on it.
const std::vector<std::int32_t> kCommonStation{12, 1, 2, 4, 5, 8, 9, 10, 17};

struct RealTimeCase {
    const char* name;
    std::vector<std::int32_t> types;  // empty: no station at all
    // When empty, the titles are not compared and the case rests on its codes alone.
    QStringList titles;
    QList<DataTypeCode> codes;
};

TEST(SeriesLists, RealTimeListFollowsTheStationsChannels) {
    std::vector<std::int32_t> everyType;
    for (std::int32_t t = 61; t >= 1; --t)
        everyType.push_back(t);  // the list's order, not the station's

    // Channel types and item codes are separate numberings: type 17 gives code 12, while type 12
    // gives code 9. Without type 10 the title "Rain/day" takes the same place with the same code
    // 8. Types 25 to 27 come after "Cloud Base" as codes 80 to 82, and types such as 6 or 500 add
    // no item.
    const RealTimeCase cases[] = {
        {"common station",
         kCommonStation,
         {"None", "ch1", "ch2", "Heat Index", "ch4", "ch5", "ch17", "ch8", "ch12", "ch9", "ch10",
          "Cloud Base"},
         {0, 1, 2, 15, 4, 5, 12, 6, 9, 7, 8, 16}},
        {"no rain-today channel",
         without(kCommonStation, 10),
         {"None", "ch1", "ch2", "Heat Index", "ch4", "ch5", "ch17", "ch8", "ch12", "ch9",
          "Rain/day", "Cloud Base"},
         {0, 1, 2, 15, 4, 5, 12, 6, 9, 7, 8, 16}},
        {"extra temperatures",
         {1, 25, 26, 27},
         {"None", "ch1", "Heat Index", "Rain/day", "Cloud Base", "ch25", "ch26", "ch27"},
         {0, 1, 15, 8, 16, 80, 81, 82}},
        {"station without listed channels",
         {6, 7, 11, 500, 501},
         {"None", "Heat Index", "Rain/day", "Cloud Base"},
         {0, 15, 8, 16}},
        {"every channel type", everyType, {}, {0,  1,  2,  3,  15, 4,  5,  12, 6,  9,  11,
                                               10, 17, 18, 7,  8,  16, 80, 81, 82, 83, 84,
                                               85, 86, 87, 70, 71, 72, 73, 74, 75, 76, 77,
                                               33, 34, 35, 36, 94, 95, 96, 97, 40, 41, 42,
                                               43, 90, 91, 92, 93, 62, 63, 64, 65, 66}},
    };
    for (const RealTimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FakeChannels station = stationWith(c.types);
        const SeriesList list = customgraphs::realTimeSeriesList(&station);
        EXPECT_EQ(list.codes, c.codes);
        // names and codes run in parallel, one entry per position. The sizes must match before
        // front() is read, hence the ASSERT. Position 0 has an empty name although titles() shows
        // it as "None".
        ASSERT_EQ(list.names.size(), list.codes.size());
        EXPECT_EQ(list.names.front(), QString());
        if (!c.titles.isEmpty()) {
            EXPECT_EQ(list.titles(), c.titles);
        }
    }
}

// A null station is a valid argument. It gives the same four items as a station that has none of
// the listed channel types.
TEST(SeriesLists, NoStationGivesTheFixedItemsOnly) {
    const SeriesList list = customgraphs::realTimeSeriesList(nullptr);
    EXPECT_EQ(list.titles(), (QStringList{"None", "Heat Index", "Rain/day", "Cloud Base"}));
    EXPECT_EQ(list.codes, (QList<DataTypeCode>{0, 15, 8, 16}));
}

TEST(SeriesLists, ChannelsWithoutANameAddNothing) {
    // An unnamed dew point moves every later item up; an unnamed rain-today channel
    // still keeps the "Rain/day" stand-in out.
    const FakeChannels station({{1, "Outside"}, {2, ""}, {10, ""}, {25, "Greenhouse"}});
    const SeriesList list = customgraphs::realTimeSeriesList(&station);
    EXPECT_EQ(list.titles(),
              (QStringList{"None", "Outside", "Heat Index", "Cloud Base", "Greenhouse"}));
    // Codes 2 and 8 are both gone, so code 15 moves from position 3 to position 2. A position
    // therefore has a meaning only together with the channels the list was built from.
    EXPECT_EQ(list.codes, (QList<DataTypeCode>{0, 1, 15, 16, 80}));
}

TEST(SeriesLists, EachTypeTakesItsList) {
    const FakeChannels station = stationWith(kCommonStation);
    const SeriesList realTime = customgraphs::realTimeSeriesList(&station);
    const SeriesList statistics = customgraphs::statisticsSeriesList();

    // The statistics list is built without a station, so its 15 items and their positions 0 to 14
    // are fixed. The type-change cases further down depend on that length.
    ASSERT_EQ(statistics.size(), 15);
    EXPECT_EQ(statistics.titles(),
              (QStringList{"None", "Ext. Temperature", "Dew Point", "Wind Chill", "Heat Index",
                           "Pressure", "Wind Speed", "Wind Gust", "Wind Direction", "Ext. Humidity",
                           "Int. Temperature", "Int. Humidity", "Solar Radiation", "U.V. Index",
                           "Rain/h"}));
    EXPECT_EQ(statistics.codes,
              (QList<DataTypeCode>{0, 1, 2, 3, 15, 4, 5, 12, 6, 9, 11, 10, 17, 18, 7}));

    // Runs one step beyond the types on the low side. A negative type gets a list with just code
    // 0, types 0 and 4 follow the station, and the remaining ones up to 10 share the statistics
    // list.
    for (int type = -1; type <= 10; ++type) {
        SCOPED_TRACE(type);
        const SeriesList list = customgraphs::seriesListForType(type, &station);
        if (type < 0) {
            EXPECT_EQ(list.codes, QList<DataTypeCode>{0});
        } else if (type == 0 || type == 4) {
            EXPECT_EQ(list.codes, realTime.codes);
            EXPECT_EQ(list.names, realTime.names);
        } else {
            EXPECT_EQ(list.codes, statistics.codes);
            EXPECT_EQ(list.names, statistics.names);
        }
    }
}

TEST(SeriesLists, PositionsPastTheListNameNothing) {
    const SeriesList list = customgraphs::realTimeSeriesList(nullptr);  // 4 positions
    struct Case {
        int position;
        bool named;
        DataTypeCode code;
        QString name;
    };
    // Position 0 and a position outside the list both give code 0 and an empty name. namesItem()
    // is what tells them apart: it is true for 0 and false for -1, 4 and 30.
    const Case cases[] = {
        {-1, false, 0, {}},          {0, true, 0, {}},  {1, true, 15, "Heat Index"},
        {3, true, 16, "Cloud Base"}, {4, false, 0, {}}, {30, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(list.namesItem(c.position), c.named);
        EXPECT_EQ(list.codeAt(c.position), c.code);
        EXPECT_EQ(list.displayName(c.position), c.name);
    }
}

TEST(SeriesLists, StoredPositionsAtSetUpAndAtATypeChange) {
    struct SetUpCase {
        int stored;
        int channelCount;
        int shown;
    };
    // The limit is inclusive: 24 of 24 is kept, while 25 of 24 becomes 1. Position 0 is kept as it
    // is. With no channels at all, a stored 2 still becomes 1 and not 0, so the result can be
    // larger than the channel count.
    const SetUpCase setUp[] = {
        {30, 24, 1}, {25, 24, 1}, {24, 24, 24}, {0, 24, 0}, {0, 0, 0}, {1, 0, 1}, {2, 0, 1},
    };
    for (const SetUpCase& c : setUp) {
        SCOPED_TRACE(testing::Message() << c.stored << " of " << c.channelCount);
        EXPECT_EQ(customgraphs::editorSeriesPosition(c.stored, c.channelCount), c.shown);
    }

    struct TypeCase {
        int position;
        int newType;
        int kept;
    };
    // Moving to a type with the statistics list keeps positions up to 14, its last item, and turns
    // 15 and above into 0. Types 0 and 4 keep 20 unchanged, since the length of their list depends
    // on the station.
    const TypeCase typeChange[] = {
        {20, 2, 0},  {3, 2, 3},   {14, 1, 14}, {15, 5, 0},
        {15, 10, 0}, {20, 0, 20}, {20, 4, 20}, {0, 3, 0},
    };
    for (const TypeCase& c : typeChange) {
        SCOPED_TRACE(testing::Message() << c.position << " to type " << c.newType);
        EXPECT_EQ(customgraphs::seriesPositionAfterTypeChange(c.position, c.newType), c.kept);
    }
}

}  // namespace

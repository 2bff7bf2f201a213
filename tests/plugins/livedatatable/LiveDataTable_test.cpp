// LiveDataTable over a fake host: its rows and cells, the plug-in's reloads, its
// window's columns shown whole the first time, and the window kept as the program's
// windows are: open at quit, it comes back at the next start; closed by the user, it
// stays closed; either way it opens where and as large as it was left.

#include "plugins/livedatatable/LiveDataTable.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPointer>
#include <QTableView>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "plugins/livedatatable/LiveDataTableModel.h"
#include "plugins/livedatatable/window/LiveDataTableWindow.h"
#include "support/CaseNames.h"
#include "support/FakeAppPlugInHost.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

using qnd::test::PrintTo;
using Channel = FakeAppPlugInHost::Channel;

/// Counts the model's reloads.
void countResets(const QAbstractItemModel& model, int& resets) {
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
}

/// A settings file of the test's own, as the program's would be.
QString scratchSettingsFile() {
    return makeScratchFolder(QStringLiteral("live-data")) + QStringLiteral("/QND2.conf");
}

QVariant cellOf(const LiveDataTableModel& model, int row, int column) {
    return model.data(model.index(row, column));
}

/// A station of 24 channels (types 1 to 24), then the host's two calculated ones.
std::vector<Channel> stationOf24() {
    std::vector<Channel> channels;
    for (int type = 1; type <= 24; ++type) {
        channels.push_back({static_cast<ChannelType>(type), QStringLiteral("Ch%1").arg(type)});
    }
    channels.push_back({ChannelType::CalculatedCloudBase, QStringLiteral("Cloud Base")});
    channels.push_back({ChannelType::CalculatedHeatIndex, QStringLiteral("Heat Index")});
    return channels;
}

TEST(LiveDataTableModel, ShowsEveryChannelTheCalculatedOnesLast) {
    FakeAppPlugInHost host;
    host.setChannels(stationOf24());
    LiveDataTableModel model(host);
    ASSERT_EQ(model.rowCount(), 26);
    EXPECT_EQ(model.columnCount(), 5);
    EXPECT_EQ(cellOf(model, 0, LiveDataTableModel::Name).toString(), QStringLiteral("Ch1 (°C)"));
    EXPECT_EQ(cellOf(model, 24, LiveDataTableModel::Name).toString(), QStringLiteral("Cloud Base"));
    EXPECT_EQ(cellOf(model, 25, LiveDataTableModel::Name).toString(), QStringLiteral("Heat Index"));
    EXPECT_FALSE(cellOf(model, 26, LiveDataTableModel::Name).isValid()) << "past the last row";

    // A station that lost channels: the rows follow at the next reload.
    int resets = 0;
    countResets(model, resets);
    host.setChannels({{ChannelType::OutsideTemperature, QStringLiteral("Out")}});
    model.kickTable();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.rowCount(), 1);
}

struct CellCase {
    const char* name;
    const char* unit;  // named after the channel's name; empty: none
    Channel channel;
    FakeAppPlugInHost::Reading reading;
    bool fahrenheit;
    std::optional<double> value;   // none: empty
    std::optional<double> change;  // none: empty
    const char* validity;
    std::optional<int> errors;  // none: empty
};

class LiveDataTableCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(LiveDataTableCells, ShowTheHostsValuesInTheUsersUnits) {
    const CellCase& c = GetParam();
    FakeAppPlugInHost host;
    host.setChannels({c.channel});
    host.setReading(0, c.reading);
    host.setFahrenheit(c.fahrenheit);
    LiveDataTableModel model(host);
    ASSERT_EQ(model.rowCount(), 1);

    const auto expectNumber = [&](int column, std::optional<double> expected) {
        const QVariant cell = cellOf(model, 0, column);
        if (!expected) {
            EXPECT_FALSE(cell.isValid())
                << "column " << column << " shows " << cell.toString().toStdString();
            return;
        }
        bool ok = false;
        EXPECT_NEAR(cell.toDouble(&ok), *expected, 1e-9) << "column " << column;
        EXPECT_TRUE(ok) << "column " << column;
    };
    const QString unit = QString::fromUtf8(c.unit);
    EXPECT_EQ(cellOf(model, 0, LiveDataTableModel::Name).toString(),
              unit.isEmpty() ? c.channel.name
                             : c.channel.name + QStringLiteral(" (") + unit + QStringLiteral(")"));
    expectNumber(LiveDataTableModel::Value, c.value);
    expectNumber(LiveDataTableModel::Change, c.change);
    EXPECT_EQ(cellOf(model, 0, LiveDataTableModel::Validity).toString(),
              QString::fromUtf8(c.validity));
    const QVariant errors = cellOf(model, 0, LiveDataTableModel::Errors);
    if (c.errors) {
        EXPECT_EQ(errors.toInt(), *c.errors);
    } else {
        EXPECT_FALSE(errors.isValid()) << errors.toString().toStdString();
    }
}

Channel channel(ChannelType type, float value) {
    return {type, QStringLiteral("C"), value};
}

FakeAppPlugInHost::Reading hourAgo(float value, bool status = true, int errors = 0) {
    return {status, errors, value};
}

INSTANTIATE_TEST_SUITE_P(
    Channels, LiveDataTableCells,
    ::testing::Values(
        // A rise of 1 °C is 1.8 °F of change, not the converted 33.8.
        CellCase{"TemperatureInFahrenheit", "°F", channel(ChannelType::OutsideTemperature, 21.0f),
                 hourAgo(20.0f), true, 69.8, 1.8, "Valid", std::nullopt},
        CellCase{"TemperatureInCelsius", "°C", channel(ChannelType::OutsideTemperature, 21.0f),
                 hourAgo(20.0f), false, 21.0, 1.0, "Valid", std::nullopt},
        CellCase{"InvalidShowsNoChange", "°C", channel(ChannelType::OutsideTemperature, 21.0f),
                 hourAgo(20.0f, false), false, 21.0, std::nullopt, "Invalid", std::nullopt},
        CellCase{"ErrorsShown", "", channel(ChannelType::OutsideHumidity, 80.0f),
                 hourAgo(70.0f, true, 3), false, 80.0, 10.0, "Valid", 3},
        // No data is converted like any value.
        CellCase{"NoDataInFahrenheit", "°F",
                 channel(ChannelType::OutsideTemperature, kNoChannelValue), hourAgo(20.0f, false),
                 true, -17968.0, std::nullopt, "Invalid", std::nullopt},
        CellCase{"RainTodayHasNoChange", "", channel(ChannelType::RainToday, 5.0f), hourAgo(2.0f),
                 false, 5.0, std::nullopt, "Valid", std::nullopt},
        CellCase{"RainTotalHasNoChange", "", channel(ChannelType::RainTotal, 5.0f), hourAgo(2.0f),
                 false, 5.0, std::nullopt, "Valid", std::nullopt},
        CellCase{"WindSpeedHasNoChange", "", channel(ChannelType::WindSpeed, 5.0f), hourAgo(2.0f),
                 false, 5.0, std::nullopt, "Valid", std::nullopt},
        CellCase{"AverageWindSpeedChanges", "", channel(ChannelType::AverageWindSpeed, 5.0f),
                 hourAgo(2.0f), false, 5.0, 3.0, "Valid", std::nullopt},
        CellCase{"RainRateChanges", "mm/h", channel(ChannelType::RainRate, 5.0f), hourAgo(2.0f),
                 false, 5.0, 3.0, "Valid", std::nullopt},
        CellCase{"OneMinuteGustHasNoChange", "", channel(ChannelType::Gust1Minute, 5.0f),
                 hourAgo(2.0f), false, 5.0, std::nullopt, "Valid", std::nullopt},
        CellCase{"FifteenMinuteGustChanges", "", channel(ChannelType::Gust15Minutes, 5.0f),
                 hourAgo(2.0f), false, 5.0, 3.0, "Valid", std::nullopt},
        CellCase{"GustDirectionHasNoChange", "°",
                 channel(ChannelType::GustDirection15Minutes, 5.0f), hourAgo(2.0f), false, 5.0,
                 std::nullopt, "Valid", std::nullopt},
        CellCase{"UVChanges", "", channel(ChannelType::UVIndex, 5.0f), hourAgo(2.0f), false, 5.0,
                 3.0, "Valid", std::nullopt},
        CellCase{"ExtraTemperatureHasNoChange", "", channel(ChannelType::ExtraTemperature1, 5.0f),
                 hourAgo(2.0f), false, 5.0, std::nullopt, "Valid", std::nullopt},
        CellCase{"CalculatedHasNoChange", "", channel(ChannelType::CalculatedHeatIndex, 5.0f),
                 hourAgo(2.0f), false, 5.0, std::nullopt, "Valid", std::nullopt},
        CellCase{"CounterHasNoChange", "", channel(ChannelType::GoodComms, 5.0f), hourAgo(2.0f),
                 false, 5.0, std::nullopt, "Valid", std::nullopt},
        CellCase{"UnknownTypeChanges", "", channel(static_cast<ChannelType>(0), 5.0f),
                 hourAgo(2.0f), false, 5.0, 3.0, "Valid", std::nullopt}),
    [](const auto& p) { return std::string(p.param.name); });

// In the first hour (no reading an hour back) the change is not known: it says so
// rather than showing the value itself as its change.
TEST(LiveDataTable, AChangeWithNoReadingAnHourAgoReadsNoChangeKnown) {
    FakeAppPlugInHost host;
    host.setChannels({channel(ChannelType::OutsideTemperature, 21.0f)});
    host.setReading(0, FakeAppPlugInHost::Reading{true, 0, std::nullopt});
    LiveDataTableModel model(host);
    EXPECT_EQ(cellOf(model, 0, LiveDataTableModel::Change).toString(),
              QStringLiteral("no change known"));
}

/// A window the test watches.
class RecordingView final : public LiveDataTableView {
public:
    explicit RecordingView(int& kicks) : kicks_(kicks) {}
    void show() override { ++shows; }
    void kickTable() override { ++kicks_; }
    int shows = 0;

private:
    int& kicks_;
};

TEST(LiveDataTablePlugIn, ReloadsEveryThreeSecondsOnceTheWindowWasOpened) {
    FakeAppPlugInHost host;
    host.setChannels(stationOf24());
    int kicks = 0;
    int made = 0;
    qnd::Defaults settings(scratchSettingsFile());
    LiveDataTable plugIn(
        [&](AppPlugInManagerAPI&, qnd::Defaults&) {
            ++made;
            return std::make_unique<RecordingView>(kicks);
        },
        &settings);
    EXPECT_EQ(plugIn.getNumberOfChannels(), 0) << "before the host";
    plugIn.initWithQND(&host);
    EXPECT_TRUE(host.logged(QStringLiteral("Live Data plug-in initialising.")));
    EXPECT_EQ(host.requestedRates, QList<float>{3.0f});
    EXPECT_EQ(plugIn.name(), QStringLiteral("Live Data"));
    EXPECT_EQ(plugIn.getNumberOfChannels(), 26);

    plugIn.update();
    EXPECT_EQ(made, 0) << "updates alone never open the window";
    plugIn.selectedFromMenu();
    EXPECT_TRUE(settings.get(qnd::setting::LiveDataWinOpen)) << "recorded open";
    plugIn.selectedFromMenu();
    EXPECT_EQ(made, 1) << "one window, shown again";
    EXPECT_EQ(static_cast<RecordingView*>(plugIn.window())->shows, 2);
    plugIn.update();
    plugIn.update();
    EXPECT_EQ(kicks, 2);
}

/// The plug-in on a station of 24 channels, its window opened from the menu.
struct OpenedPlugIn {
    OpenedPlugIn() {
        host.setChannels(stationOf24());
        plugIn.initWithQND(&host);
        plugIn.selectedFromMenu();
    }
    FakeAppPlugInHost host;
    qnd::Defaults settings{scratchSettingsFile()};
    LiveDataTable plugIn{{}, &settings};
};

// The plug-in lives until its library is unloaded, after the application object: its
// window must go at quit, while widgets may still be destroyed.
TEST(LiveDataTablePlugIn, QuitLetsTheWindowGo) {
    OpenedPlugIn opened;
    LiveDataTable& plugIn = opened.plugIn;
    QPointer<QWidget> window = dynamic_cast<QWidget*>(plugIn.window());
    ASSERT_TRUE(window);
    plugIn.quit();
    EXPECT_FALSE(window);
    EXPECT_EQ(plugIn.window(), nullptr);
    plugIn.update();  // a tick after the quit finds no window
}

TEST(LiveDataTablePlugIn, ClosedWindowKeepsReloading) {
    OpenedPlugIn opened;
    FakeAppPlugInHost& host = opened.host;
    LiveDataTable& plugIn = opened.plugIn;
    auto* window = dynamic_cast<LiveDataTableWindow*>(plugIn.window());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->channelsTable().model()->rowCount(), 26);

    window->close();
    host.setValue(0, 30.0f);
    int resets = 0;
    countResets(window->model(), resets);
    plugIn.update();
    EXPECT_EQ(resets, 1);
    const QAbstractItemModel& model = *window->channelsTable().model();
    EXPECT_DOUBLE_EQ(model.data(model.index(0, LiveDataTableModel::Value)).toDouble(), 30.0);
}

TEST(LiveDataTableWindow, ShowsEveryColumnWholeWithTheDriversLongestNames) {
    FakeAppPlugInHost host;
    host.setChannels({
        {ChannelType::OutsideTemperature, QStringLiteral("Ext. temperature"), 12.5f},
        {ChannelType::AverageWindDirection, QStringLiteral("Average wind direction"), 270.0f},
        {ChannelType::CalculatedCloudBase, QStringLiteral("Calculated Cloud Base"), 1329.0f},
    });
    qnd::Defaults settings(scratchSettingsFile());
    LiveDataTableWindow window(host, settings);
    window.show();
    QTableView& table = window.channelsTable();
    const QAbstractItemView& cells = table;
    const QHeaderView& header = *table.horizontalHeader();
    for (int column = 0; column < window.model().columnCount(); ++column) {
        SCOPED_TRACE(column);
        // As wide as its widest cell and its heading ask to be.
        EXPECT_GE(header.sectionSize(column), cells.sizeHintForColumn(column));
        EXPECT_GE(header.sectionSize(column), header.sectionSizeHint(column));
    }
    // Every column in sight without scrolling sideways.
    EXPECT_LE(header.length(), table.viewport()->width());
}

/// One run of the program as far as the plug-in sees it: its settings read from the
/// file, the plug-in started on a station of 24 channels, and at the end its quit and
/// the settings written.
class ProgramRun {
public:
    explicit ProgramRun(const QString& settingsFile) : settings_(settingsFile) {
        host_.setChannels(stationOf24());
        plugIn_.initWithQND(&host_);
    }
    ~ProgramRun() {
        plugIn_.quit();
        EXPECT_TRUE(settings_.synchronize());
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    LiveDataTable& plugIn() { return plugIn_; }
    /// The window, once made.
    LiveDataTableWindow* window() { return dynamic_cast<LiveDataTableWindow*>(plugIn_.window()); }
    const qnd::Defaults& settings() const { return settings_; }

private:
    qnd::Defaults settings_;
    FakeAppPlugInHost host_;
    LiveDataTable plugIn_{{}, &settings_};
};

TEST(LiveDataTableWindow, ComesBackAtTheNextStartAsTheUserLeftIt) {
    const struct {
        const char* name;
        bool closedByUser;
    } cases[] = {
        {"open at quit: reopened at the start", false},
        {"closed by the user: left closed, opened where it was", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = scratchSettingsFile();
        // Narrower than the columns ask for: the user's size, not the columns', is kept.
        const QRect left(400, 450, 240, 140);
        {
            ProgramRun first(file);
            EXPECT_EQ(first.window(), nullptr) << "a fresh start opens nothing";
            first.plugIn().selectedFromMenu();
            LiveDataTableWindow* window = first.window();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->isVisible());
            ASSERT_LT(left.width(), window->width()) << "the first showing fits the columns";
            window->setGeometry(left);
            if (c.closedByUser) {
                window->close();
                EXPECT_FALSE(first.settings().get(qnd::setting::LiveDataWinOpen));
                // Opened again in the same run, where and as it was.
                first.plugIn().selectedFromMenu();
                EXPECT_TRUE(window->isVisible());
                EXPECT_EQ(window->geometry(), left);
                window->close();
            }
        }
        ProgramRun next(file);
        LiveDataTableWindow* window = next.window();
        if (c.closedByUser) {
            EXPECT_EQ(window, nullptr) << "the window the user closed stays closed";
            next.plugIn().selectedFromMenu();
            window = next.window();
        }
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->geometry(), left);
        EXPECT_TRUE(next.settings().get(qnd::setting::LiveDataWinOpen));
    }
}

}  // namespace
}  // namespace qnd::test

// The data viewer's table over a data manager with a month written on disk: the
// cells in the user's units, the smallest-change rule, the recomputed dew point
// and wind chill, the whole minute saved (extras and totals kept), an edit the
// data manager refuses, the disabled view and a day of another year.

#include "store/viewer/DataViewerModel.h"

#include <cmath>

#include "store/DataManager_fixture.h"
#include "store/WeatherAlgorithms.h"
#include "store/viewer/DataViewerColumns.h"

namespace {

using dmtest::DataManagerTest;

// Tests address cells by column identifier and row, where row n is minute 10:0n. A result can be
// checked in three places: the table through cell(), the data manager's own record, and the month
// file through onDisk().
class DataViewerModelTest : public DataManagerTest {
protected:
    /// Good minutes 10:00, 10:01 and 10:02 of 15 June 2024 (and of 15 June 2023),
    /// each with its time, a month and year rain total and evapotranspiration.
    void writeDays() {
        // The two years differ only in temperature, 20 against 5, so a single cell tells which
        // year is being shown.
        for (int year : {2023, 2024}) {
            const QString path = monthFile(0, year, 6);
            QDir().mkpath(QFileInfo(path).path());
            // One slot for each minute of the month: June has 30 days, so 30 * 1440 = 43200 slots,
            // of which three are filled.
            MonthData data(storecal::daysInMonth(year, 6) * 1440);
            data.month_start_date = storecal::localMidnight(year, 6, 1);
            for (int m = 0; m < 3; ++m) {
                SampleRecord r;
                r.core.validation = kGoodSample;
                r.core.time_of_sample = at(year, 6, 15, 10, m);
                r.set(SampleField::Temperature, year == 2024 ? 20.0f : 5.0f);
                r.set(SampleField::DewPoint, 15.0f);
                r.set(SampleField::WindChill, 20.0f);
                r.set(SampleField::Humidity, 70.0f);
                r.set(SampleField::Pressure, 1010.0f);
                // A field that is not set here is absent from the minute, which is different from
                // holding 0. The tests of empty cells depend on that, so a field added to this
                // list changes what they see.
                if (!withoutGaugeOrAnemometer_) {
                    r.set(SampleField::WindSpeed, 30.0f);
                    // The rain counter has the same value in all three minutes, so the rain of the
                    // day comes out as 0.
                    r.set(SampleField::RainTotal, 20.0f);
                }
                r.extras.set(ExtraField::T1, 11.0f);
                r.extras.set(ExtraField::MonthlyRain, 12.5f);
                r.extras.set(ExtraField::YearlyRain, 99.0f);
                r.extras.set(ExtraField::DailyEt, 1.25f);
                r.extras.set(ExtraField::MonthlyEt, 3.5f);
                r.extras.set(ExtraField::YearlyEt, 40.0f);
                data.samples.set(slotOf(15, 10, m), r);
            }
            ASSERT_TRUE(monthfile::writeWholeMonth(path, data).ok());
        }
        // The months between, so the cache walks back to 2023 without a gap.
        for (int month = 7; month <= 12; ++month) writeMonth(0, 2023, month, {});
        for (int month = 1; month <= 5; ++month) writeMonth(0, 2024, month, {});
    }

    void SetUp() override {
        DataManagerTest::SetUp();
        fresh();
    }
    /// A new data manager and viewer over freshly written months.
    void fresh() {
        // The model goes before the data manager, because it was built over *dm_ and its unit hook
        // calls dm_. The folder is emptied only when both are gone, so the new manager starts on
        // months that no earlier edit has touched.
        model_.reset();
        dm_.reset();
        QDir(DataPaths::dataFolder()).removeRecursively();
        traces_.clear();
        redraws_ = 0;
        writeDays();
        // The months must be on disk before the manager starts. Now is 10:30, later than the last
        // written minute, 10:02.
        dm_ = startAt(0, at(2024, 6, 15, 10, 30));
        // The unit text of a code names the code and the unit choice it reads.
        model_ = std::make_unique<DataViewerModel>(
            *dm_, DataViewerModel::Hooks{
                      [this](const QString& line) { traces_ << line; }, [this] { ++redraws_; },
                      [this](DataTypeCode code) {
                          // With unit choice 1, code 1 gives "u1:1", so a header such as
                          // "Temperature (u1:1)" shows both which code the column asked for and
                          // which choice was in force.
                          return QStringLiteral("u%1:%2").arg(code).arg(dm_->get_units(code));
                      }});
        // 09:00 lies before the first reading, yet all three rows appear: the time picks the day
        // and does not cut off its minutes.
        model_->setDay(at(2024, 6, 15, 9, 0));
    }

    // The setting is followed by set_units() so that the manager's units agree with it. Call this
    // after fresh(), which replaces the manager.
    void setFahrenheit(bool fahrenheit) {
        defaults_->setInteger(QStringLiteral("temperatureUnitsMenu"), fahrenheit ? 1 : 0);
        dm_->set_units();
    }
    // The column is the identifier's position in the list, since identifiers have gaps. One that
    // is not listed gives the size of the list, a column past the last.
    static int columnOf(int identifier) {
        const std::vector<int>& ids = viewerColumnIdentifiers();
        return static_cast<int>(std::find(ids.begin(), ids.end(), identifier) - ids.begin());
    }
    QVariant cell(int row, int identifier) const {
        return model_->data(model_->index(row, columnOf(identifier)));
    }
    bool type(int row, int identifier, const QVariant& value) {
        return model_->setData(model_->index(row, columnOf(identifier)), value);
    }
    // Reads the month file again, so it sees what was really saved and not what the manager holds
    // in memory. A file that cannot be read gives an empty record.
    SampleRecord onDisk(int minute) {
        auto data = readMonth(0, 2024, 6);
        return data ? data->samples.record(slotOf(15, 10, minute)) : SampleRecord{};
    }

    // Declared before the model, so that the model is destroyed first when the fixture goes.
    std::unique_ptr<QNDDataManager> dm_;
    std::unique_ptr<DataViewerModel> model_;
    QStringList traces_;
    int redraws_ = 0;
    /// The days' minutes hold no rain counter and no wind speed.
    bool withoutGaugeOrAnemometer_ = false;
};

TEST_F(DataViewerModelTest, ShowsTheStationReadingsOfTheDay) {
    ASSERT_EQ(model_->rowCount(), 3);
    EXPECT_EQ(cell(0, 1).toDateTime().toSecsSinceEpoch(),
              static_cast<qint64>(at(2024, 6, 15, 10, 0)));
    EXPECT_DOUBLE_EQ(cell(2, 2).toDouble(), 20.0);
    EXPECT_DOUBLE_EQ(cell(0, 80).toDouble(), 12.5);
    // Identifiers without a column show nothing.
    EXPECT_FALSE(viewerColumn(15));
    EXPECT_FALSE(viewerColumn(93));
    // Temperature can be typed over, while wind chill (3) and the month's rain (80) can only be
    // read.
    EXPECT_TRUE(model_->flags(model_->index(0, columnOf(2))) & Qt::ItemIsEditable);
    EXPECT_FALSE(model_->flags(model_->index(0, columnOf(3))) & Qt::ItemIsEditable);
    EXPECT_FALSE(model_->flags(model_->index(0, columnOf(80))) & Qt::ItemIsEditable);
}

TEST_F(DataViewerModelTest, EditsPassTheSmallestChangeAndRecomputeDewPointAndWindChill) {
    struct Case {
        const char* name;
        int identifier;
        QVariant typed;
        bool fahrenheit;
        bool saved;
        SampleField field;
        float stored;
    };
    // Typing 20.05 over 20.0 is a change of 0.05 and is dropped, while 20.2 is taken; humidity
    // needs a larger step, so 69.5 over 70 is dropped. 68 deg F is stored as (68 - 32) * 5 / 9 =
    // 20 deg C, and as the minute holds no indoor temperature, there is no old value for it to be
    // too close to.
    const std::vector<Case> cases = {
        {"below the smallest change", 2, 20.05, false, false, SampleField::Temperature, 20.0f},
        {"a tenth is taken", 2, 20.2, false, true, SampleField::Temperature, 20.2f},
        {"typed as text", 2, QStringLiteral("21.5"), false, true, SampleField::Temperature, 21.5f},
        {"deg F typed back to deg C", 13, 68.0, true, true, SampleField::IndoorTemperature, 20.0f},
        {"humidity below one percent", 6, 69.5, false, false, SampleField::Humidity, 70.0f},
        {"humidity 0", 6, 0.0, false, true, SampleField::Humidity, 0.0f},
        {"pressure", 5, 1012.0, false, true, SampleField::Pressure, 1012.0f},
        {"not a number", 2, QStringLiteral("warm"), false, false, SampleField::Temperature, 20.0f},
        {"not editable: dew point", 4, 3.0, false, false, SampleField::DewPoint, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved edits reach the disk, so each case needs new months: otherwise the 20.2 of one
        // case would be the starting value of the next. It also sets the redraw count back to 0.
        fresh();
        setFahrenheit(c.fahrenheit);
        const bool saved = type(1, c.identifier, c.typed);
        EXPECT_EQ(saved, c.saved);
        const SampleRecord disk = onDisk(1);
        const SampleRecord cached = dm_->getSampleRecordByIndex(model_->sampleIndexOfRow(1));
        for (const SampleRecord* s : {&disk, &cached}) {
            // The month file keeps two decimals.
            constexpr float kFile = 0.006f;
            // Rounding to two decimals moves a value by at most 0.005; the tolerance of 0.006
            // leaves a little for float error.
            EXPECT_NEAR(s->get(c.field), c.stored, kFile);
            // After a dropped edit both values must still be the written ones. The written 15.0 is
            // not the dew point of 20 deg C at 70 %, which is about 14.4, so a needless
            // recomputation would show.
            if (!c.saved) {
                EXPECT_NEAR(s->get(SampleField::DewPoint), 15.0f, kFile);
                EXPECT_NEAR(s->get(SampleField::WindChill), 20.0f, kFile);
                continue;
            }
            // The expected values come from the record's own temperature and humidity, so they
            // follow whichever field was edited. Edits of pressure and indoor temperature go
            // through the same check.
            const float t = s->get(SampleField::Temperature);
            const float rh = s->get(SampleField::Humidity);
            // There is no dew point at 0 % humidity; 0 is expected then instead of the formula's
            // result.
            EXPECT_NEAR(s->get(SampleField::DewPoint),
                        rh == 0.0f ? 0.0f : WeatherAlgorithms::calcDewpointInC(rh, t), kFile);
            EXPECT_NEAR(s->get(SampleField::WindChill),
                        WeatherAlgorithms::calcWindChillInC(t, 30.0f), kFile);
        }
        if (c.saved) {
            EXPECT_EQ(redraws_, 1);
            EXPECT_TRUE(traces_.contains(QStringLiteral("DM Accepted sample...")));
        }
        // The status stays empty for dropped edits too: only a refusal by the data manager leaves
        // a message.
        EXPECT_TRUE(model_->statusText().isEmpty());
    }
}

TEST_F(DataViewerModelTest, AnExtraOfTheSameValueIsStillSaved) {
    const QDateTime before = QFileInfo(monthFile(0, 2024, 6)).lastModified();
    // 11.0 is already stored in T1. For an extra the smallest-change rule does not apply, so a
    // difference of 0 still counts as saved.
    EXPECT_TRUE(type(0, 20, 11.0));
    EXPECT_FLOAT_EQ(onDisk(0).extras.get(ExtraField::T1), 11.0f);
    // Equal times are allowed, because two writes close together can get the same file time.
    EXPECT_GE(QFileInfo(monthFile(0, 2024, 6)).lastModified(), before);
}

TEST_F(DataViewerModelTest, TheMonthFileKeepsTheMinutesTotalsAfterAnEdit) {
    ASSERT_TRUE(type(2, 2, 25.0));
    const SampleRecord disk = onDisk(2);
    EXPECT_FLOAT_EQ(disk.get(SampleField::Temperature), 25.0f);
    EXPECT_EQ(disk.core.validation, kGoodSample);
    EXPECT_DOUBLE_EQ(disk.core.time_of_sample, at(2024, 6, 15, 10, 2));
    EXPECT_FLOAT_EQ(disk.extras.get(ExtraField::T1), 11.0f);
    EXPECT_FLOAT_EQ(disk.extras.get(ExtraField::MonthlyRain), 12.5f);
    EXPECT_FLOAT_EQ(disk.extras.get(ExtraField::YearlyRain), 99.0f);
    EXPECT_FLOAT_EQ(disk.extras.get(ExtraField::DailyEt), 1.25f);
    EXPECT_FLOAT_EQ(disk.extras.get(ExtraField::MonthlyEt), 3.5f);
    EXPECT_FLOAT_EQ(disk.extras.get(ExtraField::YearlyEt), 40.0f);
    // And the month file's text carries their keys.
    QFile file(monthFile(0, 2024, 6));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // The space before and the colon after keep a key from matching inside a longer one.
    for (const char* key : {"Pm", "Py", "Ed", "Em", "Ey"})
        EXPECT_TRUE(text.contains(QByteArray(" ") + key + ":")) << key;
    EXPECT_DOUBLE_EQ(cell(2, 2).toDouble(), 25.0);
}

TEST_F(DataViewerModelTest, ARefusedEditIsUndoneAndSaid) {
    // A minute replaced meanwhile (another time stored in it) is not the row's minute.
    SampleRecord other = dm_->getSampleRecordByIndex(model_->sampleIndexOfRow(1));
    // Half a second later is still minute 10:01, so the record stays in the same slot, but its
    // time no longer equals the one the row was loaded with. It is stored through the manager
    // directly, behind the model's back.
    other.core.time_of_sample += 0.5;
    ASSERT_TRUE(dm_->setSampleByDate(other.core.time_of_sample, other));
    int statusChanges = 0;
    QObject::connect(model_.get(), &DataViewerModel::statusChanged, [&] { ++statusChanges; });

    EXPECT_FALSE(type(1, 2, 30.0));

    EXPECT_TRUE(traces_.contains(QStringLiteral("DM did not accept sample...")));
    EXPECT_FLOAT_EQ(
        dm_->getSampleRecordByIndex(model_->sampleIndexOfRow(1)).get(SampleField::Temperature),
        20.0f);
    // The typed 30.0 must not stay in the table: the cell goes back to the stored value.
    EXPECT_DOUBLE_EQ(cell(1, 2).toDouble(), 20.0);
    EXPECT_FALSE(model_->statusText().isEmpty());
    EXPECT_FALSE(model_->isBusy());
    EXPECT_GE(statusChanges, 2);  // "Saving data", then the refusal
}

TEST_F(DataViewerModelTest, TheDisabledViewShowsTodayEmptyAndIgnoresEdits) {
    model_->disable();
    EXPECT_EQ(model_->statusText(), QStringLiteral("Disabled pending historical data"));
    EXPECT_TRUE(model_->isBusy());
    // Disabling keeps the row count and empties the cells.
    ASSERT_EQ(model_->rowCount(), 3);
    EXPECT_FALSE(cell(0, 2).isValid());
    EXPECT_FALSE(model_->flags(model_->index(0, columnOf(2))) & Qt::ItemIsEditable);
    EXPECT_FALSE(type(0, 2, 25.0));
    EXPECT_FLOAT_EQ(onDisk(0).get(SampleField::Temperature), 20.0f);

    // Enabling brings the readings of the same day back without another setDay().
    model_->enable();
    EXPECT_TRUE(model_->statusText().isEmpty());
    EXPECT_FALSE(model_->isBusy());
    EXPECT_DOUBLE_EQ(cell(0, 2).toDouble(), 20.0);
}

TEST_F(DataViewerModelTest, ADayAYearBackIsShownAfterARefresh) {
    model_->setDay(at(2023, 6, 15, 12, 0));
    model_->forceUpdate();
    ASSERT_EQ(model_->rowCount(), 3);
    // 5.0 is the 2023 temperature; 20.0 would mean that the rows of 2024 were still there.
    EXPECT_DOUBLE_EQ(cell(0, 2).toDouble(), 5.0);
    EXPECT_EQ(model_->shownDate(), at(2023, 6, 15, 12, 0));
}

TEST_F(DataViewerModelTest, DaysAfterNowAndDaysWithoutReadings) {
    model_->setDay(at(2024, 6, 16, 12, 0));  // after now: the rows stay
    EXPECT_EQ(model_->rowCount(), 3);
    // This day lies in a written month but has no minutes, so the table is emptied, unlike for the
    // day after now.
    model_->setDay(at(2024, 6, 14, 12, 0));
    EXPECT_EQ(model_->rowCount(), 0);
}

// Each column in the unit chosen for its own quantity, and its header naming that
// unit: the dew point in deg C beside temperatures in deg F.
TEST_F(DataViewerModelTest, EachColumnIsShownInTheUnitChosenForItsQuantityAndNamesIt) {
    defaults_->setInteger(QStringLiteral("temperatureUnitsMenu"), 1);
    defaults_->setInteger(QStringLiteral("dewpointUnitsMenu"), 0);
    defaults_->setInteger(QStringLiteral("pressureUnitsMenu"), 1);
    defaults_->setInteger(QStringLiteral("windspeedUnitsMenu"), 1);
    defaults_->setInteger(QStringLiteral("precipitationUnitsMenu"), 1);
    dm_->set_units();
    // The units are changed under a day already loaded, so the rows are refreshed before they are
    // compared.
    model_->forceUpdate();

    // The values written in deg C and metric units, converted: 20 deg C is 68 deg F, and a month's
    // rain of 12.5 is 12.5 / 25.4 = 0.492. The dew point stays 15.0 because its own menu is at 0.
    const struct {
        int identifier;
        double shown;
        const char* header;
    } columns[] = {
        {1, 0.0, "Time"},
        {2, 68.0, "Temperature (u1:1)"},
        {3, 68.0, "Wind Chill (u3:1)"},
        {4, 15.0, "Dew Point (u2:0)"},
        {5, 1010.0 * 0.02953, "Pressure (u4:1)"},
        {6, 70.0, "Humidity (u9:0)"},
        {7, 0.0, "Rain Rate (u7:1/h)"},
        {9, 0.0, "Wind Direction (°)"},
        {11, 30.0 * 0.621371, "Wind Speed (u5:1)"},
        {16, 20.0 / 25.4, "Station Rain Total (u8:1)"},
        {18, 0.0, "UV Index"},
        {20, 11.0 * 9.0 / 5.0 + 32.0, "Temp 1 (u80:1)"},
        {70, 0.0, "Leaf Wetness 1"},
        {80, 12.5 / 25.4, "Month Rain (u62:1)"},
    };
    for (const auto& c : columns) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(model_->headerData(columnOf(c.identifier), Qt::Horizontal).toString(),
                  QString::fromUtf8(c.header));
        // A shown value of 0.0 in the table above means that only the header is checked.
        if (c.shown != 0.0) {
            EXPECT_NEAR(cell(0, c.identifier).toDouble(), c.shown, 1e-4);
        }
    }
}

// The day's minutes hold no gust, indoor reading, solar radiation, UV or second
// extra temperature (as a file imported without them): those cells show nothing, and
// a value typed into one is saved whatever it is, its default included.
TEST_F(DataViewerModelTest, AQuantityTheMinuteDoesNotHoldShowsNothingUntilOneIsTyped) {
    for (const int identifier : {10, 13, 14, 17, 18, 21})
        EXPECT_FALSE(cell(0, identifier).isValid()) << identifier;
    EXPECT_DOUBLE_EQ(cell(0, 20).toDouble(), 11.0);

    // Zero is the hardest value here: compared with a default of 0 it would look like no change,
    // so it is saved only if the missing gust is told apart from a gust of 0.
    ASSERT_TRUE(type(0, 10, QStringLiteral("0")));
    const SampleRecord saved = onDisk(0);
    EXPECT_TRUE(saved.has(SampleField::Gust));
    EXPECT_EQ(saved.get(SampleField::Gust), 0.0f);
    // Saving the whole minute must not turn its other missing fields into zeros.
    EXPECT_FALSE(saved.has(SampleField::IndoorTemperature));
    EXPECT_DOUBLE_EQ(cell(0, 10).toDouble(), 0.0);
}

TEST_F(DataViewerModelTest, TheDaysRainAndWindRunAreShownOnlyWhereSomethingMeasuredThem) {
    constexpr int kRainToday = 8;
    constexpr int kWindRunToday = 12;
    // A dry day measured by a gauge is 0; a windy one has a run.
    EXPECT_DOUBLE_EQ(cell(2, kRainToday).toDouble(), 0.0);
    EXPECT_GT(cell(2, kWindRunToday).toDouble(), 0.0);

    // Set before fresh(), since the flag is read while the months are written; the months from
    // SetUp() still hold both fields.
    withoutGaugeOrAnemometer_ = true;
    fresh();
    ASSERT_EQ(model_->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(cell(row, kRainToday).isValid()) << row;
        EXPECT_FALSE(cell(row, kWindRunToday).isValid()) << row;
    }
}

}  // namespace

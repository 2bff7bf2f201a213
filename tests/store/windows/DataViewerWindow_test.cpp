// The data viewer's window offscreen: the disabled state in the status line and the
// busy indicator, the picked day reloading the table, the export button handing
// over the day's sample indexes, and the check boxes driving the table.

#include "store/windows/DataViewerWindow.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

#include "store/DataManager_fixture.h"

namespace {

// Runs the data viewer over a manager holding two samples, ten minutes apart on 15 June 2024.
// SetUp starts the manager and stores the samples before it builds the window, whose export
// callback records each index pair in exports_ instead of exporting. The window works on the
// manager it was given by reference, so TearDown destroys the window first, then the manager, then
// the base fixture's state.
class DataViewerWindowTest : public dmtest::DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        writeMonth(0, 2024, 5, {});
        dm_ = startAt(0, at(2024, 6, 15, 10, 0, 30));
        storeAt(*dm_, at(2024, 6, 15, 10, 0, 30), 21.0f);
        storeAt(*dm_, at(2024, 6, 15, 10, 10, 30), 22.0f);
        window_ = std::make_unique<DataViewerWindow>(*dm_, DataViewerModel::Hooks{},
                                                     [this](int from, int to) {
                                                         exports_.push_back({from, to});
                                                     });
        window_->show();
    }
    void TearDown() override {
        window_.reset();
        dm_.reset();
        DataManagerTest::TearDown();
    }

    std::unique_ptr<QNDDataManager> dm_;
    std::unique_ptr<DataViewerWindow> window_;
    std::vector<std::pair<int, int>> exports_;
};

TEST_F(DataViewerWindowTest, DisabledUntilEnabledWithTheStatusAndSpinner) {
    window_->disable();
    EXPECT_EQ(window_->statusLabel()->text(), QStringLiteral("Disabled pending historical data"));
    EXPECT_TRUE(window_->spinner()->isVisible());
    EXPECT_EQ(window_->datePicker()->date(), QDate(2024, 6, 15));
    // The two samples are already stored, yet the cell has no data: a disabled window keeps its
    // table empty until enable().
    EXPECT_FALSE(window_->table()->model()->index(0, 1).data().isValid());

    window_->enable();
    EXPECT_TRUE(window_->statusLabel()->text().isEmpty());
    EXPECT_FALSE(window_->spinner()->isVisible());
    EXPECT_EQ(window_->table()->model()->rowCount(), 2);
    // Rows run forward in time, so row 1 is the 10:10 sample with 22.0.
    EXPECT_DOUBLE_EQ(window_->table()->model()->index(1, 1).data().toDouble(), 22.0);
}

TEST_F(DataViewerWindowTest, ThePickedDayLoadsAndTheExportGetsItsIndexes) {
    window_->datePicker()->setDate(QDate(2024, 6, 14));
    EXPECT_EQ(window_->table()->model()->rowCount(), 0);
    window_->exportButton()->click();
    ASSERT_EQ(exports_.size(), 1u);
    const int start = dm_->getStartOfDayIndexFromdate(at(2024, 6, 14, 12, 0));
    // Indexes count minutes back from the newest, so a day's end is its start minus 1440, the
    // minutes in a day. The pair is handed over even though this day has no rows.
    EXPECT_EQ(exports_[0], std::make_pair(start, start - 1440));

    window_->datePicker()->setDate(QDate(2024, 6, 15));
    EXPECT_EQ(window_->table()->model()->rowCount(), 2);
}

TEST_F(DataViewerWindowTest, TheCheckBoxesDriveTheTable) {
    window_->gridBox()->setChecked(true);
    EXPECT_TRUE(window_->table()->showGrid());
    window_->gridBox()->setChecked(false);
    EXPECT_FALSE(window_->table()->showGrid());
    window_->alternatingBox()->setChecked(true);
    EXPECT_TRUE(window_->table()->alternatingRowColors());
}

}  // namespace

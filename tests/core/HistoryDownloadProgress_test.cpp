// The history-download progress: its texts, the watchdog kicks, the in-progress
// flag, and the archive window that shows it.

#include "core/stationhost/HistoryDownloadProgress.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>

#include "core/windows/HistoryProgressWindow.h"
#include "support/CaseNames.h"

namespace {

using qnd::test::PrintTo;  // cases print as their names

// Drives a progress object and its window through one download, from the announced record count
// over a single step to the close, and then checks the step text alone against a table of cases.
// The object is given a pointer to the window and a callback that counts the kicks, so both are
// declared before it and outlive it.
TEST(HistoryDownloadProgress, ShowsTheRecordCountThenEachStepWithItsShare) {
    HistoryProgressWindow window;
    int kicks = 0;
    HistoryDownloadProgress progress(&window, [&kicks] { ++kicks; });

    // The fraction is cut off, so 200.7 gives 200 both as the bar's maximum and in the text.
    progress.showHistoricalProgress(200.7);
    EXPECT_TRUE(progress.isHistoricalDLInProgress());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.progressBar()->maximum(), 200);
    EXPECT_EQ(window.textField()->text(),
              QStringLiteral("Please wait while QND downloads historical data (200 records to "
                             "download)"));

    // The callback has run once over both calls, the announcement and this step.
    progress.updateHistoricalProgress(50.0);
    EXPECT_EQ(kicks, 1);
    EXPECT_EQ(window.progressBar()->value(), 50);
    EXPECT_EQ(window.textField()->text(),
              QStringLiteral("Please wait while QND downloads historical weather data - 50 of 200 "
                             "(25% complete)"));

    progress.closeHistoricalProgress();
    EXPECT_FALSE(progress.isHistoricalDLInProgress());
    EXPECT_FALSE(window.isVisible());
}

struct StepCase {
    std::string name;
    double done;
    double maximum;
    const char* expected;
};

class StepTexts : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTexts, TruncateTheCountsAndRoundTheShare) {
    EXPECT_EQ(HistoryDownloadProgress::stepText(GetParam().done, GetParam().maximum),
              QString::fromUtf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StepTexts,
    ::testing::Values(
        StepCase{
            "Quarter", 50.0, 200.0,
            "Please wait while QND downloads historical weather data - 50 of 200 (25% complete)"},
        StepCase{"Fractions", 2.9, 3.0,
                 "Please wait while QND downloads historical weather data - 2 of 3 (97% complete)"},
        StepCase{"NothingToDownload", 0.0, 0.0,
                 "Please wait while QND downloads historical weather data - 0 of 0 (0% complete)"}),
    [](const ::testing::TestParamInfo<StepCase>& p) { return p.param.name; });

}  // namespace

// The print dialog: each ticked graph printed as a job of its own, in the fixed
// order, each a one-page landscape PDF with the key's footer; the page frames on US
// Letter; no box ticked prints nothing; a cancelled panel skips only its job.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <cmath>
#include <vector>

#include "gauges/control/control_fixture.h"
#include "gauges/graphs/GraphPrintLayout.h"
#include "gauges/graphs/control/windows/PrintSelectionDialog.h"
#include "gauges/graphs/graphs_fixture.h"
#include "platform/SettingsCatalogue.h"
#include "support/TestSupport.h"

namespace {

// Both frame sets are plain arithmetic on the printable size, so no printer or dialog is needed
// here. The rectangles are compared exactly, since the frames come out in whole points.
TEST(GraphPrintLayout, FramesOnLandscapeLetterWithMargins) {
    // 792 x 612 less 72 + 72 and 90 + 90.
    const graphprint::PageFrames f = graphprint::pageFrames(792.0 - 144.0, 612.0 - 180.0);
    EXPECT_EQ(f.page, QRectF(0, 0, 648, 432));
    EXPECT_EQ(f.graph, QRectF(1, 50, 648, 338));
    // With y counted upwards, the key takes 10 to 40 and the graph 50 to 388, so the key lies
    // below the graph with 10 points between them.
    EXPECT_EQ(f.key, QRectF(1, 10, 648, 30));
    // Fractions are cut before the graph's share of the height is taken.
    const graphprint::PageFrames cut = graphprint::pageFrames(500.9, 300.7);
    EXPECT_EQ(cut.graph, QRectF(1, 50, 500, 220));
    // y up from the page bottom becomes y down from its top.
    EXPECT_EQ(graphprint::toPainter(f.graph, 432), QRectF(1, 44, 648, 338));
    // A flipped top is the page height less the frame's y and its height: 432 - 10 - 30 = 392 for
    // the key, 432 - 50 - 338 = 44 for the graph.
    EXPECT_EQ(graphprint::toPainter(f.key, 432), QRectF(1, 392, 648, 30));
}

// Runs the real dialog against a fake host with one station, a fixed clock and a print panel that
// needs no user. doPrint() calls the panel for each job; the panel notes the code and either
// declines or points the printer at a PDF in the scratch folder. Tests then judge the result by
// `jobs`, the files left behind and `log`.
class PrintSelectionTest : public ::testing::Test {
protected:
    PrintSelectionTest()
        : defaults(controltest::catalogueDefaults(QStringLiteral("printselection"))),
          folder(qnd::test::makeScratchFolder(QStringLiteral("printselection"))) {
        defaults->set(qnd::setting::Location(1), QStringLiteral("Garden"));
        defaults->set(qnd::setting::LocationInUse(1), true);
        // A slow wave between 5 and 15 degrees, so the temperature graph has a curve to draw;
        // around i = 314 it reaches its top of 15.
        station.values[GraphQuantity::Temperature] = [](int i) {
            return 10.0f + 5.0f * std::sin(static_cast<float>(i) / 200.0f);
        };
        // Only the first slot has a station, so the in-use flags on the next line must leave the
        // two null slots off.
        host.locations = {&station, nullptr, nullptr};
        host.graphSettings.inUse = {true, false, false};
        dialog = std::make_unique<PrintSelectionDialog>(
            host, *defaults, [] { return 1709645400.0; },
            [this](const QString& line) { log << line; });
        // The code is noted before the cancel check, so `jobs` lists the panels asked for,
        // including a cancelled one. Returning false is how a panel reports that it was cancelled.
        dialog->setPrintPanel([this](QPrinter& printer, DataTypeCode code) {
            jobs.push_back(code);
            if (code == cancelled) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdfOf(code));
            printer.setPageSize(QPageSize(QPageSize::Letter));
            // Left and right are 72, top and bottom 90, which leaves 648 x 432 points on landscape
            // Letter. The panel sets no orientation, so the landscape page the tests expect has to
            // come from the dialog's side.
            printer.setPageMargins(QMarginsF(72, 90, 72, 90), QPageLayout::Point);
            return true;
        });
    }
    // One file per code keeps jobs from overwriting each other and lets a test tell from the file
    // alone whether a job was printed.
    QString pdfOf(DataTypeCode code) const {
        return folder + QStringLiteral("/graph-%1.pdf").arg(code);
    }
    // Takes box positions, not data codes: position 2 is the pressure box, whose code is 4. Boxes
    // ticked earlier stay ticked.
    void tick(const std::vector<int>& positions) {
        for (int p : positions) dialog->box(p)->setChecked(true);
    }
    // A failing tool gives an empty string, so the text checks that follow fail instead of reading
    // partial output. pdftotext needs the "-" to write to standard output.
    static QString run(const QString& tool, const QString& pdf) {
        QByteArray out;
        const QStringList args = tool == QLatin1String("pdftotext")
                                     ? QStringList{pdf, QStringLiteral("-")}
                                     : QStringList{pdf};
        if (qnd::test::runProgram(tool, args, {}, &out) != 0) return {};
        return QString::fromUtf8(out);
    }

    std::unique_ptr<qnd::Defaults> defaults;
    QString folder;
    graphtest::FakeLocation station;
    graphtest::FakeHost host;
    std::unique_ptr<PrintSelectionDialog> dialog;
    std::vector<DataTypeCode> jobs;
    // No graph has the code -1, so by default no panel is cancelled.
    DataTypeCode cancelled = -1;
    QStringList log;
};

TEST_F(PrintSelectionTest, EachTickedGraphIsOneLandscapeLetterPageWithTheKey) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    tick({0, 2});
    dialog->show();
    dialog->doPrint();

    EXPECT_EQ(jobs, (std::vector<DataTypeCode>{DataType::Temperature, DataType::Pressure}));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(log.isEmpty()) << log.join('\n').toStdString();
    for (DataTypeCode code : jobs) {
        SCOPED_TRACE(code);
        const QString info = run(QStringLiteral("pdfinfo"), pdfOf(code));
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
            << info.toStdString();
        // The larger number comes first, which is what shows that the Letter page lies on its
        // side.
        EXPECT_TRUE(
            info.contains(QRegularExpression(QStringLiteral("Page size:\\s+792 x 612 pts"))))
            << info.toStdString();
        // Line breaks and runs of spaces become single spaces, so a phrase is found however the
        // tool lays out its lines.
        const QString text = run(QStringLiteral("pdftotext"), pdfOf(code)).simplified();
        EXPECT_TRUE(text.contains(QStringLiteral("Printed by QND at"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Garden"))) << text.toStdString();
    }
}

// The printed graph fills the printable area at the printer's resolution: the page is
// rendered back to pixels and its inked area measured.
TEST_F(PrintSelectionTest, ThePrintedGraphFillsThePrintableArea) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    tick({0});
    dialog->doPrint();
    ASSERT_TRUE(QFile::exists(pdfOf(DataType::Temperature)));
    const QString prefix = folder + QStringLiteral("/page");
    // 36 dots per inch: half a pixel per point.
    ASSERT_EQ(qnd::test::runProgram(
                  QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"),
                   QStringLiteral("-singlefile"), pdfOf(DataType::Temperature), prefix}),
              0);
    const QImage page(prefix + QStringLiteral(".png"));
    // 792 x 612 points at half a pixel per point.
    ASSERT_EQ(page.size(), QSize(396, 306));
    // Starts null, and uniting a null rectangle with a pixel gives that pixel, so this grows into
    // the tight box around all ink. A blank page leaves it at width 0 and fails the size checks.
    QRect inked;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (page.pixel(x, y) != qRgb(255, 255, 255)) inked |= QRect(x, y, 1, 1);
        }
    }
    // The printable area: 648 x 432 points from (72, 90), so 324 x 216 pixels from (36, 45).
    const QRect printable(36, 45, 324, 216);
    // Anything not pure white counts as ink, even a faint smoothed edge, hence one pixel of slack
    // on each side.
    EXPECT_TRUE(printable.adjusted(-1, -1, 1, 1).contains(inked))
        << inked.x() << "," << inked.y() << " " << inked.width() << "x" << inked.height();
    EXPECT_GE(inked.width(), 320) << inked.width();
    // Graph and key together run from 44 to 422 points down the area, which is 378 points or 189
    // pixels; the bound sits just under that, not at the full 216.
    EXPECT_GE(inked.height(), 180) << inked.height();
}

TEST_F(PrintSelectionTest, JobsFollowTheFixedOrderAndACancelledPanelSkipsOnlyItsJob) {
    struct Case {
        const char* name;
        std::vector<int> ticked;
        DataTypeCode cancel;
        std::vector<DataTypeCode> jobs;
        std::vector<DataTypeCode> printed;
    };
    // Positions 0 to 5 stand for codes 1, 2, 4, 7, 5, 6. Ticking them backwards must still give
    // that order. In the last case positions 0, 2, 5 ask for 1, 4, 6, and cancelling 4 leaves
    // files for 1 and 6.
    const std::vector<Case> cases = {
        {"none ticked", {}, -1, {}, {}},
        {"all six", {5, 4, 3, 2, 1, 0}, -1, {1, 2, 4, 7, 5, 6}, {1, 2, 4, 7, 5, 6}},
        {"the pressure panel cancelled", {0, 2, 5}, DataType::Pressure, {1, 4, 6}, {1, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one dialog and folder, so boxes, files and the job list are cleared
        // first. Otherwise the pressure PDF from the "all six" case would still exist when its
        // panel is cancelled.
        for (int p = 0; p < 6; ++p) dialog->box(p)->setChecked(false);
        for (DataTypeCode code : PrintSelectionDialog::kCodes) QFile::remove(pdfOf(code));
        jobs.clear();
        cancelled = c.cancel;
        tick(c.ticked);
        dialog->show();
        dialog->doPrint();
        EXPECT_EQ(jobs, c.jobs);
        EXPECT_FALSE(dialog->isVisible());
        // Goes through all the codes, not just the ticked ones, so a file printed without being
        // asked for also fails.
        for (DataTypeCode code : PrintSelectionDialog::kCodes) {
            const bool expected =
                std::find(c.printed.begin(), c.printed.end(), code) != c.printed.end();
            EXPECT_EQ(QFile::exists(pdfOf(code)), expected) << code;
        }
    }
}

// The panel accepts, but the output folder does not exist, so the failure comes up only when
// printing starts. It must leave exactly one log line, naming the file.
TEST_F(PrintSelectionTest, APrinterThatCannotStartIsLogged) {
    dialog->setPrintPanel([](QPrinter& printer, DataTypeCode) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QStringLiteral("/nonexistent-folder/graph.pdf"));
        return true;
    });
    tick({0});
    dialog->doPrint();
    // Stops here on an empty log, because front() needs an element.
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.front().contains(QStringLiteral("/nonexistent-folder/graph.pdf")));
}

}  // namespace

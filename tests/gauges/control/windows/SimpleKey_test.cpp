// The printed graph key: the places of the locations in use (an empty middle when
// location 2 is not), the footer's time as the C library writes it, the swatches
// drawn, and the key printed to a PDF (read back when poppler's pdftotext is there)
// or refused with a message.

#include "gauges/keys/SimpleKey.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <vector>

#include "gauges/control/control_fixture.h"
#include "gauges/graphs/control/windows/SimpleKeyPrint.h"
#include "gauges/keys/KeyView.h"
#include "platform/SettingsCatalogue.h"
#include "support/CaseNames.h"
#include "support/ScopedTimeZone.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::PrintTo;

/// 2024-03-05 14:30:00 in Berlin.
constexpr double kPrinted = 1709645400.0;

// Fills the settings with three named locations and fixes the time zone. Each test computes a
// layout from those settings and the fixed time, then either compares its coordinates or hands it
// on to be painted or printed, so layout and output are checked apart.
class SimpleKeyTest : public ::testing::Test {
protected:
    SimpleKeyTest() : defaults(controltest::catalogueDefaults(QStringLiteral("simplekey"))) {
        // All three names are set throughout, so a location left out of the key is missing because
        // of its in-use flag and not for want of a name.
        defaults->set(qnd::setting::Location(1), QStringLiteral("Garden"));
        defaults->set(qnd::setting::Location(2), QStringLiteral("Airport"));
        defaults->set(qnd::setting::Location(3), QStringLiteral("Harbour"));
    }
    // Writes all three flags each time, so a case in a loop inherits nothing from the one before.
    void inUse(bool a, bool b, bool c) {
        defaults->set(qnd::setting::LocationInUse(1), a);
        defaults->set(qnd::setting::LocationInUse(2), b);
        defaults->set(qnd::setting::LocationInUse(3), c);
    }

    // Declared ahead of the settings, so the zone is in force before they are made and is released
    // after them.
    qnd::test::ScopedTimeZone zone{"Europe/Berlin"};
    std::unique_ptr<qnd::Defaults> defaults;
};

// A place belongs to the location's number, not to its rank among those in use: each is 180
// further right, and location 3 stays at 360 even when it is the only one.
TEST_F(SimpleKeyTest, PlacesOfTheLocationsInUse) {
    struct Case {
        const char* name;
        std::array<bool, 3> inUse;
        std::vector<double> lefts;
        QStringList names;
    };
    const std::vector<Case> cases = {
        {"all three", {true, true, true}, {0, 180, 360}, {"Garden", "Airport", "Harbour"}},
        {"the middle one empty", {true, false, true}, {0, 360}, {"Garden", "Harbour"}},
        {"only the last", {false, false, true}, {360}, {"Harbour"}},
        {"none", {false, false, false}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inUse(c.inUse[0], c.inUse[1], c.inUse[2]);
        const simplekey::Layout key = simplekey::layout(*defaults, kPrinted);
        // Must stop on a mismatch, since the loop indexes `lefts` and `names` by the number of
        // places.
        ASSERT_EQ(key.places.size(), c.lefts.size());
        for (std::size_t i = 0; i < key.places.size(); ++i) {
            EXPECT_EQ(key.places[i].swatch, QRectF(c.lefts[i], 20, 4, 5));
            // The name starts 9 right of the swatch's left edge, 5 past its right edge: for
            // location 3 that is 360 + 9 = 369.
            EXPECT_EQ(key.places[i].nameAt, QPointF(c.lefts[i] + 9, 17));
            EXPECT_EQ(key.places[i].name, c.names[static_cast<qsizetype>(i)]);
        }
    }
}

TEST_F(SimpleKeyTest, TheFooterTellsTheTimeAsTheLocaleWritesIt) {
    QByteArray gnu;
    // The expected text comes from the date program, given the same instant as kPrinted, so the
    // test holds in whatever locale it runs. %X is the locale's time and %x its date.
    ASSERT_EQ(qnd::test::runProgram(
                  QStringLiteral("date"),
                  {QStringLiteral("-d"), QStringLiteral("@1709645400"), QStringLiteral("+%X %x")},
                  {}, &gnu),
              0);
    const simplekey::Layout key = simplekey::layout(*defaults, kPrinted);
    // trimmed() drops the newline that date prints after its text.
    EXPECT_EQ(key.footer,
              QStringLiteral("Printed by QND at ") + QString::fromLocal8Bit(gnu.trimmed()));
    EXPECT_EQ(key.footerAt, QPointF(0, 2));
}

TEST_F(SimpleKeyTest, SwatchesAreDrawnInTheLocationColours) {
    inUse(true, false, true);
    // The image matches the key's 540 x 40 size, so one unit of the layout is one pixel.
    QImage image(540, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        simplekey::paint(painter, QRectF(0, 0, 540, 40), simplekey::layout(*defaults, kPrinted),
                         graphkey::keyFont());
    }
    // y-up 20..25 is, in a 40-high image with the key at the bottom, rows 15..19.
    EXPECT_EQ(image.pixel(2, 17), qRgb(0, 0, 255));
    // The fractions come to 255, 25, 34 in eight bits. x = 362 lies inside the swatch from 360 to
    // 364.
    EXPECT_EQ(image.pixel(362, 17), QColor::fromRgbF(1.0f, 0.098005f, 0.133382f).rgb());
    // Location 2's swatch would cover 180 to 184; it is not in use, so the background must show
    // there.
    EXPECT_EQ(image.pixel(182, 17), qRgb(255, 255, 255));
}

TEST_F(SimpleKeyTest, PrintsToAPdf) {
    inUse(true, false, true);
    const QString path = qnd::test::makeScratchFolder(QStringLiteral("print")) + "/key.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const simplekey::Layout key = simplekey::layout(*defaults, kPrinted);
    const qnd::Status printed = simplekey::print(printer, key);
    ASSERT_TRUE(printed.ok()) << printed.message().toStdString();
    const QByteArray pdf = qnd::test::readFile(path);
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    // The character after "Page" matters: without it the count would also take in "/Type /Pages",
    // the node that holds the page list.
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page "), 1);

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The checks on the file itself have already run by now; only reading the text back is
    // skipped.
    if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QByteArray text;
    ASSERT_EQ(qnd::test::runProgram(pdftotext, {path, QStringLiteral("-")}, {}, &text), 0);
    const QString read = QString::fromUtf8(text).simplified();
    EXPECT_TRUE(read.contains(QStringLiteral("Garden"))) << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("Harbour"))) << read.toStdString();
    // Airport still has its name in the settings, so this shows that the in-use flag keeps it off
    // the paper.
    EXPECT_FALSE(read.contains(QStringLiteral("Airport"))) << read.toStdString();
    // Both sides have their spacing evened out, so a line break or double space in the extracted
    // text does not matter.
    EXPECT_TRUE(read.contains(key.footer.simplified())) << read.toStdString();
}

// The folder in the path is not created, so the printer cannot open its file. The failure must
// come back as a status whose message names that path.
TEST_F(SimpleKeyTest, APrinterThatCannotStartIsReported) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = qnd::test::scratchHome() + "/no such folder/key.pdf";
    printer.setOutputFileName(path);
    const qnd::Status printed = simplekey::print(printer, simplekey::layout(*defaults, kPrinted));
    ASSERT_FALSE(printed.ok());
    EXPECT_TRUE(printed.message().contains(path)) << printed.message().toStdString();
}

}  // namespace

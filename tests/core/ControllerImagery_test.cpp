// The controller's imagery glue, booted on a manual clock against a picture server
// on loopback: each location's first fetch a minute after start-up, then at the
// location's own interval, the picture handed back (112) stored in the location's
// imagery folder as served.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/controller_fixture.h"
#include "imaging/imagery/ImageryDataManager.h"
#include "peers/PictureHttpServer.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace {

using controller_test::ControllerTest;
using controller_test::kStart_s;

class ControllerImageryTest : public ControllerTest {};

TEST_F(ControllerImageryTest, FetchesAMinuteAfterStartUpThenAtTheLocationsInterval) {
    qnd::test::PictureHttpServer server;
    ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
    const QByteArray jpeg = qnd::test::testJpeg(100, 80);
    ASSERT_TRUE(server.put(QStringLiteral("sat.jpg"), jpeg));
    const QByteArray url = server.url(QStringLiteral("sat.jpg")).toUtf8();
    setting(QStringLiteral("imageryOn1"), "1");
    setting(QStringLiteral("imageryURL1"), url.constData());
    setting(QStringLiteral("imageryUpdateMenu1"), "0");  // every 900 s

    ASSERT_TRUE(bootToRunning());
    const double booted = kStart_s + 1.0;  // continueBoot ran then
    clock_.advanceTo(booted + 59.0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing before the first minute";

    clock_.advanceTo(booted + 60.0);
    const QString folder = qnd::paths::dataFolder() + QStringLiteral("/Location1/Imagery/");
    const QString name = ImageryDataManager::nameForDate(booted + 60.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return QFile::exists(folder + name); }));
    EXPECT_EQ(qnd::test::readFile(folder + name), jpeg);
    EXPECT_EQ(server.requests().size(), 1);

    clock_.advanceTo(booted + 60.0 + 899.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests().size(), 1);
    clock_.advanceTo(booted + 60.0 + 900.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return server.requests().size() == 2; }));
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return QDir(folder).entryList(QDir::Files).size() == 2; }));
    EXPECT_EQ(server.requests().size(), 2) << "locations 2 and 3 are off";
}

}  // namespace

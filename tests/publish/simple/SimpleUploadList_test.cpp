// The simple pages' upload list: the names and their order for the locations in
// use and the web cam, the requests as the queues get them, and a web folder that
// cannot be made.

#include "publish/simple/SimpleUploadList.h"

#include <gtest/gtest.h>

#include "simple_fixture.h"
#include "support/CaseNames.h"

namespace simpletest {
namespace {

using qnd::publish::SimpleUploadSettings;
using qnd::test::PrintTo;

// Checks which files the simple pages queue for upload, and in what order. The expected lists are
// put together from parts: the shared names, webcam.jpg when the camera counts, then one block for
// each location in use. The first tests compare bare names from settings filled by hand, while the
// later ones run queueSimpleUploads against the fake host and read back what it recorded.
const QStringList kShared{"background.jpg", "index.html", "menu.html", "stats.html"};

// Only this block has all_dials.jpg, and here the conditions page comes before the journal, the
// reverse of other(), so other(1) can't stand in for it.
QStringList first() {
    return {"conditions1.html",
            "all_dials.jpg",
            "journal1.html",
            "dewpoint1.jpg",
            "temperature1.jpg",
            "windchill1.jpg",
            "rh1.jpg",
            "windspeed1.jpg",
            "winddirection1.jpg",
            "precipitation1.jpg",
            "precipitationc1.jpg",
            "pressure1.jpg"};
}
QStringList other(int n) {
    QStringList out;
    // arg puts n in place of %1, so other(2) begins with journal2.html and conditions2.html and
    // holds eleven names.
    for (const char* name :
         {"journal%1.html", "conditions%1.html", "dewpoint%1.jpg", "temperature%1.jpg",
          "windchill%1.jpg", "rh%1.jpg", "windspeed%1.jpg", "winddirection%1.jpg",
          "precipitation%1.jpg", "precipitationc%1.jpg", "pressure%1.jpg"})
        out << QString::fromLatin1(name).arg(n);
    return out;
}

struct ListCase {
    const char* name;
    bool camEnabled;
    bool remote;
    // With a local camera switched on, 2 puts webcam.jpg in the list and 1 leaves it out.
    int camStatus;
    std::array<bool, 3> inUse;
    QStringList expected;
};

class UploadNames : public ::testing::TestWithParam<ListCase> {};

// Whole lists are compared, so a wrong order fails just as a missing name does.
TEST_P(UploadNames, AreInTheirOrder) {
    const ListCase& c = GetParam();
    SimpleUploadSettings s;
    s.webCamEnabled = c.camEnabled;
    s.remoteWebCam = c.remote;
    s.webCamStatus = c.camStatus;
    s.inUse = c.inUse;
    EXPECT_EQ(qnd::publish::simpleUploadNames(s), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UploadNames,
    ::testing::Values(
        ListCase{"FirstOnly", false, false, 0, {true, false, false}, kShared + first()},
        ListCase{"AllWithLocalCam",
                 true,
                 false,
                 2,
                 {true, true, true},
                 kShared + QStringList{"webcam.jpg"} + first() + other(2) + other(3)},
        ListCase{"RemoteCamNeverQueuesItsPicture",
                 true,
                 true,
                 2,
                 {true, false, false},
                 kShared + first()},
        ListCase{"CamNotRunning", true, false, 1, {true, false, false}, kShared + first()},
        ListCase{"CamDisabled", false, false, 2, {false, false, true}, kShared + other(3)},
        ListCase{"NoLocation", false, false, 0, {false, false, false}, kShared}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(UploadNamesCount, SixteenForTheFirstLocationAndThirtyNineForAllWithTheCamera) {
    SimpleUploadSettings s;
    s.inUse = {true, false, false};
    EXPECT_EQ(qnd::publish::simpleUploadNames(s).size(), 16);
    s = {true, false, 2, {true, true, true}};
    const QStringList all = qnd::publish::simpleUploadNames(s);
    // 4 shared + 1 camera + 12 + 11 + 11 = 39. The assertion ends the test on a wrong size, before
    // all[4] could read past the end.
    ASSERT_EQ(all.size(), 39);
    EXPECT_EQ(all[4], "webcam.jpg");
}

class UploadRequests : public SimpleFixture {};

TEST_F(UploadRequests, GoToTheSimplePagesAccountWithTheWebFolderPath) {
    setInUse(true, false, false);
    defaults_.set(qnd::setting::webCamEnabled, true);
    // The switch is a setting but the status comes from the host; both are needed for webcam.jpg
    // at place 4, which makes 4 + 1 + 12 = 17 uploads.
    host.webCamStatus = 2;
    qnd::publish::queueSimpleUploads(host, defaults_);
    const auto uploads = host.uploads();
    ASSERT_EQ(uploads.size(), 17);
    EXPECT_EQ(uploads[0], qMakePair(web() + "/background.jpg", 2));
    EXPECT_EQ(uploads[4], qMakePair(web() + "/webcam.jpg", 2));
    EXPECT_EQ(uploads[16], qMakePair(web() + "/pressure1.jpg", 2));
    EXPECT_TRUE(QFileInfo(web()).isDir()) << "made when missing";
}

struct FolderCase {
    const char* name;
    bool ftpLog;
    int lines;
};

class UnmakeableFolder : public SimpleFixture, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(UnmakeableFolder, QueuesNothingAndIsLoggedOnlyWhileFTPLogIsOn) {
    // A plain file can't hold a folder, so making QNDWeb below it fails whatever rights the test
    // runs with.
    ASSERT_TRUE(qnd::test::writeFile(root() + "/blocked", "a file, not a folder"));
    defaults_.set(qnd::setting::webPath, root() + "/blocked");
    defaults_.set(qnd::setting::FTPLog, GetParam().ftpLog);
    qnd::publish::queueSimpleUploads(host, defaults_);
    EXPECT_TRUE(host.uploads().isEmpty());
    const QString line =
        "***Error*** Couldn't make directory for temporary web files. Path was: " + root() +
        "/blocked/QNDWeb/";
    EXPECT_EQ(host.webLogLines(), QStringList(GetParam().lines, line));
    EXPECT_TRUE(host.logLines().isEmpty()) << "the web log only";
}

INSTANTIATE_TEST_SUITE_P(Cases, UnmakeableFolder,
                         ::testing::Values(FolderCase{"LogOn", true, 16},
                                           FolderCase{"LogOff", false, 0}),
                         [](const auto& tc) { return std::string(tc.param.name); });

}  // namespace
}  // namespace simpletest

// The desktop picture: the temporary TIFF on disk, then the request as the desktop
// sees it: the portal played by python3-dbusmock on a bus of the test's own (its
// call log shows what was asked), GNOME's setting through a keyfile back-end in a
// scratch folder (read back with gsettings), or neither.

#include "platform/DesktopPicture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QUrl>
#include <map>

#include "platform/Clock.h"
#include "support/PrivateDBus.h"
#include "support/TestSupport.h"

namespace {

using qnd::DesktopPicture;
using qnd::test::makeScratchFolder;
using qnd::test::PrivateDBus;
using qnd::test::waitUntil;

// Sends pictures through DesktopPicture and checks what reaches the disk, the desktop and the log.
// The fixture gives each test a scratch web folder, a bus, a clock moved by hand and a list of log
// lines, and options() ties them to the object under test. A test first arranges which way is
// open, then calls setDesktopPicture() and looks at lastWay(), the files in QNDTemp and the logged
// lines. Environment changes must come before the request, since child processes take their
// environment when they start. File names follow the clock, so expectedName() speaks of a request
// only until the clock is moved again.
constexpr int kLimit_ms = 30000;
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

/// Environment variables set for the life of the object (the children started
/// meanwhile inherit them), the old values put back afterwards.
class ScopedEnv {
public:
    // Each old value is noted before it is overwritten. Whether the variable was set is asked
    // separately, because qgetenv() gives an empty array both for an unset variable and for one
    // set to nothing.
    explicit ScopedEnv(const std::map<QByteArray, QByteArray>& values) {
        for (const auto& [name, value] : values) {
            saved_[name] = qEnvironmentVariableIsSet(name.constData())
                               ? std::optional<QByteArray>(qgetenv(name.constData()))
                               : std::nullopt;
            qputenv(name.constData(), value);
        }
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name.constData(), *value);
            } else {
                // Removed again rather than left empty: many programs treat an empty variable
                // differently from a missing one.
                qunsetenv(name.constData());
            }
        }
    }
    // A copy would put the old values back a second time, at a moment nobody chose.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // The value each variable had before; nullopt stands for one that was not set.
    std::map<QByteArray, std::optional<QByteArray>> saved_;
};

// One flat colour in RGB32. The format matters to the callers: QImage's comparison also compares
// formats, so a picture read back has to be converted to RGB32 first.
QImage testPicture() {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 200));
    return picture;
}

class DesktopPictureTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps googletest from running the test's body, so no test goes on
    // without its bus.
    void SetUp() override {
        web_ = makeScratchFolder(QStringLiteral("desktop-picture-web"));
        ASSERT_TRUE(bus_.start()) << bus_.errorText().toStdString();
    }

    // The callbacks hold the fixture's this and the clock is passed by pointer, so a
    // DesktopPicture made from these options must not outlive the fixture. webPath reads web_ each
    // time it is called, which lets a test point web_ elsewhere before its request.
    DesktopPicture::Options options() {
        DesktopPicture::Options o;
        o.webPath = [this] { return web_; };
        o.log = [this](const QString& line) { logged_.append(line); };
        o.clock = &clock_;
        o.bus = bus_.connect(QStringLiteral("desktop-picture"));
        return o;
    }

    // Names only, sorted, and not those in subfolders. A folder that does not exist gives an empty
    // list.
    QStringList temporaryFiles() const {
        return QDir(web_ + QStringLiteral("/QNDTemp")).entryList(QDir::Files);
    }

    // The name carries the clock's local time of day and no suffix. Where local time is UTC, the
    // starting clock gives QNDDesktopPicture140000, and 65 seconds later it is
    // QNDDesktopPicture140105.
    QString expectedName() const {
        return QStringLiteral("QNDDesktopPicture") +
               QDateTime::fromMSecsSinceEpoch(qint64(clock_.now() * 1000), Qt::LocalTime)
                   .toString(QStringLiteral("HHmmss"));
    }

    QString web_;
    qnd::ManualClock clock_{1781532000.0};  // 15 June 2026, 14:00 UTC
    PrivateDBus bus_;
    // Every line the object under test logs, in order. Tests in which a way is found expect it to
    // stay empty.
    QStringList logged_;
};

TEST_F(DesktopPictureTest, PortalGetsTheNewFileAsBackgroundWithoutPreview) {
    QProcess portal;
    // The bus address goes into the mock's environment alone, so this process keeps its own
    // session bus setting.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    portal.setProcessEnvironment(env);
    portal.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                  kPortal, kPortalPath, QStringLiteral("org.freedesktop.portal.Wallpaper")});
    ASSERT_TRUE(portal.waitForStarted(kLimit_ms)) << portal.errorString().toStdString();
    // A started process has not necessarily claimed its bus name yet. Introspection succeeds only
    // once the name and the object answer; without this wait AddMethod could find nobody there.
    ASSERT_TRUE(waitUntil(
        [&] {
            return bus_.gdbus({QStringLiteral("introspect"), QStringLiteral("--dest"), kPortal,
                               QStringLiteral("--object-path"), kPortalPath})
                       .exitCode == 0;
        },
        kLimit_ms))
        << portal.readAllStandardError().toStdString();
    // The mock starts without the portal's method, so it is added before the request. The empty
    // interface name means the mock's main interface, the Wallpaper one given on its command line.
    // The method takes two strings and a dictionary of options, and returns the object path of a
    // request as a portal does.
    const auto added = bus_.gdbus(
        {QStringLiteral("call"), QStringLiteral("--dest"), kPortal, QStringLiteral("--object-path"),
         kPortalPath, QStringLiteral("--method"),
         QStringLiteral("org.freedesktop.DBus.Mock.AddMethod"), QString(),
         QStringLiteral("SetWallpaperURI"), QStringLiteral("ssa{sv}"), QStringLiteral("o"),
         QStringLiteral("ret = dbus.ObjectPath('/org/freedesktop/portal/desktop/request/1/t')")});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();

    DesktopPicture desktop(options());
    ASSERT_TRUE(desktop.setDesktopPicture(testPicture()).ok()) << logged_.join('\n').toStdString();
    EXPECT_EQ(desktop.lastWay(), DesktopPicture::Way::Portal);
    const QString file = web_ + QStringLiteral("/QNDTemp/") + expectedName();
    EXPECT_EQ(temporaryFiles(), QStringList{expectedName()});

    QByteArray calls;
    // The call log is asked for again until the call shows up, so the test does not rely on the
    // request having reached the mock by the time setDesktopPicture() returns.
    ASSERT_TRUE(waitUntil(
        [&] {
            calls = bus_.gdbus({QStringLiteral("call"), QStringLiteral("--dest"), kPortal,
                                QStringLiteral("--object-path"), kPortalPath,
                                QStringLiteral("--method"),
                                QStringLiteral("org.freedesktop.DBus.Mock.GetCalls")})
                        .out;
            return calls.contains("SetWallpaperURI");
        },
        kLimit_ms))
        << calls.toStdString();
    const QByteArray uri = QUrl::fromLocalFile(file).toString().toUtf8();
    // gdbus prints a variant in angle brackets and a string in single quotes. Matching both ends
    // proves that the URI is the whole argument and not just the start of a longer one.
    EXPECT_TRUE(calls.contains("<'" + uri + "'>")) << calls.toStdString();
    EXPECT_TRUE(calls.contains("'show-preview': <false>")) << calls.toStdString();
    EXPECT_TRUE(calls.contains("'set-on': <'background'>")) << calls.toStdString();
    EXPECT_TRUE(logged_.isEmpty()) << logged_.join('\n').toStdString();

    // The mock is ended and waited for while its bus still runs; a QProcess destroyed with its
    // child running kills it with a warning.
    portal.terminate();
    portal.waitForFinished(kLimit_ms);
}

TEST_F(DesktopPictureTest, WithoutPortalGnomeSettingTakesBothUrisAndFolderKeepsOneFile) {
    const QString config = makeScratchFolder(QStringLiteral("desktop-picture-config"));
    // The keyfile back-end stores its values below XDG_CONFIG_HOME, so the settings of whoever
    // runs the test stay as they are. No mock is started here, so nobody owns the portal's name on
    // the bus.
    ScopedEnv keyfile(
        {{"GSETTINGS_BACKEND", "keyfile"}, {"XDG_CONFIG_HOME", config.toLocal8Bit()}});
    DesktopPicture desktop(options());

    // The settings tool runs detached: both keys are read back until they name the
    // expected file.
    const auto readsBack = [](const QString& file) {
        // gsettings prints a string value in single quotes, so the expected text has them too.
        const QString expected =
            QLatin1Char('\'') + QUrl::fromLocalFile(file).toString() + QLatin1Char('\'');
        for (const QString& key :
             {QStringLiteral("picture-uri"), QStringLiteral("picture-uri-dark")}) {
            QString value;
            // EXPECT and not ASSERT, so the second key is still checked when the first never gets
            // its value. The last value read goes into the message.
            EXPECT_TRUE(waitUntil(
                [&] {
                    QByteArray out;
                    qnd::test::runProgram(QStringLiteral("gsettings"),
                                          {QStringLiteral("get"),
                                           QStringLiteral("org.gnome.desktop.background"), key},
                                          {}, &out);
                    value = QString::fromUtf8(out).trimmed();
                    return value == expected;
                },
                kLimit_ms))
                << key.toStdString() << " reads " << value.toStdString();
        }
    };

    ASSERT_TRUE(desktop.setDesktopPicture(testPicture()).ok()) << logged_.join('\n').toStdString();
    // The first request's settings are in before the second is made, so the two
    // detached runs cannot finish out of order.
    readsBack(web_ + QStringLiteral("/QNDTemp/") + expectedName());
    // More than a minute, so the second file gets another name; with the same name, a file left
    // behind could not be told from the new one.
    clock_.advance(65.0);
    ASSERT_TRUE(desktop.setDesktopPicture(testPicture()).ok()) << logged_.join('\n').toStdString();
    EXPECT_EQ(desktop.lastWay(), DesktopPicture::Way::GSettings);

    // Only the newest picture is left, and it is a whole TIFF of the picture.
    ASSERT_EQ(temporaryFiles(), QStringList{expectedName()});
    const QString file = web_ + QStringLiteral("/QNDTemp/") + expectedName();
    // The file name has no suffix, so the reader has to recognise the format from the content. It
    // is asked for before read(), as QImageReader expects.
    QImageReader reader(file);
    EXPECT_EQ(reader.format(), "tiff");
    // The TIFF may be read into another pixel format, and images of different formats never
    // compare equal.
    EXPECT_EQ(reader.read().convertToFormat(QImage::Format_RGB32), testPicture());

    readsBack(file);
    EXPECT_TRUE(logged_.isEmpty()) << logged_.join('\n').toStdString();
}

// A settings tool that records each "set" as it starts and ends, slowly: the keys
// must be set one after the other (two runs at once can lose one where the settings
// live in a file each run rewrites), with the picture's URI passed as it is even
// where the web folder's name holds what a shell would act on.
TEST_F(DesktopPictureTest, TheTwoKeysAreSetInTurnWithTheUriAsItIs) {
    const QString tools = makeScratchFolder(QStringLiteral("desktop-picture-tool"));
    const QString record = tools + QStringLiteral("/calls.txt");
    const QString tool = tools + QStringLiteral("/gsettings");
    // The script answers "writable" with true and leaves. Any other call is recorded as a set,
    // with the key as third argument and the value as fourth. The pause between start and end
    // makes overlapping runs visible: they would record start, start, end, end.
    ASSERT_TRUE(qnd::test::writeFile(tool,
                                     "#!/bin/sh\n"
                                     "[ \"$1\" = writable ] && { echo true; exit 0; }\n"
                                     "echo \"start $3 $4\" >> \"$QND_FAKE_GSETTINGS_RECORD\"\n"
                                     "sleep 0.3\n"
                                     "echo \"end $3\" >> \"$QND_FAKE_GSETTINGS_RECORD\"\n"));
    ASSERT_TRUE(
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ScopedEnv recordTo({{"QND_FAKE_GSETTINGS_RECORD", record.toLocal8Bit()}});
    // An apostrophe, spaces, a command substitution and backticks: a shell given this path as part
    // of a command line could create the file "pwned", which is looked for at the end.
    web_ = makeScratchFolder(QStringLiteral("desktop-picture-odd")) +
           QStringLiteral("/it's $(touch pwned) `x`");
    ASSERT_TRUE(QDir().mkpath(web_));
    DesktopPicture::Options o = options();
    o.gsettings = tool;
    DesktopPicture desktop(o);
    ASSERT_TRUE(desktop.setDesktopPicture(testPicture()).ok()) << logged_.join('\n').toStdString();
    EXPECT_EQ(desktop.lastWay(), DesktopPicture::Way::GSettings);

    QStringList lines;
    ASSERT_TRUE(waitUntil(
        [&] {
            lines = QString::fromUtf8(qnd::test::readFile(record)).split(u'\n', Qt::SkipEmptyParts);
            // Two keys with a start and an end each. Surplus lines also end the wait, and then
            // fail the comparison below.
            return lines.size() >= 4;
        },
        kLimit_ms))
        << lines.join(u'\n').toStdString();
    // The value is a quoted string in GVariant's text form, so an apostrophe inside it needs a
    // backslash: it's becomes it\'s. The replacement touches the URI only, not the quotes put
    // around it.
    const QString value = QLatin1Char('\'') +
                          QUrl::fromLocalFile(web_ + QStringLiteral("/QNDTemp/") + expectedName())
                              .toString()
                              .replace(QLatin1Char('\''), QStringLiteral("\\'")) +
                          QLatin1Char('\'');
    EXPECT_EQ(lines, (QStringList{QStringLiteral("start picture-uri ") + value,
                                  QStringLiteral("end picture-uri"),
                                  QStringLiteral("start picture-uri-dark ") + value,
                                  QStringLiteral("end picture-uri-dark")}));
    // A child process starts in this process's working folder unless told otherwise, so the stray
    // file is looked for there as well as in the web folder.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFile::exists(web_ + QStringLiteral("/pwned")));
}

TEST_F(DesktopPictureTest, NoWayIsOneLogLineAndThePictureIsStillWritten) {
    struct Case {
        const char* name;
        QString gsettings;
        bool hideSchemas;
    };
    // In the first case the tool itself cannot be found. In the second the real tool runs, but the
    // folders searched for schemas are empty.
    const Case cases[] = {
        {"no settings tool", QStringLiteral("qnd-no-such-gsettings"), false},
        {"schema not installed", QStringLiteral("gsettings"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged_.clear();
        const QString empty = makeScratchFolder(QStringLiteral("desktop-picture-no-schemas"));
        // Filled only when schemas are to be hidden. It lives for one turn of the loop, so the old
        // variables are back before the next.
        std::optional<ScopedEnv> noSchemas;
        if (c.hideSchemas) {
            noSchemas.emplace(std::map<QByteArray, QByteArray>{
                {"XDG_DATA_DIRS", empty.toLocal8Bit()}, {"XDG_DATA_HOME", empty.toLocal8Bit()}});
        }
        DesktopPicture::Options o = options();
        o.gsettings = c.gsettings;
        DesktopPicture desktop(o);
        const qnd::Status status = desktop.setDesktopPicture(testPicture());
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(desktop.lastWay(), DesktopPicture::Way::None);
        EXPECT_EQ(logged_, QStringList{DesktopPicture::kNoWayLine});
        // The text is also spelled out, so that a changed constant does not pass by being compared
        // with itself.
        EXPECT_EQ(logged_.value(0),
                  QStringLiteral("This desktop offers no way to set the desktop picture."));
        EXPECT_EQ(temporaryFiles(), QStringList{expectedName()});
        // The next case writes under a new name, one second on, so finding a single file there
        // also shows that this one was deleted.
        clock_.advance(1.0);
    }
}

TEST_F(DesktopPictureTest, AFolderThatCannotBeMadeLeavesTheDesktopAlone) {
    // The web folder is a file: nothing can be made below it.
    const QString file =
        makeScratchFolder(QStringLiteral("desktop-picture-blocked")) + QStringLiteral("/web");
    // Making a folder below a plain file fails for every user, root included, which a
    // write-protected folder would not ensure.
    ASSERT_TRUE(qnd::test::writeFile(file, "not a folder"));
    web_ = file;
    DesktopPicture desktop(options());
    EXPECT_FALSE(desktop.setDesktopPicture(testPicture()).ok());
    // This is the only line: the request ends here, without the line about no way being found.
    EXPECT_EQ(logged_,
              QStringList{QStringLiteral("***Error*** Couldn't make directory for temporary "
                                         "picture files. Path was: ") +
                          file + QStringLiteral("/QNDTemp/")});
}

TEST_F(DesktopPictureTest, OnlyFilesBelowTheTemporaryFolderAreDeleted) {
    const QString temp = web_ + QStringLiteral("/QNDTemp");
    ASSERT_TRUE(qnd::test::writeFile(temp + QStringLiteral("/QNDDesktopPicture101010"), "old"));
    ASSERT_TRUE(qnd::test::writeFile(temp + QStringLiteral("/inner/stray.tif"), "stray"));
    const QString outside = web_ + QStringLiteral("/index.html");
    ASSERT_TRUE(qnd::test::writeFile(outside, "page"));
    // A link in the folder goes, never what it points at.
    ASSERT_TRUE(QFile::link(outside, temp + QStringLiteral("/link.html")));

    DesktopPicture::Options o = options();
    // With no way to set the picture the request fails, and its status is ignored: only what
    // happens to the files counts here.
    o.gsettings = QStringLiteral("qnd-no-such-gsettings");
    DesktopPicture desktop(o);
    (void)desktop.setDesktopPicture(testPicture());
    EXPECT_EQ(temporaryFiles(), QStringList{expectedName()});
    // temporaryFiles() does not look into subfolders, so the nested file is checked by its own
    // path.
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("/inner/stray.tif")));
    // The content is compared too, which would show a target written through the link as well as
    // one deleted.
    EXPECT_EQ(qnd::test::readFile(outside), "page");
}

}  // namespace

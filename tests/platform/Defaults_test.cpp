// Typed reads of the user defaults: the same text must read alike whether the user
// stored it, it came back from the file, or it is only a registered default. Files
// that cannot be read are set aside; files that cannot be written are told once.

#include "platform/Defaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "store/StoreHost_fixture.h"  // file permissions that hold for root too
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

QString freshFile() {
    return qnd::test::makeScratchFolder(QStringLiteral("defaults")) + "/QND2.conf";
}

struct TypedRead {
    const char* text;  // nullptr: the key has no value at all
    bool asBool;
    int asInt;
    double asDouble;
};

const TypedRead kTypedReads[] = {
    {"YES", true, 1, 1.0},
    {"yes", true, 1, 1.0},
    {"NO", false, 0, 0.0},
    {"no", false, 0, 0.0},
    {"1", true, 1, 1.0},
    {"0", false, 0, 0.0},
    {"30.0", true, 30, 30.0},
    {"30.7", true, 30, 30.7},
    {"-4", true, -4, -4.0},
    {" 12abc", true, 12, 12.0},
    {"abc", false, 0, 0.0},
    {"", false, 0, 0.0},
    {"0.8", true, 0, 0.8},
    {"1e3", true, 1, 1000.0},
    {"0x10", false, 0, 0.0},
    {"-0.0", false, 0, 0.0},
    {"99999999999", true, INT_MAX, 99999999999.0},
    {"-99999999999", true, INT_MIN, -99999999999.0},
    {nullptr, false, 0, 0.0},
};

void expectReads(const qnd::Defaults& d, const QString& key, const TypedRead& c) {
    EXPECT_EQ(d.boolForKey(key), c.asBool);
    EXPECT_EQ(d.integerForKey(key), c.asInt);
    EXPECT_DOUBLE_EQ(d.doubleForKey(key), c.asDouble);
    EXPECT_FLOAT_EQ(d.floatForKey(key), static_cast<float>(c.asDouble));
}

TEST(Defaults, TypedReadsOfStoredRegisteredAndReloadedTexts) {
    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        QVariantMap registered;
        for (const TypedRead& c : kTypedReads) {
            if (!c.text) continue;
            const QString text = QString::fromLatin1(c.text);
            d.setString("stored" + text, text);
            registered.insert("registered" + text, text);
        }
        d.registerDefaults(registered);
        for (const TypedRead& c : kTypedReads) {
            const QString text = c.text ? QString::fromLatin1(c.text) : QStringLiteral("missing");
            SCOPED_TRACE(text.toStdString());
            {
                SCOPED_TRACE("stored");
                expectReads(d, "stored" + text, c);
            }
            {
                SCOPED_TRACE("registered");
                expectReads(d, "registered" + text, c);
            }
        }
        ASSERT_TRUE(d.synchronize());
    }
    qnd::Defaults reopened(file);
    for (const TypedRead& c : kTypedReads) {
        const QString text = c.text ? QString::fromLatin1(c.text) : QStringLiteral("missing");
        SCOPED_TRACE("reloaded " + text.toStdString());
        expectReads(reopened, "stored" + text, c);
        if (c.text) {
            EXPECT_EQ(reopened.stringForKey("stored" + text), text);
        }
    }
}

TEST(Defaults, MissingKeyReadsEmptyValues) {
    qnd::Defaults d(freshFile());
    EXPECT_FALSE(d.objectForKey("nothing").isValid());
    EXPECT_TRUE(d.stringForKey("nothing").isEmpty());
    EXPECT_FALSE(d.hasStoredValue("nothing"));
}

TEST(Defaults, StoredValueOverridesRegisteredAndRegisteredIsNeverWritten) {
    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        d.registerDefaults({{"SampleTime", "600"}, {"Speech", "NO"}});
        d.setString("Speech", "YES");
        ASSERT_TRUE(d.synchronize());
        EXPECT_TRUE(d.boolForKey("Speech"));
        EXPECT_EQ(d.integerForKey("SampleTime"), 600);
        EXPECT_FALSE(d.hasStoredValue("SampleTime"));
    }
    const QByteArray bytes = qnd::test::readFile(file);
    EXPECT_TRUE(bytes.contains("Speech=YES"));
    EXPECT_FALSE(bytes.contains("SampleTime"));

    // Removing the stored value brings the registered default back.
    qnd::Defaults d(file);
    d.registerDefaults({{"Speech", "NO"}});
    EXPECT_TRUE(d.boolForKey("Speech"));
    d.removeObject("Speech");
    EXPECT_FALSE(d.boolForKey("Speech"));

    // The stored keys are the file's own, a group's entries named by their path.
    d.setString("Speech", "YES");
    constexpr qnd::setting::Key<QString> frames{"Frames"};
    d.setGroup(frames, {{QStringLiteral("Imagery"), QStringLiteral("1")}});
    QStringList stored = d.storedKeys();
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"Frames/Imagery", "Speech"}));
    EXPECT_EQ(d.stringForKey("Frames/Imagery"), QStringLiteral("1"));
}

// Texts the preferences store must come back exactly as they were typed, including the
// characters the file format gives a meaning to (commas, quotes, leading blanks, '@').
TEST(Defaults, TextsSurviveTheFile) {
    const QString texts[] = {
        QStringLiteral("Cupertino, California"),
        QStringLiteral("<H4> Page Notes</H4>You can use HTML  tags; \"quoted\" = fine, etc."),
        QStringLiteral("  leading and trailing  "),
        QStringLiteral("@Variant(not really)"),
        QStringLiteral("back\\slash and\nnew line"),
        QStringLiteral("Zürich – 20 °C"),
        QString(),
    };
    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        int i = 0;
        for (const QString& t : texts) d.setString(QStringLiteral("text%1").arg(i++), t);
        ASSERT_TRUE(d.synchronize());
    }
    qnd::Defaults reopened(file);
    int i = 0;
    for (const QString& t : texts) {
        const QString key = QStringLiteral("text%1").arg(i++);
        SCOPED_TRACE(key.toStdString());
        EXPECT_TRUE(reopened.hasStoredValue(key));
        EXPECT_EQ(reopened.stringForKey(key), t);
    }
}

// Numbers are stored as C-locale text that reads back as the very same number.
TEST(Defaults, StoredNumbersKeepTheirValue) {
    struct Case {
        QVariant value;
        const char* text;  // the stored text, where it matters
    };
    const Case cases[] = {
        {QVariant(0.8), "0.8"},
        {QVariant(0.8f), "0.8"},
        {QVariant(30.0), "30"},
        {QVariant(2.5), "2.5"},
        {QVariant(1700000000.5), "1700000000.5"},
        {QVariant(-732193.25), "-732193.25"},
        {QVariant(0.1 + 0.2), nullptr},
        {QVariant(1e-7), nullptr},
        {QVariant(600), "600"},
        {QVariant(static_cast<qulonglong>(ULLONG_MAX)), "18446744073709551615"},
        {QVariant(true), "YES"},
        {QVariant(false), "NO"},
    };
    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        int i = 0;
        for (const Case& c : cases) d.setObject(QStringLiteral("n%1").arg(i++), c.value);
        ASSERT_TRUE(d.synchronize());
    }
    qnd::Defaults reopened(file);
    int i = 0;
    for (const Case& c : cases) {
        const QString key = QStringLiteral("n%1").arg(i++);
        SCOPED_TRACE(key.toStdString() + " " + c.value.toString().toStdString());
        if (c.text) {
            EXPECT_EQ(reopened.stringForKey(key), QString::fromLatin1(c.text));
        }
        if (c.value.typeId() == QMetaType::Double) {
            EXPECT_EQ(reopened.doubleForKey(key), c.value.toDouble());
        }
    }
}

// A typed key stores its value in the file's form and reads it back by its type's
// rules, the same after the file is read again; a family's member is its own key.
TEST(Defaults, TypedKeysStoreAndReadAsTheirType) {
    using qnd::setting::Family;
    using qnd::setting::Key;
    constexpr Key<bool> flag{"flag"};
    constexpr Key<int> period{"period"};
    constexpr Key<double> rate{"rate"};
    constexpr Key<float> alpha{"alpha"};
    constexpr Key<QString> name{"name"};
    constexpr Family<bool> inUse{"Place%1InUse"};
    EXPECT_EQ(inUse(2).name(), "Place2InUse");
    EXPECT_EQ(period.name(), "period");

    const QString file = freshFile();
    {
        qnd::Defaults d(file);
        d.set(flag, true);
        d.set(period, 600);
        d.set(rate, 2.5);
        d.set(alpha, 0.8f);
        d.set(name, QStringLiteral("Oslo, Norway"));
        d.set(inUse(2), false);
        ASSERT_TRUE(d.synchronize());
    }
    qnd::Defaults d(file);
    const std::pair<const char*, const char*> stored[] = {
        {"flag", "YES"},  {"period", "600"},        {"rate", "2.5"},
        {"alpha", "0.8"}, {"name", "Oslo, Norway"}, {"Place2InUse", "NO"}};
    for (const auto& [key, text] : stored) EXPECT_EQ(d.stringForKey(key), text) << key;
    EXPECT_TRUE(d.get(flag));
    EXPECT_EQ(d.get(period), 600);
    EXPECT_EQ(d.get(rate), 2.5);
    EXPECT_EQ(d.get(alpha), 0.8f);
    EXPECT_EQ(d.get(name), "Oslo, Norway");
    EXPECT_FALSE(d.get(inUse(2)));
    EXPECT_FALSE(d.get(inUse(1)));  // never stored, never registered

    // Texts the user wrote by hand read by the key's type.
    d.setString(QStringLiteral("period"), QStringLiteral("30.7"));
    d.setString(QStringLiteral("flag"), QStringLiteral("0"));
    EXPECT_EQ(d.get(period), 30);
    EXPECT_FALSE(d.get(flag));
}

// ---- A settings file that is not settings --------------------------------------

QByteArray randomBytes() {
    QByteArray bytes;
    std::uint32_t x = 0x2545F491u;  // a fixed seed: the same bytes on every run
    for (int i = 0; i < 4096; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.append(static_cast<char>(x & 0xFF));
    }
    return bytes;
}

struct DamagedCase {
    const char* name;
    QByteArray bytes;  // ignored for the folder case
    bool folder;       // a folder stands where the file should be
    const char* reason;
};

// A whole file as the program saves it: every saved file holds its build number.
const QByteArray kWhole =
    "[General]\nSampleTime=600\nbuildNumber=1813\nstationDriverName1=Roof\n"
    "\n[windowPositions1]\nGraph%20Window=1\n";
const QString kEverySavedFileHolds = QStringLiteral("buildNumber");

const DamagedCase kDamaged[] = {
    {"RandomBytes", randomBytes(), false, nullptr},
    {"NulBytes", QByteArray("[General]\nstationDriverName1=Roof\0\0\0\0=x\n", 40), false,
     "NUL bytes"},
    {"NotUtf8", "[General]\nLocation2=Z\xfcrich\n", false, "not UTF-8"},
    {"ControlCharacters", "[General]\nSampleTime=\x01\x02\x03\n", false, "control characters"},
    {"NotIniLines", "Dear user,\nthis is not a settings file.\n", false, "neither [sections]"},
    {"FolderInItsPlace", {}, true, "folder"},
    // Cut short: what a copy interrupted, or a full disk, leaves. Read on, each would
    // start the program as a new install without a word.
    {"Empty", "", false, "empty"},
    {"OnlyBlankLines", "\n\r\n  \n", false, "empty"},
    {"EndsInsideALine", kWhole.left(kWhole.indexOf("Roof") + 2), false, "inside a line"},
    {"EndsInsideAContinuedLine", "[General]\nbuildNumber=1813\nUserText=first line \\\n", false,
     "inside a line"},
    {"EndsInsideAGroup", kWhole.left(kWhole.indexOf("Graph")), false,
     "inside the group [windowPositions1]"},
    {"LostTheKeysEverySavedFileHolds", kWhole.left(kWhole.indexOf("buildNumber")), false,
     "lost the settings every saved one holds (buildNumber)"},
};

void PrintTo(const DamagedCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedSettingsFile : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedSettingsFile, IsMovedAsideToldAndNeverRewritten) {
    const DamagedCase& c = GetParam();
    const QString file = freshFile();
    if (c.folder) {
        ASSERT_TRUE(QDir().mkpath(file));
        ASSERT_TRUE(qnd::test::writeFile(file + "/inside", "kept"));
    } else {
        ASSERT_TRUE(qnd::test::writeFile(file, c.bytes));
    }
    const QString aside = file + ".bad";
    {
        qnd::Defaults d(file, {kEverySavedFileHolds});
        const qnd::Status status = d.openStatus();
        ASSERT_FALSE(status.ok());
        EXPECT_TRUE(status.message().contains(file)) << status.message().toStdString();
        EXPECT_TRUE(status.message().contains(aside)) << status.message().toStdString();
        if (c.reason) {
            EXPECT_TRUE(status.message().contains(QLatin1String(c.reason)))
                << status.message().toStdString();
        }

        // A new install: nothing of the garbage reads as a setting.
        d.registerDefaults({{"SampleTime", "600"}, {"stationDriverName1", ""}});
        EXPECT_EQ(d.integerForKey("SampleTime"), 600);
        EXPECT_FALSE(d.hasStoredValue("stationDriverName1"));
        d.setString("Speech", "YES");
        ASSERT_TRUE(d.synchronize());
    }
    // The new file holds what was stored since, and nothing of the old bytes.
    EXPECT_EQ(qnd::test::readFile(file), QByteArray("[General]\nSpeech=YES\n"));
    // The old bytes are kept as they were.
    if (c.folder) {
        EXPECT_TRUE(QFileInfo(aside).isDir());
        EXPECT_EQ(qnd::test::readFile(aside + "/inside"), QByteArray("kept"));
    } else {
        EXPECT_EQ(qnd::test::readFile(aside), c.bytes);
    }
    // The new file is taken as it is at the next start.
    qnd::Defaults next(file);
    EXPECT_TRUE(next.openStatus().ok()) << next.openStatus().message().toStdString();
    EXPECT_TRUE(next.boolForKey("Speech"));
}

INSTANTIATE_TEST_SUITE_P(Defaults, DamagedSettingsFile, ::testing::ValuesIn(kDamaged),
                         [](const ::testing::TestParamInfo<DamagedCase>& p) {
                             return std::string(p.param.name);
                         });

// Keys this program does not know (an older or newer version's, a driver's) are
// settings all the same, and so is what an editor adds: the file is read and left
// as it was.
TEST(Defaults, ValidFilesAreReadAndLeftAlone) {
    const QByteArray cases[] = {
        "[General]\n"
        "stationDriverName1=Roof\n"
        "Location2=Z\xc3\xbcrich\n"
        "someFutureSetting=\"quoted, with comma\"\n"
        "com.example.otherDriver.Key=42\n"
        "UserText=first line \\\n"
        "    and its continuation\n"
        "\n"
        "[OtherSection]\n"
        "; a comment\n"
        "x=1\n",
        // a byte-order mark and Windows line ends
        "\xEF\xBB\xBF[General]\r\nstationDriverName1=Roof\r\n",
        kWhole,
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        const QString file = freshFile();
        ASSERT_TRUE(qnd::test::writeFile(file, bytes));
        {
            qnd::Defaults d(file);
            EXPECT_TRUE(d.openStatus().ok()) << d.openStatus().message().toStdString();
            EXPECT_EQ(d.stringForKey("stationDriverName1"), QStringLiteral("Roof"));
        }
        EXPECT_EQ(qnd::test::readFile(file), bytes);
        EXPECT_FALSE(QFileInfo::exists(file + ".bad"));
    }
    // A file the program saved holds the keys every saved file holds.
    {
        const QString file = freshFile();
        ASSERT_TRUE(qnd::test::writeFile(file, kWhole));
        qnd::Defaults d(file, {kEverySavedFileHolds});
        EXPECT_TRUE(d.openStatus().ok()) << d.openStatus().message().toStdString();
        EXPECT_EQ(d.integerForKey("buildNumber"), 1813);
    }
    const QString file = freshFile();
    ASSERT_TRUE(qnd::test::writeFile(file, cases[0]));
    qnd::Defaults d(file);
    EXPECT_EQ(d.stringForKey("Location2"), QStringLiteral("Zürich"));
    EXPECT_EQ(d.integerForKey("com.example.otherDriver.Key"), 42);
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(qnd::test::readFile(file), cases[0]);
}

// A crash or a full disk in the middle of a write must leave the old file: a write
// makes a new file beside it and renames it over the old one, so the old file is
// never opened for writing and no temporary file stays behind.
TEST(Defaults, AWriteReplacesTheFileWholeAndLeavesNothingBeside) {
    const QString file = freshFile();
    qnd::Defaults d(file);
    d.setString("SampleTime", "600");
    ASSERT_TRUE(d.synchronize());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    d.setString("SampleTime", "300");
    ASSERT_TRUE(d.synchronize());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the file was rewritten in place";
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("QND2.conf")});
    EXPECT_EQ(qnd::test::readFile(file), QByteArray("[General]\nSampleTime=300\n"));
}

// ---- Settings that cannot be saved ----

// What keeps the settings file from being written, for as long as it lives; each
// holds for root too (file permissions with root's override taken away, a file in
// the folder's place, a file size limit the system enforces for everyone).
struct Unwritable {
    std::function<void()> undo;
    std::unique_ptr<storetest::ScopedFilePermissions> permissions;
    std::unique_ptr<qnd::test::FileSizeLimit> limit;
    ~Unwritable() {
        limit.reset();
        permissions.reset();
        if (undo) undo();
    }
};

struct UnwritableCase {
    const char* name;
    const char* reason;  // the system's words in the problem told
    void (*make)(const QString& file, Unwritable& unwritable);
};

const UnwritableCase kUnwritable[] = {
    {"ReadOnlyFolder", "Permission denied",
     [](const QString& file, Unwritable& u) {
         const QString folder = QFileInfo(file).path();
         QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
         u.permissions = std::make_unique<storetest::ScopedFilePermissions>();
         u.undo = [folder] {
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
         };
     }},
    {"FileInTheFoldersPlace", "is a file, not a folder",
     [](const QString& file, Unwritable& u) {
         const QString folder = QFileInfo(file).path();
         QDir().rename(folder, folder + ".kept");
         qnd::test::writeFile(folder, "not a folder");
         u.undo = [folder] {
             QFile::remove(folder);
             QDir().rename(folder + ".kept", folder);
         };
     }},
    {"FullDisk", "File too large",
     [](const QString& file, Unwritable& u) {
         u.limit = std::make_unique<qnd::test::FileSizeLimit>(
             static_cast<rlim_t>(QFileInfo(file).size() + 16));
     }},
};

void PrintTo(const UnwritableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnwritableSettings : public ::testing::TestWithParam<UnwritableCase> {};

// The old file stays whole and the changes stay in memory; the program is told once,
// with the file and the system's reason, whether the failed write was its own
// synchronize() or the deferred write after a change.
TEST_P(UnwritableSettings, AreToldOnceWithTheFileAndTheReason) {
    const UnwritableCase& c = GetParam();
    const QString file = freshFile();
    qnd::Defaults d(file);
    d.setString("SampleTime", "600");
    ASSERT_TRUE(d.synchronize());
    const QByteArray saved = qnd::test::readFile(file);
    QStringList told;
    const qnd::Defaults::WriteFailureWatch watch(
        d, [&told](const qnd::Status& problem) { told << problem.message(); });
    {
        Unwritable unwritable;
        c.make(file, unwritable);
        // A long text: the new file is larger than the old one.
        d.setString("UserText", QString(2000, u'x'));
        QCoreApplication::sendPostedEvents();  // the deferred write after the change
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Couldn't write \"%1\": ").arg(file)))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(QLatin1String(c.reason))) << told[0].toStdString();

        d.setString("SampleTime", "300");
        EXPECT_FALSE(d.synchronize());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(told.size(), 1);
        EXPECT_EQ(d.integerForKey("SampleTime"), 300);
    }
    EXPECT_EQ(qnd::test::readFile(file), saved);
    EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("QND2.conf")});

    // Once the folder takes the file again, a write says so, and holds the changes.
    EXPECT_TRUE(d.synchronize());
    qnd::Defaults next(file);
    EXPECT_EQ(next.integerForKey("SampleTime"), 300);
    EXPECT_EQ(next.stringForKey("UserText").size(), 2000);
    EXPECT_EQ(told.size(), 1);

    // Every later write is judged on its own, also one that finds nothing to write.
    d.removeObject("NeverStored");
    EXPECT_TRUE(d.synchronize());
    d.setString("SampleTime", "120");
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(qnd::Defaults(file).integerForKey("SampleTime"), 120);
    EXPECT_EQ(told.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Defaults, UnwritableSettings, ::testing::ValuesIn(kUnwritable),
                         [](const ::testing::TestParamInfo<UnwritableCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(Defaults, AMissingFileIsANewInstall) {
    const QString file = freshFile();
    qnd::Defaults d(file);
    EXPECT_TRUE(d.openStatus().ok());
    EXPECT_FALSE(QFileInfo::exists(file + ".bad"));
}

}  // namespace

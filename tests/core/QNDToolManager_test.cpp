// Registering decoder tools from a scratch Decoders folder, the decoder list as
// another program reads it, finding a tool by name, and place lookups, with tools
// scripted by the tests (including ones that hang).

#include "core/tools/QNDToolManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "core/decoder_fixture.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

using namespace decoder_test;

namespace {

// Tests the tool manager with real child processes: shell scripts are written into a scratch
// Decoders folder, registerDecoders asks each for its version, and lookups then run the registered
// ones with -L. A tool that misses the time limit is kept in a separate late list, and is asked
// again by askLateDecodersAgain or by the next place lookup. Scripts must be in place before
// registerDecoders, and time limits set before the call they should govern: this short one where a
// script hangs, the generous one where a late tool should now answer. Scripts report back through
// marker files, which the tests count or read.
constexpr int kShortLimit_ms = 400;

class QNDToolManagerTest : public ::testing::Test {
protected:
    // The list's path does not depend on the fixture, so a list left by an earlier test is removed
    // first. Otherwise a check that no list was written could fail for the wrong reason.
    QNDToolManagerTest() {
        QFile::remove(QNDToolManager::decoderListPath());
        tools.setLogManager(&log.log);
    }

    // Returns the path of the script, which is what the manager should report as the tool's path.
    QString tool(const QString& name, const QString& body, bool executable = true) {
        return writeShellTool(install.decodersFolder(), name, body, executable);
    }

    // Members are destroyed in reverse order, so the manager goes before the log it points to and
    // before the folder its tools are in.
    ScratchInstall install;
    MemoryLog log;
    QNDToolManager tools;
};

struct RegistrationCase {
    std::string name;
    QString script;
    // When false, the file has a good script but no permission to run, so it must be passed over.
    bool executable;
    bool registered;
};

class RegistrationTest : public QNDToolManagerTest,
                         public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(RegistrationTest, RegistersOnlyToolsThatAnswerProtocolOneWithAName) {
    const RegistrationCase& c = GetParam();
    const QString path = tool(QStringLiteral("tool"), c.script, c.executable);
    tools.registerDecoders();

    // This line is logged even when no tool registers.
    EXPECT_TRUE(log.contains(QStringLiteral("QND ToolManager Version 103.")));
    ASSERT_EQ(tools.getNumberOfDecoders(), c.registered ? 1 : 0) << log.sink.text.toStdString();
    if (c.registered) {
        const DecoderTool& t = tools.decoders().first();
        EXPECT_EQ(t.decoderPath, path);
        EXPECT_EQ(t.decoderName, QStringLiteral("Scripted"));
        EXPECT_EQ(t.decoderVersion, QStringLiteral("2.5"));
        EXPECT_EQ(t.decoderAuthor, QStringLiteral("Tester"));
        EXPECT_EQ(t.decoderComment, QStringLiteral("scripted"));
        EXPECT_TRUE(log.contains(QStringLiteral("Registered Scripted")));
    } else {
        // With no tool registered no list is written at all, not even an empty one. The
        // constructor's removal makes this check meaningful.
        EXPECT_FALSE(QFile::exists(QNDToolManager::decoderListPath()));
    }
}

// Each failing row breaks one condition. A key counts only with something before it, which is why
// the other scripts begin their reply with a line break and the row without one does not register.
// In the last row the name goes to the error stream, so the reply itself has no name.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistrationTest,
    ::testing::Values(
        RegistrationCase{"Good", versionReply("Scripted"), true, true},
        RegistrationCase{"ProtocolVersionTwo", versionReply("Scripted", 2), true, false},
        RegistrationCase{"KeyAtTheVeryFirstCharacter",
                         "printf 'protocolversion: 1 \\ndecodername: \"Scripted\" \\n'\n", true,
                         false},
        RegistrationCase{"NotExecutable", versionReply("Scripted"), false, false},
        RegistrationCase{"NoName", "printf '\\nprotocolversion: 1 \\nauthorname: \"x\" \\n'\n",
                         true, false},
        RegistrationCase{"ErrorStreamIsNotReplyText",
                         "printf '\\nprotocolversion: 1 \\n'\n"
                         "printf 'decodername: \"Scripted\" \\n' >&2\n",
                         true, false}),
    clocklog_test::CaseName());

// Only the protocol version and the name are required. Texts that are absent from the reply become
// empty strings and do not stop the registration.
TEST_F(QNDToolManagerTest, OptionalTextsMissingLeaveThemEmpty) {
    tool(QStringLiteral("bare"), "printf '\\nprotocolversion: 1 \\ndecodername: \"Bare\" \\n'\n");
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 1);
    EXPECT_TRUE(tools.decoders().first().decoderAuthor.isEmpty());
    EXPECT_TRUE(tools.decoders().first().decoderComment.isEmpty());
}

// The tools are written in the order b, a but must be listed as a, b, so the order comes from the
// file names and not from when they were made. The hidden script would answer correctly if it were
// asked, so only its leading dot keeps it out.
TEST_F(QNDToolManagerTest, SkipsHiddenEntriesFoldersAndBrokenLinksAndKeepsNameOrder) {
    tool(QStringLiteral("b_tool"), versionReply("Second"));
    tool(QStringLiteral("a_tool"), versionReply("First"));
    tool(QStringLiteral(".hidden"), versionReply("Hidden"));
    QDir(install.decodersFolder()).mkdir(QStringLiteral("folder"));
    // The target was never made, so the link leads nowhere.
    QFile::link(install.decodersFolder() + QStringLiteral("/missing"),
                install.decodersFolder() + QStringLiteral("/broken"));
    tools.registerDecoders();

    ASSERT_EQ(tools.getNumberOfDecoders(), 2);
    EXPECT_EQ(tools.decoders().at(0).decoderName, QStringLiteral("First"));
    EXPECT_EQ(tools.decoders().at(1).decoderName, QStringLiteral("Second"));
}

TEST_F(QNDToolManagerTest, AHungVersionCallIsEndedAtItsLimitAndTheOthersStillRegister) {
    // With exec the sleep replaces the shell, so ending the tool's process ends the sleep as well
    // and leaves no child behind. The name sorts first, so the good tool is reached only after the
    // hung one has been given up.
    tool(QStringLiteral("a_hangs"), QStringLiteral("exec sleep 1000\n"));
    tool(QStringLiteral("b_good"), versionReply("Good"));
    tools.setTimeLimits(kShortLimit_ms, kShortLimit_ms);
    tools.registerDecoders();

    ASSERT_EQ(tools.getNumberOfDecoders(), 1);
    EXPECT_EQ(tools.decoders().first().decoderName, QStringLiteral("Good"));
    EXPECT_TRUE(log.contains(QStringLiteral("a_hangs did not answer its version call within")));
}

// ---- Tools that were late with their version call ----

constexpr int kGenerousLimit_ms = 20000;

// An answer in time can still be a wrong one, so registered and stillLate are separate: a tool
// that answers with protocol version 2 is neither registered nor late.
struct LateAgainCase {
    std::string name;
    QString secondAnswer;  ///< what the second version call does
    bool registered;
    bool stillLate;
};

class LateAgainTest : public QNDToolManagerTest,
                      public ::testing::WithParamInterface<LateAgainCase> {};

// The script hangs on its first version call and runs secondAnswer on later ones, adding to the
// calls file each time. That file shows how often the tool was really started, which the manager's
// own lists cannot.
TEST_P(LateAgainTest, ALateToolIsAskedAgainOnceEachTimeUntilItAnswers) {
    const LateAgainCase& c = GetParam();
    const QString calls = qnd::test::makeScratchFolder(QStringLiteral("late")) + "/calls";
    const QString path = tool(QStringLiteral("slow"), lateFirstTime(calls, c.secondAnswer));
    tools.setTimeLimits(kShortLimit_ms, kShortLimit_ms);
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 0);
    // Being late is not a refusal: the tool is left out of the decoders, but its path is
    // remembered.
    EXPECT_EQ(tools.lateDecoders(), QStringList{path});
    EXPECT_TRUE(log.contains(QStringLiteral("slow did not answer its version call within")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("It will be asked again when a decoder is next needed.")));

    // A tool that answers in time answers well within this; one that hangs still
    // costs only the short limit.
    if (!c.stillLate) tools.setTimeLimits(kGenerousLimit_ms, kGenerousLimit_ms);
    // The result says whether a tool was registered by this call, not whether one was asked.
    EXPECT_EQ(tools.askLateDecodersAgain(), c.registered);
    EXPECT_EQ(callCount(calls), 2);
    EXPECT_TRUE(
        log.contains(QStringLiteral("Asking the decoder ") + path +
                     QStringLiteral(" again for its version: it did not answer in time when "
                                    "last asked.")));
    ASSERT_EQ(tools.getNumberOfDecoders(), c.registered ? 1 : 0) << log.sink.text.toStdString();
    // Any answer within the limit takes the tool off the late list, even one that is refused.
    EXPECT_EQ(tools.lateDecoders().isEmpty(), !c.stillLate);
    if (c.registered) {
        EXPECT_EQ(tools.getToolPath(QStringLiteral("Slow")), std::optional<QString>(path));
        // The list file is also written when a tool registers late. Registration itself wrote
        // none, as it had no tool to list.
        EXPECT_TRUE(QFile::exists(QNDToolManager::decoderListPath()));
    }

    // Asked once more only while it is still late.
    EXPECT_FALSE(tools.askLateDecodersAgain());
    // Three calls are the registration and two repeats. A tool that answered the first repeat,
    // rightly or wrongly, stays at two.
    EXPECT_EQ(callCount(calls), c.stillLate ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateAgainTest,
    ::testing::Values(LateAgainCase{"AnswersInTime", versionReply("Slow"), true, false},
                      LateAgainCase{"LateAgain", "exec sleep 1000\n", false, true},
                      LateAgainCase{"AnswersWrongly", versionReply("Slow", 2), false, false}),
    clocklog_test::CaseName());

// Sets up two failures that are not lateness: a reply with the wrong protocol version, and a file
// that cannot be started. Neither may be asked again, directly or by a place lookup.
TEST_F(QNDToolManagerTest, OnlyToolsThatWereLateAreAskedAgain) {
    const QString calls = qnd::test::makeScratchFolder(QStringLiteral("wrong")) + "/calls";
    // Adds one line to the file at each call, so the count of 1 below shows that the tool was run
    // at registration only.
    tool(QStringLiteral("a_wrong"),
         QStringLiteral("echo V >> '%1'\n").arg(calls) + versionReply("Wrong", 2));
    const QString noStart = install.decodersFolder() + "/b_nostart";
    qnd::test::writeFile(noStart, "#!/nonexistent/interpreter\n");
    // The file may be executed, so it gets past the check for permission and fails only when the
    // system cannot find its interpreter. That is the path that logs "Couldn't run the decoder".
    QFile::setPermissions(noStart, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    tool(QStringLiteral("c_good"), versionReply("Good"));
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Couldn't run the decoder")));
    EXPECT_TRUE(tools.lateDecoders().isEmpty());

    EXPECT_FALSE(tools.askLateDecodersAgain());
    // A place lookup asks late tools again before it starts, so it is tried here as well. The good
    // tool's script has no lookup part and gives no places.
    EXPECT_TRUE(tools.getLocationLookup(QStringLiteral("L")).isEmpty());
    EXPECT_EQ(callCount(calls), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("Asking the decoder")));
}

// Both tools are late, and each would give its right name on the second call. Alpha comes first in
// name order and is the one wanted, so Beta must not be started: its count stays at 1 and it is
// still late.
TEST_F(QNDToolManagerTest, AskingForOneNameStopsAtTheToolThatGivesIt) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("named"));
    const QString callsA = folder + "/a", callsB = folder + "/b";
    tool(QStringLiteral("a_late"), lateFirstTime(callsA, versionReply("Alpha")));
    const QString b = tool(QStringLiteral("b_late"), lateFirstTime(callsB, versionReply("Beta")));
    tools.setTimeLimits(kShortLimit_ms, kShortLimit_ms);
    tools.registerDecoders();
    ASSERT_EQ(tools.lateDecoders().size(), 2);

    // Raised only now, because the first calls had to run out quickly and the second ones need
    // time to answer.
    tools.setTimeLimits(kGenerousLimit_ms, kGenerousLimit_ms);
    EXPECT_TRUE(tools.askLateDecodersAgain(QStringLiteral("Alpha")));
    EXPECT_EQ(callCount(callsA), 2);
    EXPECT_EQ(callCount(callsB), 1);
    EXPECT_EQ(tools.lateDecoders(), QStringList{b});
}

TEST_F(QNDToolManagerTest, NoSecondVersionCallStartsWhileOneIsWaitedFor) {
    // The second call waits for a file that a main-thread timer writes; before it
    // does, the timer asks the late tools again, as a fetch would meanwhile.
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("nested"));
    const QString calls = folder + "/calls", go = folder + "/go";
    // A file left from an earlier run would let the second call answer without waiting, and the
    // timer might then come too late to test anything.
    QFile::remove(go);
    tool(QStringLiteral("slow"),
         lateFirstTime(calls, QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done\n").arg(go) +
                                  versionReply("Slow")));
    tools.setTimeLimits(kShortLimit_ms, kShortLimit_ms);
    tools.registerDecoders();
    ASSERT_EQ(tools.lateDecoders().size(), 1);

    tools.setTimeLimits(kGenerousLimit_ms, kGenerousLimit_ms);
    // Starts as true so that the test fails if the timer never runs; the nested call must set it
    // to false.
    bool nestedAsked = true;
    // The timer is queued before the outer call and fires inside it, while the manager waits for
    // the tool. The nested call has to return false at once, since only the line after it writes
    // the file that lets the tool answer.
    QTimer::singleShot(0, QCoreApplication::instance(), [&] {
        nestedAsked = tools.askLateDecodersAgain(QStringLiteral("Slow"));
        qnd::test::writeFile(go, "go");
    });
    EXPECT_TRUE(tools.askLateDecodersAgain(QStringLiteral("Slow")));
    EXPECT_FALSE(nestedAsked);
    // One call at registration and one repeat; the nested request started no process.
    EXPECT_EQ(callCount(calls), 2);
    EXPECT_EQ(tools.getNumberOfDecoders(), 1);
}

TEST_F(QNDToolManagerTest, TheMainThreadsTimersRunWhileAToolIsWaitedFor) {
    // The tool answers only once the main thread has done something: a timer of its
    // own makes the file the tool waits for. A blocked thread would never make it.
    const QString go = qnd::test::scratchHome() + QStringLiteral("/go");
    // The scratch home is not this test's own folder, so an old file is removed: with it there,
    // the tool would answer without the timer.
    QFile::remove(go);
    tool(QStringLiteral("waits"),
         QStringLiteral("while [ ! -e '%1' ]; do sleep 0.02; done\n").arg(go) +
             versionReply("Patient"));
    // It must be queued before registerDecoders, which returns only when the tool has answered or
    // its limit has passed.
    QTimer::singleShot(0, QCoreApplication::instance(), [&] { qnd::test::writeFile(go, "go"); });
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 1) << log.sink.text.toStdString();
    EXPECT_EQ(tools.decoders().first().decoderName, QStringLiteral("Patient"));
}

// The script writes its working folder to a file. Both sides are compared without links in the
// path, as canonicalPath resolves them, and trimmed drops the line break that pwd adds.
TEST_F(QNDToolManagerTest, TheVersionCallRunsInTheDecodersFolder) {
    const QString marker = qnd::test::scratchHome() + QStringLiteral("/version-cwd.txt");
    tool(QStringLiteral("tool"),
         QStringLiteral("pwd > '%1'\n").arg(marker) + versionReply("Scripted"));
    tools.registerDecoders();
    EXPECT_EQ(QString::fromUtf8(qnd::test::readFile(marker)).trimmed(),
              QDir(install.decodersFolder()).canonicalPath());
}

TEST_F(QNDToolManagerTest, TheDecoderListReadsBackWithAnotherProgramsPropertyListReader) {
    const QString one = tool(QStringLiteral("one"), versionReply("One"));
    // The characters & and < are reserved in XML, so this name comes back unchanged only if it was
    // escaped when written.
    const QString two = tool(QStringLiteral("two"), versionReply("Two & <more>"));
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 2);

    // Python's plistlib reads the file and prints it as JSON, so a mistake shared by the program's
    // own writer and reader could not hide here.
    const QByteArray json =
        runPython(QStringLiteral("import json, plistlib, sys\n"
                                 "print(json.dumps(plistlib.load(open(sys.argv[1], 'rb'))))\n"),
                  {QNDToolManager::decoderListPath()});
    const QJsonArray list = QJsonDocument::fromJson(json).array();
    ASSERT_EQ(list.size(), 2) << json.toStdString();
    const QJsonObject first = list.at(0).toObject();
    EXPECT_EQ(first.value("decoderPath").toString(), one);
    EXPECT_EQ(first.value("decoderName").toString(), QStringLiteral("One"));
    EXPECT_EQ(first.value("decoderVersion").toString(), QStringLiteral("2.5"));
    EXPECT_EQ(first.value("decoderAuthor").toString(), QStringLiteral("Tester"));
    EXPECT_EQ(first.value("decoderComment").toString(), QStringLiteral("scripted"));
    EXPECT_EQ(list.at(1).toObject().value("decoderPath").toString(), two);
    EXPECT_EQ(list.at(1).toObject().value("decoderName").toString(),
              QStringLiteral("Two & <more>"));
}

// Two tools of one name are both registered. The search goes in list order, so the one from file
// "a" is found, and an unknown name gives no value.
TEST_F(QNDToolManagerTest, GetToolPathGivesTheFirstToolOfAName) {
    const QString first = tool(QStringLiteral("a"), versionReply("Same"));
    tool(QStringLiteral("b"), versionReply("Same"));
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 2);
    EXPECT_EQ(tools.getToolPath(QStringLiteral("Same")), std::optional<QString>(first));
    EXPECT_EQ(tools.getToolPath(QStringLiteral("Other")), std::nullopt);
}

// ---- Place lookup ----

class RecordingProgress : public LocationLookupProgress {
public:
    // Counts one step for each tool asked and one finish for the whole lookup, so two tools should
    // give 2 and 1.
    int increments = 0;
    int finishes = 0;
    void incrementLocationLookupIndicator() override { ++increments; }
    void finishLocationLookupIndicator() override { ++finishes; }
};

// Builds a script that leaves after its version reply unless its first argument is -L, so
// lookupBody runs only for a place lookup.
QString lookupTool(const QString& name, const QString& lookupBody) {
    return versionReply(name) + QStringLiteral("[ \"$1\" = -L ] || exit 0\n") + lookupBody;
}

TEST_F(QNDToolManagerTest, LooksUpWithEveryToolAndReadsItsCompleteRecords) {
    const QString argsFile = qnd::test::scratchHome() + QStringLiteral("/lookup-args.txt");
    // Tool "a" prints three records in different shapes: one spread over lines with a comma in its
    // place, one on a single line without a line break at its end, and one with no url. The last
    // is incomplete and is dropped, so two remain, and with the one from "b" that makes three.
    tool(QStringLiteral("a"),
         lookupTool("Alpha", QStringLiteral("printf '%s|%s|%s' \"$1\" \"$2\" \"$(pwd)\" > '%1'\n"
                                            "printf '\\nservice: \"SvcA\" \\nlocation: \"Sydney, "
                                            "NSW\" \\nurl: \"a://syd\" \\n'\n"
                                            "printf 'service: \"SvcA\" location: \"Syd 2\" "
                                            "url: \"a://syd2\" '\n"
                                            "printf 'service: \"SvcA\" location: \"cut\" \\n'\n")
                                 .arg(argsFile)));
    tool(QStringLiteral("b"), lookupTool("Beta", QStringLiteral("printf '\\nservice: \"SvcB\" "
                                                                "location: \"Sydney\" url: "
                                                                "\"b://1\" \\n'\n")));
    tools.registerDecoders();
    RecordingProgress progress;
    tools.setLookupProgress(&progress);

    const QList<DecoderPlace> found = tools.getLocationLookup(QStringLiteral("Sydney"));
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0].serverName, QStringLiteral("SvcA"));
    EXPECT_EQ(found[0].city, QStringLiteral("Sydney, NSW"));
    EXPECT_EQ(found[0].code, QStringLiteral("a://syd"));
    EXPECT_EQ(found[0].decoderName, QStringLiteral("Alpha"));
    // The number is the tool's position in the decoder list, so both of Alpha's records have 0 and
    // Beta's has 1.
    EXPECT_EQ(found[0].server, 0);
    EXPECT_EQ(found[1].code, QStringLiteral("a://syd2"));
    EXPECT_EQ(found[2].city, QStringLiteral("Sydney"));
    EXPECT_EQ(found[2].server, 1);
    EXPECT_EQ(found[2].decoderName, QStringLiteral("Beta"));
    EXPECT_EQ(progress.increments, 2);
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Looking up Sydney with Alpha.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Looking up Sydney with Beta.")));

    // The place goes in double quotes as one argument; the call runs in QNDTemp.
    const QString temp = qnd::paths::applicationSupport() + QStringLiteral("/QNDTemp");
    EXPECT_EQ(QString::fromUtf8(qnd::test::readFile(argsFile)),
              QStringLiteral("-L|\"Sydney\"|") + QDir(temp).canonicalPath());
}

TEST_F(QNDToolManagerTest, APlaceWithShellCharactersReachesTheToolAsItIs) {
    const QString argsFile = qnd::test::scratchHome() + QStringLiteral("/lookup-arg2.txt");
    tool(QStringLiteral("a"),
         lookupTool("Alpha", QStringLiteral("printf '%s' \"$2\" > '%1'\n").arg(argsFile)));
    tools.registerDecoders();
    // A shell would act on the quote, the semicolon, $( ) and the backquotes. The tool must
    // receive the same characters, with only the double quotes added around them, which shows the
    // place is passed as an argument and not as part of a command line. The script prints no
    // record, so the result is empty.
    const QString place = QStringLiteral("x'; touch /tmp/qnd-should-not-exist; $(id) `id`");
    EXPECT_TRUE(tools.getLocationLookup(place).isEmpty());
    EXPECT_EQ(QString::fromUtf8(qnd::test::readFile(argsFile)), u'"' + place + u'"');
}

TEST_F(QNDToolManagerTest, AHungLookupIsEndedAtItsLimitKeepingItsCompleteRecords) {
    // Prints one complete record and then hangs, so the record is already in the output when the
    // limit ends the tool.
    tool(QStringLiteral("a"),
         lookupTool("Slow", QStringLiteral("printf '\\nservice: \"S\" location: \"L\" url: "
                                           "\"u\" \\n'\nexec sleep 1000\n")));
    tool(QStringLiteral("b"), lookupTool("Quick", QStringLiteral("printf '\\nservice: \"Q\" "
                                                                 "location: \"L\" url: \"q\" "
                                                                 "\\n'\n")));
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 2);
    // Shortened only after registration, so that the version calls have the usual time and just
    // the lookup is cut off.
    tools.setTimeLimits(kShortLimit_ms, kShortLimit_ms);

    const QList<DecoderPlace> found = tools.getLocationLookup(QStringLiteral("L"));
    // The hung tool neither loses its own record nor keeps the next one from being asked.
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].code, QStringLiteral("u"));
    EXPECT_EQ(found[1].code, QStringLiteral("q"));
    EXPECT_TRUE(log.contains(QStringLiteral("Slow did not finish looking up L within")));
}

// One lookup does both steps here: it repeats the version call, registers the tool, and then runs
// it with -L. The script is therefore started three times, and hangs only the first time.
TEST_F(QNDToolManagerTest, APlaceLookupAsksALateToolAgainAndUsesItsAnswer) {
    const QString calls = qnd::test::makeScratchFolder(QStringLiteral("lookup")) + "/calls";
    tool(QStringLiteral("a_late"),
         lateFirstTime(calls, lookupTool("Late", QStringLiteral("printf '\\nservice: \"S\" "
                                                                "location: \"L\" url: \"u\" "
                                                                "\\n'\n"))));
    tools.setTimeLimits(kShortLimit_ms, kShortLimit_ms);
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 0);

    tools.setTimeLimits(kGenerousLimit_ms, kGenerousLimit_ms);
    const QList<DecoderPlace> found = tools.getLocationLookup(QStringLiteral("L"));
    ASSERT_EQ(found.size(), 1) << log.sink.text.toStdString();
    EXPECT_EQ(found[0].decoderName, QStringLiteral("Late"));
    // It was registered during this very lookup and is the only tool, so its position is 0.
    EXPECT_EQ(found[0].server, 0);
    EXPECT_TRUE(tools.lateDecoders().isEmpty());
}

TEST_F(QNDToolManagerTest, AnUnmakeableTempFolderIsLoggedAndThatToolGivesNothing) {
    // This tool would give a complete record if it were run, so an empty result comes from the
    // folder and not from the script.
    tool(QStringLiteral("a"), lookupTool("Alpha", QStringLiteral("printf '\\nservice: \"S\" "
                                                                 "location: \"L\" url: \"u\" "
                                                                 "\\n'\n")));
    tools.registerDecoders();
    // A file where the folder should be.
    const QString temp = qnd::paths::applicationSupport() + QStringLiteral("/QNDTemp");
    // Other lookups may have made the folder already. It has to go before a plain file can take
    // its name, and that file then keeps the folder from being made.
    QDir(temp).removeRecursively();
    ASSERT_TRUE(qnd::test::writeFile(temp, "in the way"));

    EXPECT_TRUE(tools.getLocationLookup(QStringLiteral("L")).isEmpty());
    EXPECT_TRUE(log.contains(
        QStringLiteral("***Error*** Couldn't make directory for temporary files. Path was: ") +
        temp));
    // The path is shared with the other lookup tests, whose tools run in that folder, so the file
    // must not stay behind.
    QFile::remove(temp);
}

}  // namespace

// The import script's line protocol: how output chunks become lines, which lines act,
// what the labels, counters and bar show, and how the end of a run treats the rest.

#include "importer/ImportRunState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "support/CaseNames.h"

namespace qnd::importer {
namespace {

using qnd::test::PrintTo;

// How a case ends after its last chunk. None never calls finish(), so an unterminated tail stays
// unread, while Normal and Aborted call it with false and true.
enum class End { None, Normal, Aborted };

// One conversation with the script and everything the state must show after it. The cases fill the
// fields by position, so reordering them here changes the meaning of every case below.
struct ProtocolCase {
    const char* name;
    // Each element is one dataBack() call, so where the text is split is part of the test: "FILEN"
    // and "AME: a.dat\n" must act together as one line.
    std::vector<QByteArray> chunks;
    End end;
    // The whole label text. A total alone already changes it: "TOTALFILES: 0" gives "File 0 of 1",
    // since no total below one is kept.
    QString file_count;
    // What follows the colon and one more character, whatever that character is, so
    // "FILENAME:name.dat" leaves "ame.dat".
    QString file;
    // The last STATUS or ERROR line with its key. Both kinds write to the same label, so the later
    // one replaces the earlier.
    QString status;
    int errors;
    // Counts BACKUP lines, not names: a bare "BACKUP:" counts too, which is why three lines with
    // one of them empty give 3.
    int backups;
    // A whole percentage, 100 × (count − 1) / total, so the file being read is not yet counted as
    // done: the third of four gives 100 × 2 / 4 = 50.
    int progress;
};

// Labels not named by a case keep their first texts.
const QString kNoCount = QStringLiteral("File ? of ?");

// Holds no state of its own. Each case builds a fresh ImportRunState in the test body, so no
// buffered tail or counter carries over to the next one.
class LineProtocol : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(LineProtocol, ShowsWhatTheLinesSay) {
    const ProtocolCase& c = GetParam();
    ImportRunState state;
    // All chunks go in before finish(), because finish() acts on whatever the last chunk left
    // without a line end.
    for (const QByteArray& chunk : c.chunks) state.dataBack(chunk);
    // finish(false) fills the bar to 100 and then acts on the tail; finish(true) leaves the bar
    // alone but acts on the tail as well. An unterminated "FILECOUNT: 2" of four therefore ends at
    // 25 even after a normal end.
    if (c.end != End::None) state.finish(c.end == End::Aborted);
    EXPECT_EQ(state.fileCountText(), c.file_count);
    EXPECT_EQ(state.fileText(), c.file);
    EXPECT_EQ(state.statusText(), c.status);
    EXPECT_EQ(state.numberOfErrors(), c.errors);
    EXPECT_EQ(state.numberOfBackedUpFiles(), c.backups);
    // Checked after finish(), so for a normal end this is 100 unless the tail held another count.
    EXPECT_EQ(state.progress(), c.progress);
}

// No name generator is given, so GoogleTest numbers the cases by their place. A case put in the
// middle shifts the numbers of those after it, which matters to anyone filtering by number.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineProtocol,
    ::testing::Values(
        ProtocolCase{
            "KeySplitAcrossChunksWaitsForTheRest", {"FILEN"}, End::None, kNoCount, "", "", 0, 0, 0},
        ProtocolCase{"KeySplitAcrossChunksActsOnceWhole",
                     {"FILEN", "AME: a.dat\n"},
                     End::None,
                     kNoCount,
                     "a.dat",
                     "",
                     0,
                     0,
                     0},
        ProtocolCase{
            "TotalZeroCountsAsOne", {"TOTALFILES: 0\n"}, End::None, "File 0 of 1", "", "", 0, 0, 0},
        ProtocolCase{"CountZeroIsTheFirstFile",
                     {"TOTALFILES: 4\nFILECOUNT: 0\n"},
                     End::None,
                     "File 1 of 4",
                     "",
                     "",
                     0,
                     0,
                     0},
        // 100 × 2 / 1 would be 200: the bar is held to its scale.
        ProtocolCase{"CountWithoutTotalHoldsTheBarAtItsTop",
                     {"FILECOUNT: 3\n"},
                     End::None,
                     "File 3 of 1",
                     "",
                     "",
                     0,
                     0,
                     100},
        ProtocolCase{"SecondOfFourIsAQuarter",
                     {"TOTALFILES: 4\nFILECOUNT: 2\n"},
                     End::None,
                     "File 2 of 4",
                     "",
                     "",
                     0,
                     0,
                     25},
        ProtocolCase{"ThirdOfFourIsHalf",
                     {"TOTALFILES: 4\nFILECOUNT: 3\n"},
                     End::None,
                     "File 3 of 4",
                     "",
                     "",
                     0,
                     0,
                     50},
        ProtocolCase{"FourthOfFourIsThreeQuarters",
                     {"TOTALFILES: 4\nFILECOUNT: 4\n"},
                     End::None,
                     "File 4 of 4",
                     "",
                     "",
                     0,
                     0,
                     75},
        ProtocolCase{"NormalEndFillsTheBar",
                     {"TOTALFILES: 4\nFILECOUNT: 4\n"},
                     End::Normal,
                     "File 4 of 4",
                     "",
                     "",
                     0,
                     0,
                     100},
        ProtocolCase{"AbortKeepsTheBar",
                     {"TOTALFILES: 4\nFILECOUNT: 2\n"},
                     End::Aborted,
                     "File 2 of 4",
                     "",
                     "",
                     0,
                     0,
                     25},
        ProtocolCase{"ValueWithoutItsBlankLosesItsFirstCharacter",
                     {"FILENAME:name.dat\n"},
                     End::None,
                     kNoCount,
                     "ame.dat",
                     "",
                     0,
                     0,
                     0},
        ProtocolCase{
            "KeyWithNothingAfterItIsEmpty", {"FILENAME:\n"}, End::None, kNoCount, "", "", 0, 0, 0},
        ProtocolCase{"LineWithoutAColonDoesNothing",
                     {"ERROR\nSTATUS\n"},
                     End::None,
                     kNoCount,
                     "",
                     "",
                     0,
                     0,
                     0},
        ProtocolCase{
            "ColonFirstDoesNothing", {":ERROR: x\n"}, End::None, kNoCount, "", "", 0, 0, 0},
        ProtocolCase{"KeysAreMatchedInCapitalsOnly",
                     {"error: x\nStatus: y\n"},
                     End::None,
                     kNoCount,
                     "",
                     "",
                     0,
                     0,
                     0},
        ProtocolCase{"ErrorShowsTheWholeLineAndCounts",
                     {"ERROR: bad.dat\nERROR: worse.dat\n"},
                     End::None,
                     kNoCount,
                     "",
                     "ERROR: worse.dat",
                     2,
                     0,
                     0},
        ProtocolCase{"StatusShowsTheWholeLine",
                     {"STATUS: 12 samples\n"},
                     End::None,
                     kNoCount,
                     "",
                     "STATUS: 12 samples",
                     0,
                     0,
                     0},
        ProtocolCase{"BackupsCount",
                     {"BACKUP: a\nBACKUP:\nBACKUP: c\n"},
                     End::None,
                     kNoCount,
                     "",
                     "",
                     0,
                     3,
                     0},
        ProtocolCase{"CrLfActsLikeLf",
                     {"TOTALFILES: 4\r\nFILECOUNT: 3\r\nFILENAME: b.dat\r\nSTATUS: ok\r\n"},
                     End::None,
                     "File 3 of 4",
                     "b.dat",
                     "STATUS: ok",
                     0,
                     0,
                     50},
        ProtocolCase{"CrAloneEndsALine",
                     {"FILENAME: one\rSTATUS: two\r"},
                     End::None,
                     kNoCount,
                     "one",
                     "STATUS: two",
                     0,
                     0,
                     0},
        ProtocolCase{"CrLfSplitBetweenChunks",
                     {"STATUS: ok\r", "\nBACKUP: x\n"},
                     End::None,
                     kNoCount,
                     "",
                     "STATUS: ok",
                     0,
                     1,
                     0},
        ProtocolCase{"UnterminatedLastLineWaitsForTheEnd",
                     {"STATUS: done"},
                     End::None,
                     kNoCount,
                     "",
                     "",
                     0,
                     0,
                     0},
        ProtocolCase{"UnterminatedLastLineActsAtTheEnd",
                     {"FILENAME: a\nSTATUS: done"},
                     End::Normal,
                     kNoCount,
                     "a",
                     "STATUS: done",
                     0,
                     0,
                     100},
        // The rest is acted on after the bar was filled, so it can set the bar back.
        ProtocolCase{"UnterminatedCountAfterTheEndSetsTheBarBack",
                     {"TOTALFILES: 4\nFILECOUNT: 2"},
                     End::Normal,
                     "File 2 of 4",
                     "",
                     "",
                     0,
                     0,
                     25},
        ProtocolCase{"UnterminatedLastLineActsAfterAnAbort",
                     {"ERROR: cut off"},
                     End::Aborted,
                     kNoCount,
                     "",
                     "ERROR: cut off",
                     1,
                     0,
                     0},
        ProtocolCase{"NumbersAreTheLeadingDigits",
                     {"TOTALFILES: 10 files\nFILECOUNT: 6.9\n"},
                     End::None,
                     "File 6 of 10",
                     "",
                     "",
                     0,
                     0,
                     50},
        ProtocolCase{"SignedNumberReadsAsZero",
                     {"TOTALFILES: -5\nFILECOUNT: -2\n"},
                     End::None,
                     "File 1 of 1",
                     "",
                     "",
                     0,
                     0,
                     0},
        ProtocolCase{"HugeCountsNeitherWrapNorLeaveTheScale",
                     {"TOTALFILES: 99999999999\nFILECOUNT: 99999999999\n"},
                     End::None,
                     "File 2147483647 of 2147483647",
                     "",
                     "",
                     0,
                     0,
                     99},
        ProtocolCase{"UTF8NamesSurvive",
                     {"FILENAME: r\xc3\xa9sum\xc3\xa9.dat\n"},
                     End::None,
                     kNoCount,
                     QStringLiteral("r\u00e9sum\u00e9.dat"),
                     "",
                     0,
                     0,
                     0}));

// cutLine() works on the caller's buffer: it returns the first line with its terminator and
// removes it from the front. These plain tests stand beside the parameterised suite, whose full
// name is Cases/LineProtocol.
TEST(LineProtocol, CutsAtTheEarlierOfCrAndLfAndKeepsTheRest) {
    QByteArray buffer("a\r\nb\nc");
    // The CR at index 1 comes before the LF at index 2, so the cut falls between the two and the
    // pair is not treated as a unit.
    EXPECT_EQ(cutLine(buffer), QByteArray("a\r"));
    // The LF left from the pair comes out as a line of its own. It has no colon and so does
    // nothing, which is what lets a CR LF pair be split between two chunks.
    EXPECT_EQ(cutLine(buffer), QByteArray("\n"));
    EXPECT_EQ(cutLine(buffer), QByteArray("b\n"));
    // An empty result means that no whole line is left. A blank line cannot be mistaken for it,
    // since that still returns its terminator.
    EXPECT_EQ(cutLine(buffer), QByteArray());
    // The unfinished text must stay in the buffer, where the next chunk can complete it or the end
    // of the run can act on it.
    EXPECT_EQ(buffer, QByteArray("c"));
}

// progressPercent() takes the count first and the total second; swapping them would still compile.
TEST(LineProtocol, ProgressIsMadeInSixtyFourBitsAndHeldToTheScale) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // 100 × (kMax − 1) overflows 32 bits; it must not turn negative.
    EXPECT_EQ(progressPercent(kMax, 1), 100);
    // 100 × 2147483646 / 2147483647 is just under 100 and is cut, not rounded, to 99. So a last
    // file still being read does not show a full bar.
    EXPECT_EQ(progressPercent(kMax, kMax), 99);
    // For the first file the product is 100 × 0, so the result is 0 however large the total.
    EXPECT_EQ(progressPercent(1, kMax), 0);
    // One more than the largest 32-bit value stops at that value instead of wrapping to a negative
    // number.
    EXPECT_EQ(leadingNumber("2147483648"), kMax);
}

}  // namespace
}  // namespace qnd::importer

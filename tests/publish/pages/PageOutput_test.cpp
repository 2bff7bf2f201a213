// The output folder's ends of a page: how a template's bytes are read as text, how
// a page becomes ASCII, which names may be written, and the writing itself.

#include "publish/pages/PageOutput.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include "support/CaseNames.h"
#include "support/TestSupport.h"

namespace pagestest {
namespace {

using qnd::test::PrintTo;

// Exercises the two halves of PageOutput. readTemplate() and toAscii() need no output folder and
// are fed from tables of bytes and text. checkName() and save() work on an object bound to a
// folder and a log callback, and are tested through the OutputFolder fixture, which puts that
// folder one level below a scratch root. A file that got out by one step up would thus land where
// the tests can look for it. Refusals and failed writes are checked by the returned status, the
// logged lines and what is on disk.
struct ReadCase {
    const char* name;
    QByteArray bytes;
    QString text;
};

class TemplateText : public ::testing::TestWithParam<ReadCase> {};

TEST_P(TemplateText, ReadsByItsMarkOrItsBytes) {
    const QString path = qnd::test::makeScratchFolder("read") + "/t.htm";
    ASSERT_TRUE(qnd::test::writeFile(path, GetParam().bytes));
    const qnd::Result<QString> read = PageOutput::readTemplate(path);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value, GetParam().text);
}

// The encoder writes the byte order mark at the start of its first conversion, so each call makes
// a new one.
QByteArray utf16le(const QString& s) {
    QStringEncoder encode(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encode(s);
}

// A mark decides the encoding and is dropped from the text. Without one the bytes are read as
// UTF-8 if they are valid: in the Latin1 case \xe9 would open a three-byte sequence, but a space
// follows, so the text is read as Latin-1. The literal after \xbf is split because the c of "caf"
// would count as another hex digit. An empty template is a success with empty text.
INSTANTIATE_TEST_SUITE_P(
    Encodings, TemplateText,
    ::testing::Values(ReadCase{"Utf8", "caf\xc3\xa9 CT$", QString::fromUtf8("café CT$")},
                      ReadCase{"Utf8WithMark",
                               "\xef\xbb\xbf"
                               "caf\xc3\xa9",
                               QString::fromUtf8("café")},
                      ReadCase{"Utf16WithMark", utf16le(QString::fromUtf8("café CT$")),
                               QString::fromUtf8("café CT$")},
                      ReadCase{"Latin1", "caf\xe9 CT$", QString::fromUtf8("café CT$")},
                      ReadCase{"Empty", "", QString()}));

// The failure must carry a message, since the caller has nothing else to tell why there is no
// page.
TEST(TemplateText, AMissingTemplateIsAFailure) {
    const qnd::Result<QString> read =
        PageOutput::readTemplate(qnd::test::makeScratchFolder("none") + "/missing.htm");
    EXPECT_FALSE(read.ok());
    EXPECT_FALSE(read.status.message().isEmpty());
}

struct AsciiCase {
    const char* name;
    QString page;
    QByteArray ascii;
};

class PageAscii : public ::testing::TestWithParam<AsciiCase> {};

TEST_P(PageAscii, KeepsWhatASCIIHoldsAndReplacesTheRest) {
    EXPECT_EQ(PageOutput::toAscii(GetParam().page), GetParam().ascii);
}

// Characters are taken apart first: é gives e and an accent that is dropped, the ligature gives f
// and i, and the no-break space gives a plain one. A soft hyphen vanishes. What has no ASCII form,
// such as the multiplication sign, becomes a question mark. The character outside the basic plane
// takes two UTF-16 units in a QString but must give one question mark, not two.
INSTANTIATE_TEST_SUITE_P(
    Characters, PageAscii,
    ::testing::Values(AsciiCase{"Ascii", "<p a=\"b\">&amp; x</p>\n", "<p a=\"b\">&amp; x</p>\n"},
                      AsciiCase{"AccentedLetter", QString::fromUtf8("\xc3\xa9"), "e"},
                      AsciiCase{"DecomposedLetter", QString::fromUtf8("e\xcc\x81"), "e"},
                      AsciiCase{"Ligature", QString::fromUtf8("\xef\xac\x81"), "fi"},
                      AsciiCase{"NoBreakSpace",
                                QString::fromUtf8("1\xc2\xa0"
                                                  "2"),
                                "1 2"},
                      AsciiCase{"SoftHyphen",
                                QString::fromUtf8("ab\xc2\xad"
                                                  "cd"),
                                "abcd"},
                      AsciiCase{"MultiplicationSign", QString::fromUtf8("5 \xc3\x97 3"), "5 ? 3"},
                      AsciiCase{"Euro",
                                QString::fromUtf8("\xe2\x82\xac"
                                                  "5"),
                                "?5"},
                      AsciiCase{"OutsideTheBasicPlane",
                                QString::fromUtf8("a\xf0\x9f\x8c\xa7"
                                                  "b"),
                                "a?b"},
                      AsciiCase{"Empty", QString(), ""}));

// ---- Names and writing ----

class OutputFolder : public ::testing::Test {
protected:
    // Names the folder without making it; a test that needs it beforehand makes it itself.
    OutputFolder()
        : root_(qnd::test::makeScratchFolder("output")),
          out_(root_ + "/out", [this](const QString& t) { logged.append(t); }) {}

    // Members are built in the order declared here. out_ has to stay last, because its path is
    // made from root_ and its callback appends to logged.
    QString root_;
    QStringList logged;
    PageOutput out_;
};

struct NameCase {
    const char* name;
    const char* file;
    // The verdict expected from checkName() and save() alike, so the two can't drift apart.
    bool allowed;
};

class OutputNames : public OutputFolder, public ::testing::WithParamInterface<NameCase> {};

TEST_P(OutputNames, OnlyNamesInsideTheFolderMayBeWritten) {
    // save() doesn't make sub-folders, so without this the allowed name sub/page.htm would fail
    // for a reason other than its name.
    QDir().mkpath(root_ + "/out/sub");
    const QString name = QString::fromUtf8(GetParam().file);
    EXPECT_EQ(out_.checkName(name).ok(), GetParam().allowed);
    EXPECT_EQ(out_.save("page", name).ok(), GetParam().allowed);
    if (GetParam().allowed) {
        EXPECT_EQ(logged, QStringList());
        EXPECT_EQ(qnd::test::readFile(root_ + "/out/" + name), "page");
    } else {
        // checkName() and save() each log the refusal, which makes two lines. The assertion also
        // guards the index below.
        ASSERT_EQ(logged.size(), 2);
        EXPECT_EQ(
            logged[0],
            "***Error*** Refused a file name that leads out of the custom web folder: " + name);
        // From root_/out, both ../escaped.htm and sub/../../escaped.htm lead to this path.
        EXPECT_FALSE(QFile::exists(root_ + "/escaped.htm"));
    }
}

// "a..b.htm" is allowed because two dots count as a step up only when they are a whole part of the
// path. An empty name is refused like one that leads outside.
INSTANTIATE_TEST_SUITE_P(Names, OutputNames,
                         ::testing::Values(NameCase{"Plain", "index.htm", true},
                                           NameCase{"InASubFolder", "sub/page.htm", true},
                                           NameCase{"Dots", "a..b.htm", true},
                                           NameCase{"Parent", "../escaped.htm", false},
                                           NameCase{"ParentInside", "sub/../../escaped.htm", false},
                                           NameCase{"Absolute", "/tmp/escaped.htm", false},
                                           NameCase{"Home", "~/escaped.htm", false},
                                           NameCase{"Empty", "", false}));

// The name itself has no step up and would pass as text, so the refusal depends on where the
// linked folder really leads.
TEST_F(OutputFolder, ALinkedSubFolderDoesNotLeadAPageOutOfTheFolder) {
    QDir().mkpath(root_ + "/out");
    QDir().mkpath(root_ + "/elsewhere");
    // The first argument is the target and the second is the link to be made.
    ASSERT_TRUE(QFile::link(root_ + "/elsewhere", root_ + "/out/sub"));
    EXPECT_FALSE(out_.save("page", "sub/escaped.htm").ok());
    EXPECT_FALSE(QFile::exists(root_ + "/elsewhere/escaped.htm"));
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged[0].startsWith("***Error*** Refused a file name"));
}

// The first save finds no out folder, makes it and logs nothing. The second fails as sub is
// missing, and its line gives the full path.
TEST_F(OutputFolder, TheFolderIsMadeButASubFolderIsNot) {
    EXPECT_TRUE(out_.save("a", "index.htm").ok());
    EXPECT_EQ(qnd::test::readFile(root_ + "/out/index.htm"), "a");
    EXPECT_FALSE(out_.save("b", "sub/page.htm").ok());
    EXPECT_EQ(logged, QStringList{"***Error*** Couldn't write temporary custom web file. File "
                                  "was: " +
                                  root_ + "/out/sub/page.htm"});
}

TEST_F(OutputFolder, AFolderThatCannotBeMadeIsLoggedAndNothingWritten) {
    // A plain file under the folder's name keeps the folder from being made.
    ASSERT_TRUE(qnd::test::writeFile(root_ + "/out", "a file in the folder's place"));
    EXPECT_FALSE(out_.save("a", "index.htm").ok());
    EXPECT_EQ(logged, QStringList{"***Error*** Couldn't make directory for temporary custom web "
                                  "files. Path was: " +
                                  root_ + "/out/"});
}

// The second page is shorter on purpose: writing "new" over "old page" without cutting the file
// would leave "new page".
TEST_F(OutputFolder, APageIsReplacedWholeWithNoTemporaryFileLeft) {
    ASSERT_TRUE(out_.save("old page", "index.htm").ok());
    ASSERT_TRUE(out_.save("new", "index.htm").ok());
    EXPECT_EQ(qnd::test::readFile(root_ + "/out/index.htm"), "new");
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // also show up.
    EXPECT_EQ(QDir(root_ + "/out").entryList(QDir::Files | QDir::Hidden), QStringList{"index.htm"});
}

}  // namespace
}  // namespace pagestest

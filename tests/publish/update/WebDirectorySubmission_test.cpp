// The web-directory submission: which addresses are taken, the mail's exact bytes,
// and the sheet each result shows.

#include "publish/update/WebDirectorySubmission.h"

#include <gtest/gtest.h>

#include "support/RecordingMail.h"

namespace {

using namespace qnd::publish::update;

// Submits page addresses through a RecordingMail, which keeps each mail in memory. A page address
// that is too short, or a directory address in a reserved domain, is turned down before any mail
// is made; otherwise the result follows the mail's success, and resultSheet() turns it into a
// title and message. The address here ends in a loopback number and not in a reserved name, so it
// gets as far as the mail.
const QString kDirectory = QStringLiteral("webdirectory@127.0.0.1");

TEST(WebDirectorySubmission, MailsAnAddressLongerThanSevenCharactersWithTheNotes) {
    struct Case {
        const char* address;
        const char* notes;
        SubmissionResult result;
        const char* body;  ///< nullptr: nothing sent
    };
    // The body is the address, three carriage returns and the notes. Empty notes still leave the
    // three returns at the end, and line ends inside the notes go out as typed.
    const Case cases[] = {
        {"", "notes", SubmissionResult::InvalidUrl, nullptr},
        {"http://", "notes", SubmissionResult::InvalidUrl, nullptr},
        {"wx.exam", "notes", SubmissionResult::InvalidUrl, nullptr},
        {"wx.examp", "notes", SubmissionResult::DataSent, "wx.examp\r\r\rnotes"},
        {"http://a", "notes", SubmissionResult::DataSent, "http://a\r\r\rnotes"},
        {"http://wx.example/", "", SubmissionResult::DataSent, "http://wx.example/\r\r\r"},
        {"http://wx.example/", "Two lines\nof notes\r\n", SubmissionResult::DataSent,
         "http://wx.example/\r\r\rTwo lines\nof notes\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        qnd::test::RecordingMail mail;
        EXPECT_EQ(
            submit(mail, kDirectory, QString::fromUtf8(c.address), QString::fromUtf8(c.notes)),
            c.result);
        // A refused address must leave the recorder empty; going on would index a mail that does
        // not exist.
        if (!c.body) {
            EXPECT_TRUE(mail.sent().isEmpty());
            continue;
        }
        ASSERT_EQ(mail.sent().size(), 1);
        EXPECT_EQ(mail.sent()[0].subject, QStringLiteral("webDirectory entry"));
        // Compared as bytes, so a carriage return turned into a line feed would show.
        EXPECT_EQ(mail.sent()[0].content.toUtf8(), QByteArray(c.body));
        EXPECT_EQ(mail.sent()[0].address, kDirectory);
    }
}

TEST(WebDirectorySubmission, AFailedMailOrNoDirectoryAddressIsAnEmailFailure) {
    qnd::test::RecordingMail mail;
    mail.succeed = false;
    EXPECT_EQ(submit(mail, kDirectory, QStringLiteral("http://wx.example/"), QString()),
              SubmissionResult::EmailFailure);
    // The mail was handed over once and failed there; there is no second try.
    EXPECT_EQ(mail.sent().size(), 1);

    // A new recorder that is left to succeed, so the failure comes from the empty directory
    // address alone.
    qnd::test::RecordingMail unaddressed;
    EXPECT_EQ(submit(unaddressed, QString(), QStringLiteral("http://wx.example/"), QString()),
              SubmissionResult::EmailFailure);
}

TEST(WebDirectorySubmission, EachResultHasItsSheet) {
    EXPECT_EQ(resultSheet(SubmissionResult::InvalidUrl).title, QStringLiteral("Invalid URL"));
    EXPECT_EQ(resultSheet(SubmissionResult::InvalidUrl).message,
              QStringLiteral("Please enter the URL to your QND web pages and try again."));
    EXPECT_EQ(resultSheet(SubmissionResult::DataSent).title, QStringLiteral("Data Sent"));
    EXPECT_EQ(resultSheet(SubmissionResult::EmailFailure).title, QStringLiteral("Email failure"));
    EXPECT_EQ(resultSheet(SubmissionResult::EmailFailure).message,
              QStringLiteral("QND could not send your web page information to Quillmoor. Please "
                             "check your email SMTP server settings in QND's preferences (File > "
                             "Preferences..., Mail, SMS and Speech) and then try again."));
    // Shares its title with an ordinary mail failure; only the message tells the user that nothing
    // was sent and that the SMTP settings are not to blame.
    EXPECT_EQ(resultSheet(SubmissionResult::Unreachable).title, QStringLiteral("Email failure"));
    EXPECT_EQ(resultSheet(SubmissionResult::Unreachable).message,
              QStringLiteral("QND could not send your web page information to Quillmoor: the web "
                             "directory's mail address is a placeholder that no mail can reach. "
                             "Nothing was sent."));
}

TEST(WebDirectorySubmission, NothingIsMailedToADomainKeptForExamples) {
    struct Case {
        const char* directory;
        bool unreachable;
    };
    // The reserved name has to be the end of the domain, matched by whole labels. Case and a
    // closing dot do not matter, and subdomains count, as in sites.example.org. "myexample.com",
    // "example.community" and "weather.example.co.uk" only contain the word and are let through.
    const Case cases[] = {
        {"webdirectory@quillmoor.example", true},  // the build's own placeholder
        {"webdirectory@QUILLMOOR.EXAMPLE.", true},
        {"list@example.com", true},
        {"list@sites.example.org", true},
        {"list@host.invalid", true},
        {"list@mail.test", true},
        {"list@localhost", true},
        {"webdirectory@127.0.0.1", false},
        {"list@example.community", false},
        {"list@myexample.com", false},
        {"list@weather.example.co.uk", false},
        {"", false},  // no address at all is the mail service's failure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        // Checks the rule by itself first, then through submit(), which has to obey it.
        EXPECT_EQ(isUnreachableAddress(QString::fromUtf8(c.directory)), c.unreachable);
        qnd::test::RecordingMail mail;
        const SubmissionResult result =
            submit(mail, QString::fromUtf8(c.directory), QStringLiteral("http://wx.example/"), {});
        if (c.unreachable) {
            EXPECT_EQ(result, SubmissionResult::Unreachable);
            EXPECT_TRUE(mail.sent().isEmpty());
        } else {
            // Only "not Unreachable" is asked, because the cases that pass here differ: the empty
            // address ends as a mail failure.
            EXPECT_NE(result, SubmissionResult::Unreachable);
        }
    }
}

}  // namespace

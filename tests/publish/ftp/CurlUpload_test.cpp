// The curl run's parts that need no server: the argument list (no credential ever
// among the arguments), the credentials' quoting in curl's configuration, and the
// words for curl's errors.

#include "publish/ftp/CurlUpload.h"

#include <gtest/gtest.h>

#include <QProcess>

#include "support/TestSupport.h"

namespace {

using qnd::publish::curlArguments;
using qnd::publish::curlCredentials;
using qnd::publish::curlErrorText;
using qnd::publish::curlUploadTarget;

// Every run is bounded: the connection (banner and login included) and the whole
// run, whose limit grows with the bytes sent.
TEST(CurlArguments, OneFileOrTwoBoundedInTimeWithTheCredentialsReadFromStandardInput) {
    struct Case {
        const char* name;
        QString second;
        bool usePort;
        qint64 bytes;
        QStringList expected;
    };
    const QString url = QStringLiteral("ftp://example.invalid/pages/");
    const Case cases[] = {
        {"one file",
         {},
         false,
         4095,
         {"-Y", "10", "-y", "60", "--connect-timeout", "30", "-m", "120", "-T", "index.html", url,
          "-K", "-", "--disable-epsv", "-s", "-S"}},
        {"one file, active mode",
         {},
         true,
         0,
         {"-Y", "10", "-y", "60", "--connect-timeout", "30", "-m", "120", "-T", "index.html", url,
          "-K", "-", "--disable-epsv", "-P -", "-s", "-S"}},
        {"two files of 4 MB",
         QStringLiteral("/w/out/b c.jpg"),
         false,
         4 * 1024 * 1024,
         {"-Y", "10", "-y", "60", "--connect-timeout", "30", "-m", "1144", "-T",
          "{/w/out/index.html,/w/out/b c.jpg}", url, "-K", "-", "--disable-epsv", "-s", "-S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = curlUploadTarget(QStringLiteral("/w/out/index.html"), c.second);
        EXPECT_EQ(curlArguments(target, url, c.usePort, qnd::publish::CurlLimits{}, c.bytes),
                  c.expected);
    }
}

TEST(CurlCredentials, AnyUserAndPasswordReachCurlUnchanged) {
    struct Case {
        QString user;
        QString password;
        QByteArray config;
    };
    const Case cases[] = {
        {"station", "plain", "user = \"station:plain\"\n"},
        {"station", "", "user = \"station:\"\n"},
        {"st ation", "a\"b\\c d#e=f:g", "user = \"st ation:a\\\"b\\\\c d#e=f:g\"\n"},
        {"station", "tab\there\nline\r", "user = \"station:tab\\there\\nline\\r\"\n"},
        {"station", QStringLiteral("\u00e9t\u00e9"), "user = \"station:\xc3\xa9t\xc3\xa9\"\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(curlCredentials(c.user, c.password), c.config) << c.password.toStdString();
}

// What curl itself makes of the configuration: its own trace of the login shows the
// user name and password it sends.
TEST(CurlCredentials, CurlReadsThemBackAsTheyWere) {
    const QString password = QStringLiteral("a\"b\\c d#e=f:g");
    QByteArray out;
    QByteArray err;
    // A closed loopback port: curl gives up at the connection, after reading its
    // configuration; --write-out shows nothing of it, so ask for the parsed options.
    const int rc = qnd::test::runProgram(
        QStringLiteral("/usr/bin/curl"),
        {QStringLiteral("-K"), QStringLiteral("-"), QStringLiteral("--libcurl"),
         QStringLiteral("-"), QStringLiteral("-s"), QStringLiteral("ftp://127.0.0.1:1/")},
        curlCredentials(QStringLiteral("station"), password), &out, &err);
    EXPECT_NE(rc, 0);
    EXPECT_TRUE(out.contains(R"(CURLOPT_USERPWD, "station:a\"b\\c d#e=f:g")")) << out.constData();
}

TEST(CurlErrorText, TheFirstKnownCodeInTheirOrderElseTheUnknownError) {
    struct Case {
        const char* output;
        const char* text;
    };
    const Case cases[] = {
        {"curl: (6) Could not resolve host: nowhere",
         "FTP ERROR (6) - Couldn't resolve host. Check Server, Internet is working and FTP URL."},
        {"curl: (7) Failed to connect to 127.0.0.1 port 9: Connection refused",
         "FTP ERROR (7) - Couldn't connect to host. Server down?"},
        {"curl: (25) Failed FTP upload: 553", "FTP ERROR (25) - Upload failed."},
        {"curl: (28) Operation too slow.", "FTP ERROR (28) - Upload timed out."},
        {"(45)", "FTP ERROR (45) - Local network down."},
        {"curl: (52) Empty reply from server", "FTP ERROR (52) - Server did not reply."},
        {"curl: (67) Access denied: 530",
         "FTP ERROR (67) - Login error - check user name and password."},
        {"curl: (30) FTP: command PORT failed",
         "FTP ERROR (30) - Port Error - turn off PORT mode (quit QND, then set UsePortFTP=NO "
         "under [General] in ~/.config/Quillmoor/QND2.conf)"},
        // The table's order decides, not the order in the output.
        {"curl: (67) then (7)", "FTP ERROR (7) - Couldn't connect to host. Server down?"},
        {"curl: (30) and (25)", "FTP ERROR (25) - Upload failed."},
        // "(6)" is a code of its own, not the start of "(67)".
        {"curl: (67) Access denied",
         "FTP ERROR (67) - Login error - check user name and password."},
        // Further codes a user can act on have words of their own.
        {"curl: (3) URL using bad/illegal format or missing URL",
         "FTP ERROR (3) - The FTP URL is malformed. Check the FTP URL."},
        {"curl: (9) Server denied you to change to the given directory",
         "FTP ERROR (9) - The server refused the folder. Check that the folder in the FTP URL "
         "exists and that the account may write there."},
        {"curl: (18) server did not report OK, got 452",
         "FTP ERROR (18) - The server did not keep the whole file: the transfer was cut short, "
         "or the server's disk is full."},
        {"curl: (55) Send failure: Broken pipe",
         "FTP ERROR (55) - The connection broke while sending. Server down?"},
        {"curl: (56) response reading failed (errno: 115)",
         "FTP ERROR (56) - The connection broke while receiving. Server down?"},
        {"curl: (26) Failed to open/read local data", "FTP ERROR (666) - Unknown FTP error."},
        {"something else", "FTP ERROR (666) - Unknown FTP error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(curlErrorText(QString::fromLatin1(c.output)), QString::fromLatin1(c.text))
            << c.output;
}

}  // namespace

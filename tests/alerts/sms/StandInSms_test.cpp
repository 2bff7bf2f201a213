// The SMS service until the modem is built: it refuses numbers that cannot be
// dialled with the real service's lines, and otherwise says that it cannot send.

#include "alerts/sms/StandInSms.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/TestSupport.h"

namespace {

TEST(StandInSms, ChecksTheNumbersThenSaysItCannotSend) {
    qnd::Defaults settings(qnd::test::makeScratchFolder(QStringLiteral("standin-sms")) +
                           QStringLiteral("/QND2.conf"));
    const QString centreInvalid =
        QStringLiteral("Could not send SMS alert as the SMS center number is not valid.");
    const QString mobileInvalid =
        QStringLiteral("Could not send SMS alert as the mobile telephone number is not valid.");
    struct Case {
        const char* centre;
        const char* mobile;
        QString expected;  // empty: the line that this build cannot send
    };
    const Case cases[] = {
        {"", "07700900123", centreInvalid},
        {"5", "07700900123", centreInvalid},  // one character is not a number to dial
        {"", "", centreInvalid},              // the centre is checked first
        {"01632960000", "", mobileInvalid},
        {"01632960000", "7", mobileInvalid},
        {"01", "07", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.centre) + " / " + c.mobile);
        settings.set(qnd::setting::SMSCentreNumber, QString::fromUtf8(c.centre));
        settings.set(qnd::setting::SMSTelNumber, QString::fromUtf8(c.mobile));
        QStringList lines;
        StandInSms sms([&lines](const QString& line) { lines.append(line); }, settings);
        sms.sendSMS(QStringLiteral("Alert from QND."));
        ASSERT_EQ(lines.size(), 1);
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Could not send SMS alert")));
            EXPECT_NE(lines[0], centreInvalid);
            EXPECT_NE(lines[0], mobileInvalid);
        } else {
            EXPECT_EQ(lines[0], c.expected);
        }
    }
}

TEST(StandInSms, ReadsTheProgramsSettingsByDefault) {
    qnd::Defaults& settings = qnd::Defaults::standard();
    settings.set(qnd::setting::SMSCentreNumber, QString());
    QStringList lines;
    StandInSms sms([&lines](const QString& line) { lines.append(line); });
    sms.sendSMS(QStringLiteral("text"));
    EXPECT_EQ(lines, QStringList({QStringLiteral(
                         "Could not send SMS alert as the SMS center number is not valid.")}));
}

}  // namespace

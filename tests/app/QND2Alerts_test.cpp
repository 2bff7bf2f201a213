// End to end: the real QND2, offscreen in a scratch home against the console
// simulator, with one custom alert whose condition always holds and a real mail
// relay on loopback. The alert's mail must reach the relay, built and addressed as
// a mail program reads it. The first alert tick, two minutes after start-up in the
// program, is brought forward for the test.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include "app/qnd2_fixture.h"
#include "peers/LoopbackRelay.h"
#include "support/TestSupport.h"

namespace qnd::test {

namespace {

// A rule as the rules file holds it: the station location's temperature above
// -100, with its trigger mail.
const char* const kRulesFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<array>
	<dict>
		<key>ruleName</key><string>Always</string>
		<key>condition1</key>
		<dict>
			<key>varmenu</key><integer>1</integer>
			<key>varConditionMenu</key><integer>4</integer>
			<key>varConditionVariable</key><string>-100</string>
		</dict>
		<key>logical1Menu</key><integer>0</integer>
		<key>condition2</key>
		<dict><key>varmenu</key><integer>0</integer><key>varConditionMenu</key><integer>0</integer><key>varConditionVariable</key><string></string></dict>
		<key>logical2Menu</key><integer>0</integer>
		<key>condition3</key>
		<dict><key>varmenu</key><integer>0</integer><key>varConditionMenu</key><integer>0</integer><key>varConditionVariable</key><string></string></dict>
		<key>emailCheckBox</key><integer>1</integer>
		<key>emailTextView</key><string>N$ at L$: T$</string>
		<key>SMSCheckBox</key><integer>0</integer>
		<key>launchCheckBox</key><integer>0</integer>
		<key>launchPath</key><string>Launch Path</string>
		<key>locationMenu</key><integer>0</integer>
	</dict>
</array>
</plist>
)";

class QND2Alerts : public QND2Test {};

}  // namespace

TEST_F(QND2Alerts, ACustomAlertThatHoldsMailsTheRelayAtTheFirstTick) {
    LoopbackRelay relay;
    ASSERT_TRUE(relay.isRunning()) << relay.error().toStdString();
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-alerts-home"));
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Library/QNDData")));
    ASSERT_TRUE(writeFile(home + QStringLiteral("/Library/QNDData/QND rules.plist"), kRulesFile));
    SettingsList settings = quietSettings();
    settings.append({QStringLiteral("Email1"), QStringLiteral("watcher@example.test")});
    settings.append({QStringLiteral("emailFrom"), QStringLiteral("station@example.test")});
    settings.append({QStringLiteral("emailSMTPServer"), QStringLiteral("127.0.0.1")});
    settings.append({QStringLiteral("emailSMTPPort"), QString::number(relay.port())});
    ASSERT_TRUE(writeSettings(home, settings));
    qnd_.setEnvironment(QStringLiteral("QND_ALERT_FIRST_TICK_S"), QStringLiteral("2"));
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(
        pollUntil([&] { return relay.messageCount() >= 1; }, kStartUpLimit_ms + kSamplesLimit_ms))
        << "no alert mail reached the relay\n"
        << diagnosis();
    EXPECT_TRUE(output().contains(QStringLiteral("***Custom Alert 'Always' Triggered***")))
        << diagnosis();

    const QJsonObject mail = parseMail(relay.messagePath(1));
    ASSERT_FALSE(mail.isEmpty());
    const QJsonObject headers = mail.value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("Subject")).toString(),
              QStringLiteral("***QND 'Always' ALERT***"));
    EXPECT_EQ(headers.value(QStringLiteral("To")).toString(),
              QStringLiteral("watcher@example.test"));
    EXPECT_EQ(mail.value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    const QString body = mail.value(QStringLiteral("body")).toString();
    EXPECT_TRUE(
        body.startsWith(QStringLiteral("Message from QND.\n\n***Custom Alert for Local***")))
        << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("Always at Local: "))) << body.toStdString();
    EXPECT_TRUE(body.contains(QStringLiteral("\n\nQND TimeStamp: "))) << body.toStdString();
    // It triggered once: the rule stays triggered while it holds.
    EXPECT_EQ(relay.messageCount(), 1);
}

}  // namespace qnd::test

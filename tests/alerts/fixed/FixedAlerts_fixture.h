#pragma once
// What the fixed alerts' tests and the alert cycle's tests share: the host, mail and
// SMS recorders, a clock the test drives, the time zone pinned to UTC, every alert
// setting at a known value, and the deliveries since the last look as one line.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/CaseNames.h"
#include "support/FakeAlertHost.h"
#include "support/RecordingAlertMail.h"
#include "support/RecordingSms.h"
#include "support/ScopedTimeZone.h"

namespace alertstest {

using qnd::test::PrintTo;

/// 10 March 2024, 12:00:00 UTC.
inline constexpr double kNoonUtc = 1710072000.0;
inline const QString kFirstAddress = QStringLiteral("one@example.org");
inline const QString kSecondAddress = QStringLiteral("two@example.org");

/// Every setting the fixed alerts read, at a known value: both addresses set, every
/// location watched, mail on and SMS and files off for every alert, ice and rain at
/// their first levels, the clear sky at any hour.
inline void resetAlertSettings() {
    namespace s = qnd::setting;
    qnd::Defaults& d = qnd::Defaults::standard();
    d.set(s::Email1, kFirstAddress);
    d.set(s::Email2, kSecondAddress);
    d.set(s::SMSTelNumber, QStringLiteral("+44 7700 900123"));
    d.set(s::UserText, QStringLiteral("Greetings from the hill."));
    d.set(s::iceAlertLocationMenu, 6);
    d.set(s::iceAlertEmail, true);
    d.set(s::iceAlertSMS, false);
    d.set(s::iceAlertLaunch, false);
    d.set(s::iceAlertLaunchPath, QStringLiteral("/home/me/ice.command"));
    d.set(s::rainAlertLocationMenu, 6);
    d.set(s::rainAlertTriggerMenu, 0);
    d.set(s::rainAlertEmail, true);
    d.set(s::rainAlertSMS, false);
    d.set(s::rainAlertLaunch, false);
    d.set(s::rainAlertLaunchPath, QStringLiteral("/home/me/rain.command"));
    d.set(s::skyAlertLocationMenu, 6);
    d.set(s::skyAlertTriggerMenu, 0);
    d.set(s::skyAlertTriggerTimeMenu, 2);
    d.set(s::skyAlertEmail, true);
    d.set(s::skyAlertSMS, false);
    d.set(s::skyAlertLaunch, false);
    d.set(s::skyAlertLaunchPath, QStringLiteral("/home/me/sky.command"));
    d.set(s::RBEmailWhenTriggeredCB, false);
    d.set(s::RBSMSWhenTriggeredCB, false);
    d.set(s::RBUserItemWhenTriggeredCB, false);
    d.set(s::RBUserItemWhenTriggeredPath, QStringLiteral("/home/me/tip.command"));
    d.set(s::RBClearInSecs, 1200);
    d.set(s::RBClearRainRateCB, false);
    d.set(s::RBEmailWhenClearedCB, false);
    d.set(s::RBSMSWhenClearedCB, false);
    d.set(s::RBUserItemWhenClearedCB, false);
    d.set(s::RBUserItemWhenClearedPath, QStringLiteral("/home/me/dry.command"));
}

inline qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

class FixedAlertsTest : public ::testing::Test {
protected:
    FixedAlertsTest() { resetAlertSettings(); }

    /// What was delivered since the last call, in order within each kind: the mails
    /// ("ice warning 1": kind and which address, "mail 2 <subject>" for a plain
    /// mail), then the SMS ("sms Ice Warning": its starred words, else its whole
    /// text), then the files opened ("open
    /// <path>"); joined by ", ".
    QString takeDeliveries() {
        QStringList out;
        const auto calls = mail.calls();
        for (qsizetype i = seenMails_; i < calls.size(); ++i) {
            const auto& c = calls[i];
            QString which = c.address == kFirstAddress    ? QStringLiteral("1")
                            : c.address == kSecondAddress ? QStringLiteral("2")
                                                          : c.address;
            QString line = c.kind + QLatin1Char(' ') + which;
            if (c.kind == QLatin1String("mail")) line += QLatin1Char(' ') + c.name;
            out.append(line);
        }
        seenMails_ = calls.size();
        const QStringList texts = sms.sent();
        static const QRegularExpression starred(QStringLiteral("\\*\\*\\*([^*]+)\\*\\*\\*"));
        for (qsizetype i = seenSms_; i < texts.size(); ++i) {
            const QRegularExpressionMatch m = starred.match(texts[i]);
            out.append(QStringLiteral("sms ") + (m.hasMatch() ? m.captured(1) : texts[i]));
        }
        seenSms_ = texts.size();
        const QStringList files = host.opened();
        for (qsizetype i = seenOpened_; i < files.size(); ++i)
            out.append(QStringLiteral("open ") + files[i]);
        seenOpened_ = files.size();
        return out.join(QStringLiteral(", "));
    }

    qnd::test::ScopedTimeZone utc_{"UTC"};
    qnd::test::FakeAlertHost host;
    qnd::test::RecordingAlertMail mail;
    qnd::test::RecordingSms sms;
    qnd::ManualClock clock{kNoonUtc};

private:
    qsizetype seenMails_ = 0;
    qsizetype seenSms_ = 0;
    qsizetype seenOpened_ = 0;
};

}  // namespace alertstest

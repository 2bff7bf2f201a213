/*
 * Turns the battery byte and voltage of each packet into log entries and administrator mails when
 * they change state. check() first lets a running power test overwrite both values through its
 * references, so the caller and the two checks see the simulated figures. The battery check
 * compares with the last byte seen; the voltage check relies on two flags recording which mails
 * were tried. The mail setting is read afresh on each packet, and host_ refers to the owner's
 * pointer, which is tested before each use.
 */
#include "drivers/NetLoggerDriver/NetLoggerPowerWatch.h"

#include <QDebug>

#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "drivers/api/StationPlugInManagerAPI.h"
#include "platform/CFormat.h"
#include "platform/Defaults.h"

namespace nlgr {

namespace {

// Between 4.2 and 4.5 V nothing is reported, so a voltage wavering around one limit does not flip
// between low and good.
constexpr float kLowVolts = 4.2f;
constexpr float kGoodVolts = 4.5f;
constexpr float kVeryLowVolts = 3.9f;
constexpr float kTurnVolts = 3.7f;
constexpr float kEndVolts = 4.95f;
// Must equal the initial psu_test_step_ in the class, so that later tests run like the first.
constexpr float kStartStep = 0.05f;

constexpr char kPowerSubject[] = "QND Admin Alert (Station Power)";
constexpr char kRestoreSubject[] = "QND Admin Alert (Station Power Restore)";

void console(const QString& line) {
    qInfo().noquote() << line;
}

/// A translated text with its one number filled in. The number goes in by plain
/// replacement, so a translation can never carry a format of its own.
QString withNumber(QString text, const char* token, const QString& number) {
    return text.replace(QLatin1String(token), number);
}

}  // namespace

NetLoggerPowerWatch::NetLoggerPowerWatch(StationPlugInManagerAPI*& host, Localise localise)
    : host_(host), localise_(std::move(localise)) {}

bool NetLoggerPowerWatch::sendPowerEmailSetting() {
    return qnd::Defaults::standard().get(nlgr::settings::kSendPowerEmail);
}

void NetLoggerPowerWatch::check(std::uint8_t& battery, float& volts) {
    if (run_psu_test.load()) powerTestStep(battery, volts);
    checkTXBattStatus(battery);
    checkConsoleBatteryStatus(volts);
}

// Offset and step already hold their start values, from construction or from the end of the last
// test. A call during a test leaves its progress alone.
void NetLoggerPowerWatch::startPowerTest() {
    if (host_) host_->logString(localise_("Power test starting..."));
    run_psu_test.store(true);
}

// With a steady 4.8 V the packets read 4.80, 4.75 and so on down to about 3.65, then 3.80 and up
// again until one exceeds 4.95.
void NetLoggerPowerWatch::powerTestStep(std::uint8_t& battery, float& volts) {
    const float v = volts - psu_test_offset_;
    psu_test_offset_ += psu_test_step_;
    // 0xA5 marks transmitters 1, 3, 6 and 8, and 0x5A the other four. The 3.9 V test must follow
    // the 4.2 V one, as both hold below 3.9 and the last write wins.
    if (v < kLowVolts) battery = 0xA5;
    if (v > kGoodVolts) battery = 0x00;
    if (v < kVeryLowVolts) battery = 0x5A;
    if (v < kTurnVolts) {
        // The simulated voltage turns and climbs back.
        psu_test_offset_ -= 0.2f;
        // Without the extra 0.2 V the next reading would still be under 3.7 V and would reverse
        // the step again.
        psu_test_step_ = -psu_test_step_;
    }
    volts = v;
    if (v > kEndVolts) {
        run_psu_test.store(false);
        if (host_) host_->logString(localise_("Power test finished."));
        // Cleared so that the mails of the test do not keep a real alert, or the next test, from
        // sending its own.
        sent_console_volts_fail_email = false;
        sent_console_volts_good_email = false;
        psu_test_offset_ = 0.0f;
        psu_test_step_ = kStartStep;
    }
}

bool NetLoggerPowerWatch::sendPowerMail(const QString& body, const char* subject_key) {
    const bool sent = host_ && host_->sendAdminEmail(body, localise_(subject_key));
    console(sent ? QStringLiteral("QND: Sent admin email.")
                 : QStringLiteral("QND: Admin email failed."));
    return sent;
}

void NetLoggerPowerWatch::checkTXBattStatus(std::uint8_t battery) {
    if (battery == old_transmitter_battery_status) return;
    if (sendPowerEmailSetting()) {
        console(QStringLiteral(
            "QND Vantage Driver: Detected Tx battery status change, trying to send admin email"));
        QString body;
        if (battery == 0) {
            body = localise_(
                "QND Vantage Driver: ***Station Power Advice*** All transmitter batteries are "
                "good.");
        } else {
            body = localise_(
                "QND Vantage Driver: Station Power Alert. Transmitter battery failure.\n");
            // Bit k stands for transmitter k + 1, bit 0 being the ISS: 0x05 reports the ISS and
            // transmitter 3 as failed.
            for (int k = 0; k < 8; ++k) {
                const bool weak = (battery >> k) & 1;
                if (k == 0) {
                    body += localise_(weak ? "ISS battery - Fail.\n" : "ISS battery - Good.\n");
                } else {
                    body += withNumber(
                        localise_(weak ? "Transmitter %i - Fail.\n" : "Transmitter %i - Good.\n"),
                        "%i", QString::number(k + 1));
                }
            }
        }
        if (host_) host_->logString(body);
        sendPowerMail(body, kPowerSubject);
    }
    // Remembered even with mails switched off, so switching them on later does not report an old
    // change.
    old_transmitter_battery_status = battery;
}

void NetLoggerPowerWatch::checkConsoleBatteryStatus(float volts) {
    // Leaves the flags alone, so a voltage still low when mails are switched on is reported then.
    if (!sendPowerEmailSetting()) return;
    const QString shown = qnd::cformat("%.3f", static_cast<double>(volts));
    if (volts < kLowVolts && !sent_console_volts_fail_email) {
        console(QStringLiteral(
            "QND Vantage Driver: Detected station voltage is low, trying to send admin email"));
        const QString body = withNumber(
            localise_("QND Vantage Driver: ***Station Power Alert*** Station voltage is low - "
                      "actual value is %.3f Volts."),
            "%.3f", shown);
        sendPowerMail(body, kPowerSubject);
        // Set whether or not the mail went out; otherwise a failing mail would be tried again with
        // each packet.
        sent_console_volts_fail_email = true;
        if (host_) host_->logString(body);
    } else if (volts > kGoodVolts && sent_console_volts_fail_email &&
               !sent_console_volts_good_email) {
        console(QStringLiteral(
            "QND: DavisThread: Detected station voltage is now good, trying to send admin email"));
        const QString body = withNumber(
            localise_("QND Vantage Driver: Station Power Advice. Station voltage is now good - "
                      "actual value is %.3f Volts."),
            "%.3f", shown);
        sendPowerMail(body, kRestoreSubject);
        sent_console_volts_good_email = true;
        if (host_) host_->logString(body);
    }
}

}  // namespace nlgr

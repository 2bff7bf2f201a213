#include "alerts/sms/StandInSms.h"

#include <QCoreApplication>
#include <utility>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("modem", text);
}

}  // namespace

StandInSms::StandInSms(LogLine log) : StandInSms(std::move(log), qnd::Defaults::standard()) {}

StandInSms::StandInSms(LogLine log, const qnd::Defaults& settings)
    : log_(std::move(log)), settings_(settings) {}

void StandInSms::sendSMS(const QString&) {
    if (!log_) return;  // nothing to say it through: the message is dropped all the same
    // A number of one character or none cannot be dialled; the message is dropped.
    if (settings_.get(qnd::setting::SMSCentreNumber).size() <= 1) {
        log_(tr("Could not send SMS alert as the SMS center number is not valid."));
        return;
    }
    if (settings_.get(qnd::setting::SMSTelNumber).size() <= 1) {
        log_(tr("Could not send SMS alert as the mobile telephone number is not valid."));
        return;
    }
    log_(
        tr("Could not send SMS alert as this version of QND2 cannot send SMS messages yet "
           "(no modem support); the message was dropped."));
}

/*
 * Composes the alert, daily and test mails, hands them to a mail transport and reports the outcome
 * to the alert host. The mails all pass through sendEmail1, which stamps the text and, under
 * sendMutex_, lets deliver compose the message, fetch the password and send. Alert mails are sent
 * on the caller's thread, which waits for the result; daily and test mails are posted to a mail
 * thread that ensureWorker creates on demand and shutdown ends. set_controller supplies the host,
 * and without one log lines are dropped. Results of the test mail reach the main thread through
 * mainContext_.
 */
#include "alerts/mail/MailManager.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QThread>
#include <cmath>
#include <ctime>
#include <exception>

#include "alerts/mail/MailMessage.h"
#include "alerts/mail/MailTexts.h"
#include "alerts/mail/SmtpPassword.h"
#include "alerts/mail/SmtpTransport.h"
#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/QMMiscLib.h"
#include "platform/QueuedCall.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"

namespace qnd::mail {

namespace {

constexpr DataTypeCode kTemperature = 1;
constexpr DataTypeCode kDewpoint = 2;
constexpr DataTypeCode kPressure = 4;
constexpr DataTypeCode kWindspeed = 5;
constexpr DataTypeCode kRainRate = 7;
constexpr int kSamplesPerDay = 1440;
constexpr int kValuesPerLine = 8;

const Defaults& settings() {
    return Defaults::standard();
}

// Locations count from 0 here and from 1 in the setting keys; a number outside 0 to 2 gives an
// empty name.
QString locationName(int location) {
    if (location < 0 || location > 2) return {};
    return settings().get(setting::Location(location + 1));
}

// A location's name, or "Not In Use" when it is switched off.
QString inUseName(int location) {
    if (!settings().get(setting::LocationInUse(location + 1))) return QStringLiteral("Not In Use");
    return locationName(location);
}

QString userText() {
    return settings().get(setting::UserText);
}

// The hour is local, as the daily mails go by the user's midnight. localtime_r fills a struct
// belonging to this call, so threads do not share a buffer.
int hourOfDay(double t_s) {
    const auto t = static_cast<std::time_t>(std::floor(t_s));
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_hour;
}

// A number for the reader, in the user's locale, without digit grouping.
QString userNumber(double value, int decimals) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

// A table value: plain decimal text of at most 7 significant digits, no trailing
// zeros, no exponent, no "-0". C locale: the tables are data.
QString dataNumber(float value) {
    value += 0.0f;  // -0 becomes 0
    QString text = cformat("%.7g", static_cast<double>(value));
    // %.7g turns to an exponent below 0.0001 and from 10 million up. 0.00005 comes as 5e-05, is
    // printed again as 0.0000500 and loses its end zeros to become 0.00005.
    if (std::isfinite(value) && text.contains(QLatin1Char('e'))) {
        text = cformat("%.7f", static_cast<double>(value));
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        // The point has kept the loop from eating zeros of the whole part: 20000000.0000000 is cut
        // to "20000000." and then to 20000000.
        if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
    return text;
}

// The %@ are filled by position in sendCustom: subject and logBefore take the alert's name; body
// takes the location, the alert's text and the user text; logSent and logFailed take the name and
// then the address. A new set of texts must keep these counts and orders.
struct CustomTexts {
    const char* subject;
    const char* body;
    const char* logBefore;
    const char* logSent;
    const char* logFailed;
};

constexpr CustomTexts kCustomTrigger = {
    "***QND '%@' ALERT***",
    "Message from QND.\n\n***Custom Alert for %@***\n\n%@\n\nUser Text: %@\n<END MESSAGE>",
    "***Custom Alert '%@'*** Sending alert email...",
    "***Custom Alert '%@'*** Email sent to %@ with no error.",
    "***Email: Couldn't send Custom Alert '%@' to %@***. Mail failure.",
};
constexpr CustomTexts kCustomTest = {
    "***QND '%@' Test***",
    "Test Message from QND.\n\n***Custom Alert Test for %@***\n\n%@\n\nUser Text: %@\n\n<END TEST>",
    "***Custom Alert '%@' (Test) *** Sending test alert email...",
    "***Custom Alert '%@'*** Test email sent to %@ with no error.",
    "***Email: Couldn't send Custom Alert test email '%@' to %@***. Mail failure.",
};
constexpr CustomTexts kCustomClear = {
    "***QND '%@' ALERT CLEAR***",
    "Message from QND.\n\n***Custom Alert Clear for %@***\n\n%@\n\nUser Text: %@\n<END MESSAGE>",
    "***Custom Alert '%@' Clear*** Sending alert clear email...",
    "***Custom Alert Clear '%@'*** Email sent to %@ with no error.",
    "***Email: Couldn't send Custom Alert Clear '%@' to %@***. Mail failure.",
};

}  // namespace

// A function-local static is initialised once even when several threads arrive together. The
// object is not deleted here, so its mail thread is ended by shutdown rather than by the
// destructor.
MailManager& MailManager::sharedInstance() {
    // Kept for the process: the alert cycle's thread may still send while the
    // program ends.
    static MailManager* instance = new MailManager();
    return *instance;
}

// Null arguments select the SMTP transport and the Secret Service. lastRunHour_ starts at the
// present hour, so a program started at 00:10 does not take itself to have crossed midnight.
MailManager::MailManager(std::unique_ptr<MailTransport> transport,
                         std::unique_ptr<SmtpPasswordSource> passwords)
    : lastRunHour_(hourOfDay(Clock::shared().now())),
      transport_(transport ? std::move(transport) : std::make_unique<SmtpTransport>()),
      passwords_(passwords ? std::move(passwords)
                           : std::make_unique<SecretServicePasswordSource>()),
      mainContext_(std::make_unique<QObject>()) {
    // The first user may be any thread; the results of the mail thread's work go to
    // the main thread whichever it was.
    if (QCoreApplication* app = QCoreApplication::instance())
        mainContext_->moveToThread(app->thread());
}

MailManager::~MailManager() {
    // The mail thread's work uses this object: it ends first.
    worker_.reset();
}

void MailManager::ensureWorker() {
    if (worker_ || stopped_) return;
    worker_ = std::make_unique<WorkerThread>(QStringLiteral("Mail"));
    // A mail in transit ends within the transport's time limits; the thread is not
    // left running under a destroyed service.
    worker_->setStopLimit(std::chrono::minutes(10));
    worker_->start();
}

// stopped_ is set first, so that ensureWorker makes no new thread afterwards. A thread still busy
// at the limit keeps its worker_ object. Senders on other threads are not held back, as sendEmail1
// does not look at stopped_.
void MailManager::shutdown(std::chrono::milliseconds limit) {
    stopped_ = true;
    if (!worker_) return;
    if (worker_->quitAndWait(limit)) {
        worker_.reset();
    } else {
        console(QStringLiteral("The mail thread is still sending as QND ends."));
    }
}

void MailManager::set_controller(AlertHost* host) {
    host_.store(host);
    if (!host) return;  // the controller goes: nothing more is reported to it
    // Forgets the hour seen under an earlier controller: a 23 left over from it could make the
    // first check after midnight send the daily mails.
    lastRunHour_.store(hourOfDay(Clock::shared().now()));
    // A new controller (tests make several in one process) gets a mail thread again.
    stopped_ = false;
    // Has to follow the reset of stopped_, without which no thread would be made. The password
    // migration runs on that thread, so the caller does not wait for the secret store.
    ensureWorker();
    if (worker_) {
        (void)worker_->post([this] {
            (void)migrateSmtpPassword(Defaults::standard(), SecretStore::shared(),
                                      [this](const QString& line) { log(line); });
        });
    }
}

void MailManager::log(const QString& line) const {
    // host_ is loaded once, so the pointer tested is the pointer used even if set_controller
    // changes it in between.
    if (AlertHost* host = host_.load()) host->do_log_entry(line);
}

void MailManager::console(const QString& line) const {
    if (AlertHost* host = host_.load()) host->consoleTrace(line);
}

// ---- The sender ----

bool MailManager::sendEmail(const QString& subject, const QString& content,
                            const QString& address) {
    if (address.isEmpty()) return false;
    return sendEmail1(subject, content, address, nullptr);
}

bool MailManager::sendEmail1(const QString& subject, const QString& content, const QString& address,
                             QString* reason) {
    if (reason) *reason = QStringLiteral("All OK");
    // Taken before the lock: the stamp says when the mail was written, not when
    // another sender let it through.
    const double now_s = Clock::shared().now();
    // The same instant goes to composeMessage as the message date, so stamp and date agree. The
    // stamp comes after the whole content, its END line included.
    const QString body =
        content + QStringLiteral("\n\nQND TimeStamp: ") + cTimeText(now_s, "%H:%M:%S %d-%b-%y");
    Status status;
    {
        // One mail at a time, whichever threads send: a sender waits here while another's mail is
        // in transit. deliver reads the settings inside the lock, so a waiting mail goes by the
        // settings of its turn.
        QMutexLocker lock(&sendMutex_);
        status = deliver(subject, body, address, now_s);
        if (!status.ok())
            console(fill(QStringLiteral("Mail Failed with error: %@"), {status.message()}));
    }
    if (!status.ok() && reason) *reason = status.message();
    // The host is told after success as well as failure, so a mail that gets through withdraws an
    // earlier failure. The lock is already released here.
    if (AlertHost* host = host_.load()) host->setEmailFail(!status.ok());
    return status.ok();
}

Status MailManager::deliver(const QString& subject, const QString& body, const QString& address,
                            double date_s) {
    // Composing and the envelope checks come first: a sender or recipient they refuse ends the
    // attempt before the password is read or the transport is called. Exceptions become a failed
    // Status, which is what sendEmail1 reports from.
    try {
        const Defaults& s = settings();
        const QString from = s.get(setting::emailFrom);
        const Result<QByteArray> message =
            composeMessage({address, from, subject, body, date_s, {}});
        if (!message.ok()) return message.status;
        const Result<QByteArray> envelopeFrom = envelopeAddress(from, "sender");
        if (!envelopeFrom.ok()) return envelopeFrom.status;
        const Result<QByteArray> envelopeTo = envelopeAddress(address, "recipient");
        if (!envelopeTo.ok()) return envelopeTo.status;

        SmtpRelay relay;
        relay.host = s.get(setting::emailSMTPServer).trimmed();
        relay.port = s.get(setting::emailSMTPPort);
        relay.authenticate = s.get(setting::emailAuth);
        relay.userName = s.get(setting::emailUserName);
        // Asked for anew with each mail and not kept here; without authentication the password
        // source is not asked at all.
        if (relay.authenticate) {
            const SecretResult password = passwords_->read(relay.userName);
            if (!password.ok) {
                if (password.status == SecretResult::Status::NotFound)
                    return Status::notFound(
                        QStringLiteral("No password for the mail server user \"%1\" is stored "
                                       "in the Secret Service: enter it in the preferences.")
                            .arg(relay.userName));
                return Status::ioError(
                    QStringLiteral("The mail server password could not be read: %1")
                        .arg(password.error));
            }
            relay.password = password.secret;
        }
        return transport_->send(relay, envelopeFrom.value, envelopeTo.value, message.value);
    } catch (const std::exception& e) {
        return Status::ioError(
            QStringLiteral("The mail could not be sent: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        return Status::ioError(QStringLiteral("The mail could not be sent: an unknown failure."));
    }
}

// Tells only whether the setting holds any text; the form of the address is not looked at here.
// Numbers other than 1 and 2 give false.
bool MailManager::is_email_address_valid(int which) {
    if (which == 1) return !settings().get(setting::Email1).isEmpty();
    if (which == 2) return !settings().get(setting::Email2).isEmpty();
    return false;
}

// ---- The fixed alerts' mails ----

bool MailManager::iceMail(const QString& address, int location, bool alert) {
    AlertHost* host = host_.load();
    AlertLocationData* station = host ? host->locationData(0) : nullptr;
    AlertLocationData* here = host ? host->locationData(location) : nullptr;
    // The unit of the station's location decides the text for every location.
    const bool celsius = !station || station->get_units(kTemperature) == 0;
    const float temperature = here ? here->get_current_temperature_in_units(!celsius) : 0.0f;
    // ice1 and ice2 are the warning, ice3 and ice4 the alert, the odd ones for Celsius. The
    // temperature above was asked for by the same flag, so number and text agree.
    const char* format = alert ? (celsius ? "ice3" : "ice4") : (celsius ? "ice1" : "ice2");
    const QString body =
        fill(formatText(format), {locationName(location), userNumber(temperature, 1), userText()});
    const bool sent =
        sendEmail(lookUp(alert ? "QND ***ICE ALERT***" : "QND ***Ice Warning***"), body, address);
    if (alert) {
        log(tr(sent ? "***Ice Alert*** Email sent to %@ with no error."
                    : "***Email: Couldn't send Ice Alert to %@***. Mail failure.",
               {address}));
    } else {
        log(tr(sent ? "***Ice Warning*** Email sent to %@ with no error."
                    : "***Email: Couldn't send Ice Warning to %@***. Mail failure.",
               {address}));
    }
    return sent;
}

bool MailManager::ice_email_warning(const QString& address, int location) {
    return iceMail(address, location, false);
}

bool MailManager::ice_email_alert(const QString& address, int location) {
    return iceMail(address, location, true);
}

bool MailManager::rain_email_alert(const QString& address, int location) {
    // For a rate of 2.5 and a unit string of mm the text reads 2.50 mm/h in an English locale.
    // Without a host it stays empty and the mail is still attempted.
    AlertHost* host = host_.load();
    // The station's rain rate, whatever the location.
    const QString rate = host ? userNumber(host->getRealTimeDataConverted(kRainRate), 2) +
                                    QLatin1Char(' ') + host->getUnitsString(kRainRate) +
                                    QStringLiteral("/h")
                              : QString();
    const QString body = fill(formatText("rain1"), {locationName(location), rate, userText()});
    const bool sent = sendEmail(lookUp("QND ***RAIN ALERT***"), body, address);
    log(tr(sent ? "***Rain Alert*** Email sent to %@ with no error."
                : "***Email: Couldn't send Rain Alert to %@***. Mail failure.",
           {address}));
    return sent;
}

bool MailManager::clear_sky_email_alert(const QString& address, int location) {
    AlertHost* host = host_.load();
    const QString now = cTimeText(Clock::shared().now(), "%H:%M:%S %d-%b-%y");
    const QString conditions = host ? host->get_current_str(location) : QString();
    const QString body =
        fill(formatText("clear1"), {locationName(location), now, conditions, userText()});
    const bool sent = sendEmail(lookUp("QND ***CLEAR SKY ALERT***"), body, address);
    log(tr(sent ? "***Clear Sky Alert*** Email sent to %@ with no error."
                : "***Email: Couldn't send Clear Sky Alert to %@***. Mail failure.",
           {address}));
    return sent;
}

// ---- The custom alerts' mails ----

namespace {
// Shared by trigger, test and clear, which differ in their texts only. log is passed in because
// this is a free function while the lines go to the manager's host.
bool sendCustom(MailManager& mail, const CustomTexts& texts, const QString& address, int location,
                const QString& text, const QString& alertName,
                const std::function<void(const QString&)>& log) {
    log(tr(texts.logBefore, {alertName}));
    const bool sent =
        mail.sendEmail(tr(texts.subject, {alertName}),
                       tr(texts.body, {locationName(location), text, userText()}), address);
    log(tr(sent ? texts.logSent : texts.logFailed, {alertName, address}));
    return sent;
}
}  // namespace

bool MailManager::mailCustomAlert(const QString& address, int location, const QString& text,
                                  const QString& alertName, bool test) {
    return sendCustom(*this, test ? kCustomTest : kCustomTrigger, address, location, text,
                      alertName, [this](const QString& line) { log(line); });
}

bool MailManager::mailCustomAlertClear(const QString& address, int location, const QString& text,
                                       const QString& alertName) {
    return sendCustom(*this, kCustomClear, address, location, text, alertName,
                      [this](const QString& line) { log(line); });
}

void MailManager::mailCustomAlerts(int location, const QString& text, const QString& alertName,
                                   bool test) {
    // Each address in use gets a mail and log lines of its own, and a failure at the first does
    // not keep the second from being tried.
    if (is_email_address_valid(1))
        mailCustomAlert(settings().get(setting::Email1), location, text, alertName, test);
    if (is_email_address_valid(2))
        mailCustomAlert(settings().get(setting::Email2), location, text, alertName, test);
}

void MailManager::mailCustomAlertsClear(int location, const QString& text, const QString& alertName,
                                        bool) {
    if (is_email_address_valid(1))
        mailCustomAlertClear(settings().get(setting::Email1), location, text, alertName);
    if (is_email_address_valid(2))
        mailCustomAlertClear(settings().get(setting::Email2), location, text, alertName);
}

// ---- The daily mails ----

bool MailManager::check_email_test() {
    const double now_s = Clock::shared().now();
    const int hour = hourOfDay(now_s);
    // Midnight is seen as a step from hour 23 to hour 0 between two consecutive calls: 23:59
    // stores 23, 00:00 passes, and 00:01 finds 0 stored and does not. This needs a call during
    // hour 23 and the next one during hour 0.
    if (!(lastRunHour_.load() == 23 && hour == 0)) {
        lastRunHour_.store(hour);
        return false;
    }
    // Stored before the posting, so a refused post is not tried again at the next call.
    lastRunHour_.store(0);
    // Both times are fixed here, so the mail names the moment of this check and not the one at
    // which the mail thread gets to it. The earlier time lies 86400 seconds, or 24 hours, back.
    const QString nowText = cTimeText(now_s, lookUp("%H:%M:%S %d-%b-%y").toUtf8().constData());
    const QString earlierText =
        cTimeText(now_s - 86400.0, lookUp("%H:%M on %d-%b-%y").toUtf8().constData());
    const QString email1 = settings().get(setting::Email1);
    const QString email2 = settings().get(setting::Email2);
    ensureWorker();
    // The strings are copied into the job, whereas runDailyMails reads its switches and the user
    // text when it runs. The destructor ends the thread first, which keeps this valid for the job.
    // A result of true means queued, not sent.
    if (!worker_ || !worker_->post([this, nowText, earlierText, email1, email2] {
            runDailyMails(nowText, earlierText, email1, email2);
        })) {
        console(QStringLiteral("The daily mails were not sent: the mail thread has stopped."));
        return false;
    }
    return true;
}

void MailManager::runDailyMails(const QString& nowText, const QString& earlierText,
                                const QString& email1, const QString& email2) {
    if (settings().get(setting::DailyTestEmail)) {
        if (!email1.isEmpty()) send_24_hour_test(email1);
        if (!email2.isEmpty()) send_24_hour_test(email2);
    }
    // A bit mask, bit 0 for location 0 up to bit 2 for location 2: 5 is binary 101 and picks
    // locations 0 and 2. Zero means no data mail.
    const int menu = settings().get(setting::emailDataMenu);
    if (menu == 0) return;
    console(lookUp("Processing Daily Data for email..."));
    QString data = lookUp("QND Daily Data Message posted at ") + nowText +
                   lookUp(
                       "\n\nNote: The latest sample is last in these tables. The first data "
                       "entry per table corresponds to ") +
                   earlierText;
    for (int location = 0; location < 3; ++location)
        if (menu & (1 << location)) data += createDataForLocation(location);
    if (!email1.isEmpty()) send_data(email1, data);
    if (!email2.isEmpty()) send_data(email2, data);
    console(lookUp("Daily Data Email done."));
}

void MailManager::send_24_hour_test(const QString& address) {
    const QString body =
        fill(formatText("mail1"), {inUseName(0), inUseName(1), inUseName(2), userText()});
    const bool sent = sendEmail(lookUp("QND Daily Email"), body, address);
    log(tr(sent ? "Email: Daily Email sent to %@ with no error"
                : "***Email: Couldn't send Daily Test Email to %@***. Mail failure.",
           {address}));
}

void MailManager::send_data(const QString& address, const QString& data) {
    const QString body =
        data + lookUp("\n\nUser Text: ") + userText() + lookUp("\n\nEND MESSAGE\n");
    const bool sent = sendEmail(lookUp("QND Daily Data Email"), body, address);
    log(tr(sent ? "Email: Daily Data Email sent to %@ with no error"
                : "***Email: Couldn't send Daily Data Email to %@***. Mail failure.",
           {address}));
}

QString MailManager::createDataForLocation(int location) {
    QString out = lookUp("\n\nData for ") + tr("%@ follows", {locationName(location)});
    struct Table {
        const setting::Key<bool>& wanted;
        const char* heading;
        DataTypeCode code;
    };
    // The order here is the order in the mail. A quantity that is switched on keeps its heading
    // even when the location has no data and getDataString returns an empty text.
    const Table tables[] = {
        {setting::emailTemperature, "\n\nTemperature\n", kTemperature},
        {setting::emailDewpoint, "\n\nDewpoint\n", kDewpoint},
        {setting::emailWindspeed, "\n\nWindspeed\n", kWindspeed},
        {setting::emailPressure, "\n\nPressure\n", kPressure},
    };
    for (const Table& t : tables)
        if (settings().get(t.wanted)) out += lookUp(t.heading) + getDataString(t.code, location);
    return out;
}

QString MailManager::getDataString(DataTypeCode code, int location) {
    AlertHost* host = host_.load();
    AlertLocationData* data = host ? host->locationData(location) : nullptr;
    if (!data) return {};
    QString out;
    out.reserve(kSamplesPerDay * 6);
    // Index 1439 is the oldest sample and 0 the latest, so counting down writes the table in time
    // order. count runs the other way, from 1, to place the line breaks.
    for (int index = kSamplesPerDay - 1, count = 1; index >= 0; --index, ++count) {
        // A minute that holds no value of the quantity leaves its cell empty: any
        // number there would read as a measurement.
        if (const std::optional<float> held = data->get_data_converted_at_index(code, index)) {
            float value = *held;
            // Pressure keeps its fraction; the rest are whole numbers.
            if (code != kPressure) value = QMMiscLib::QMroundf(value);
            out += dataNumber(value);
        }
        // Written for empty cells too, which keeps each minute in its column. Cells 8, 16 and so
        // on end a line; 1440 is 180 times 8, so the table closes with a line break.
        out += count % kValuesPerLine == 0 ? QLatin1Char('\n') : QLatin1Char('\t');
    }
    return out;
}

// ---- The test mail ----

void MailManager::test_email(const QString& address, QObject* context,
                             std::function<void(const MailTestResult&)> done) {
    // Remembered apart, since a null receiver alone could mean either that no context was given or
    // that it has been destroyed. Without a context done is called regardless; when a given one
    // has gone, the result is dropped.
    const bool guarded = context != nullptr;
    QPointer<QObject> receiver(context);
    // Runs on the main thread; `receiver` is only looked at there.
    auto report = [this, guarded, receiver, done](const MailTestResult& result) {
        (void)queueCall(mainContext_.get(), [guarded, receiver, done, result] {
            if (!guarded || receiver) done(result);
        });
    };

    MailTestResult result;
    result.address = address;
    // Nothing is sent for an empty address; done still gets a result, marked as sent and with
    // showSheet off.
    if (address.isEmpty()) {
        result.sent = true;
        result.showSheet = false;
        result.title = lookUp("Mail Test OK");
        result.reason = QStringLiteral("All OK");
        report(result);
        return;
    }
    // Built on the caller's thread, so the mail shows the names and the user text as they were
    // when the test was asked for.
    const QString body =
        fill(formatText("test1"), {inUseName(0), inUseName(1), inUseName(2), userText()});
    ensureWorker();
    // The job changes its own copy of result, hence mutable; the outer one stays as it was for the
    // case that the post is refused.
    const bool posted = worker_ && worker_->post([this, address, body, result, report]() mutable {
        QString reason;
        // This subject is not translated: the relay's user finds it by it.
        result.sent = sendEmail1(QStringLiteral("QND Test Email"), body, address, &reason);
        result.reason = reason;
        result.showSheet = true;
        if (result.sent) {
            log(tr("Test email sent to %@ OK.", {address}));
            result.title = lookUp("Mail Test OK");
            result.message = tr("QND has successfully sent a test email to %@.", {address});
        } else {
            log(lookUp("Email: Test failed. Couldn't send error."));
            result.title = lookUp("Mail Test Failed");
            result.message = fill(formatText("test2"), {address}) + QStringLiteral("\n\n") + reason;
        }
        report(result);
    });
    // Covers a worker_ that is null after shutdown as well as a refused post. The result goes
    // through report here too, so done gets its answer by the same route as after a real attempt.
    if (!posted) {
        result.showSheet = true;
        result.reason = QStringLiteral("The mail service has stopped as QND ends.");
        result.title = lookUp("Mail Test Failed");
        result.message =
            fill(formatText("test2"), {address}) + QStringLiteral("\n\n") + result.reason;
        report(result);
    }
}

}  // namespace qnd::mail

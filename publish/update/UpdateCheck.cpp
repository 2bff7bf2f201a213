/*
 * Fetches a property list from the update site, reads a version number from it and announces a
 * version newer than the running program. A check runs in one blocking call: fetch, parse,
 * compare, show, mail, then store the announced version. That stored number is the only state
 * carried from one check to the next, and it stops a repeated notice. Progress lines go to the
 * log, while the detail of a failure goes to the console.
 */
#include "publish/update/UpdateCheck.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "alerts/MailService.h"
#include "platform/Defaults.h"
#include "platform/ProgramVersion.h"
#include "platform/PropertyList.h"
#include "platform/SettingsCatalogue.h"

namespace qnd::publish::update {

namespace {

// The context "QND2" must match the one in the translation files; without a matching entry the
// English text comes back unchanged.
QString tr(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

/// The integer value of the feed's "vers", as a number object gives it: a real is
/// cut to its integer part, a numeric string read from its start.
int versionOf(const QVariant& vers) {
    // Both int limits are exact in a double, so clamping against them before the cast loses
    // nothing.
    constexpr double lo = std::numeric_limits<int>::min();
    constexpr double hi = std::numeric_limits<int>::max();
    switch (vers.typeId()) {
        case QMetaType::QString:
            return qnd::Defaults::textToInt(vers.toString());
        case QMetaType::Bool:
            return vers.toBool() ? 1 : 0;
        case QMetaType::Double: {
            const double d = vers.toDouble();
            // NaN passes through clamp unchanged, and casting it to int is undefined, so it is
            // answered first.
            if (std::isnan(d)) return 0;
            // 2.9 becomes 2, -2.9 becomes -2, and 3e10 is held at 2147483647 because casting a
            // double outside the int range is undefined.
            return static_cast<int>(std::clamp(std::trunc(d), lo, hi));
        }
        default:
            // Integers of other widths are clamped instead of wrapped: 5000000000 gives
            // 2147483647. A type that cannot be converted gives 0.
            return static_cast<int>(std::clamp<qlonglong>(
                vers.toLongLong(), static_cast<qlonglong>(lo), static_cast<qlonglong>(hi)));
    }
}

}  // namespace

// The path brings its own leading slash, so the site is expected without one at its end.
QString feedUrl(const QString& site) {
    return site + QStringLiteral("/2112/QNDOrla_update.xml");
}

QString productPageUrl(const QString& site) {
    return site + QStringLiteral("/QND/");
}

// Turns Qt's asynchronous request into a blocking call by running a local event loop until the
// reply finishes, the deadline passes or the body grows too long. Failures come back as a status
// with an empty body.
Result<QByteArray> fetchOverHttp(const QString& url, double limit_s) {
    const QUrl address(url);
    // QUrl accepts a relative address as valid, so the scheme is tested separately.
    if (!address.isValid() || address.scheme().isEmpty())
        return {Status::invalidData(QStringLiteral("\"%1\" is no usable address.").arg(url)), {}};

    // Made, used and destroyed on the calling thread: a worker may call this while
    // the main thread is busy or blocked.
    QNetworkAccessManager manager;
    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Declared after the manager and therefore destroyed before it. The manager is the reply's
    // parent and would otherwise delete it first, leaving this pointer to delete it again.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool timedOut = false;
    bool tooLong = false;
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64) {
                         // Stops the transfer while it is running, so an oversized reply is not
                         // collected to its end.
                         if (received > kMaxFeedBytes) {
                             tooLong = true;
                             loop.quit();
                         }
                     });
    // The upper bound of one day is 86,400,000 ms, which fits the timer's int; 2.5 seconds becomes
    // 2500 and a negative limit becomes 0.
    const double limit_ms = std::clamp(limit_s * 1000.0, 0.0, 24.0 * 3600.0 * 1000.0);
    deadline.start(static_cast<int>(limit_ms));
    // A quit sent before exec has no effect, so entering the loop with a finished reply would wait
    // for the deadline.
    if (!reply->isFinished()) loop.exec();
    deadline.stop();

    if (timedOut || tooLong) {
        // abort emits finished synchronously, which calls quit on the loop; the loop still exists
        // here and is no longer running, so this does nothing.
        reply->abort();
        return {
            Status::ioError(
                timedOut
                    ? QStringLiteral("No answer from %1 within %2 seconds.").arg(url).arg(limit_s)
                    : QStringLiteral("The reply from %1 is longer than %2 bytes.")
                          .arg(url)
                          .arg(kMaxFeedBytes)),
            {}};
    }
    if (reply->error() != QNetworkReply::NoError)
        return {Status::ioError(QStringLiteral("%1: %2").arg(url, reply->errorString())), {}};
    QByteArray body = reply->readAll();
    // Checks the bytes actually read, whatever progress was reported. A body of exactly
    // kMaxFeedBytes is accepted.
    if (body.size() > kMaxFeedBytes)
        return {Status::invalidData(QStringLiteral("The reply from %1 is longer than %2 bytes.")
                                        .arg(url)
                                        .arg(kMaxFeedBytes)),
                {}};
    return {Status::success(), std::move(body)};
}

// Options without a fetcher keep their time limit and get fetchOverHttp, so a check can call fetch
// untested. The two line sinks get no such replacement and are called untested as well, so both
// must be callable.
UpdateCheck::UpdateCheck(qnd::Defaults& settings, UpdateNotice& notice, MailService& mail,
                         LineSink log, LineSink console, Options options)
    : settings_(settings),
      notice_(notice),
      mail_(mail),
      log_(std::move(log)),
      console_(std::move(console)),
      options_(options.fetch ? std::move(options)
                             : Options{options.limit_s, FeedFetcher(&fetchOverHttp)}) {}

UpdateCheck::UpdateCheck(qnd::Defaults& settings, UpdateNotice& notice, MailService& mail,
                         LineSink log, LineSink console)
    : UpdateCheck(settings, notice, mail, std::move(log), std::move(console), Options{}) {}

// Each early return leaves the stored version untouched, so a failed or fruitless check never
// suppresses a later announcement.
UpdateCheck::Outcome UpdateCheck::checkForUpdate() {
    using namespace qnd::setting;
    if (!settings_.get(checkUpdates)) return Outcome::Off;
    log_(tr("Checking with Quillmoor for application updates..."));

    const QString url = feedUrl(settings_.get(makerSite));
    const Result<QByteArray> feed = options_.fetch(url, options_.limit_s);
    QString problem;
    // Only chooses between the two log lines below; both kinds of failure return the same outcome.
    bool reached = true;
    QVariantMap dictionary;
    if (!feed.ok()) {
        problem = feed.status.message();
        reached = false;
    } else {
        const PropertyListResult parsed = parsePropertyList(feed.value);
        if (!parsed.ok())
            problem =
                QStringLiteral("%1 is no property list: %2").arg(url, parsed.status.message());
        else if (parsed.value.typeId() != QMetaType::QVariantMap)
            problem = QStringLiteral("%1 holds no dictionary.").arg(url);
        else
            dictionary = parsed.value.toMap();
    }
    if (!problem.isEmpty()) {
        // The log window keeps its one line; why the feed was unusable goes to the console.
        console_(QStringLiteral("QND: Update: ") + problem);
        // Nothing was learnt about updates: saying none were found would be untrue.
        log_(reached ? tr("Could not check for application updates: the update site's answer "
                          "was not understood.")
                     : tr("Could not check for application updates: the update site could not "
                          "be reached."));
        return Outcome::NothingUsable;
    }

    const auto vers = dictionary.constFind(QStringLiteral("vers"));
    // A dictionary without a version ends the check with no further log line; only the outcome
    // tells it apart.
    if (vers == dictionary.constEnd()) return Outcome::NoVersion;
    const int version = versionOf(*vers);
    const QVariant info = dictionary.value(QStringLiteral("versInfo"));
    // Release text of another type is dropped, and the update is still announced with an empty
    // text.
    const QString releaseText = info.typeId() == QMetaType::QString ? info.toString() : QString();

    if (version <= qnd::program::kVersionDigits) {
        log_(tr("No application updates found."));
        return Outcome::NotNewer;
    }
    // Tests for equality, not order: with 700 stored, a feed offering 701 is announced, and so is
    // 699 if it is still above the running version.
    if (version == settings_.get(displayedUpdateVersion)) {
        log_(tr("Update found, previously notified user."));
        return Outcome::AlreadyShown;
    }

    log_(tr("Update found."));
    notice_.showUpdate(releaseText);
    // The mail's result is not looked at. The version is stored either way, so a failed mail is
    // not tried again for that version.
    if (settings_.get(sendAdminEmail)) mailAdministrator();

    // Stored at once, so that a version is announced once even across a crash.
    settings_.set(displayedUpdateVersion, version);
    if (!settings_.synchronize())
        log_(tr("The settings file \"%1\" could not be written: this update may be announced "
                "again.")
                 .arg(settings_.filePath()));
    return Outcome::Shown;
}

// Runs only after a new version has been shown, and reports success or failure to the console
// alone.
void UpdateCheck::mailAdministrator() {
    console_(QStringLiteral("QND: update sending admin email."));
    const bool sent = mail_.sendEmail(
        tr("QND Update available."),
        tr("QND update: An update to QND is now available, please check QND for more details."),
        settings_.get(qnd::setting::Email1));
    console_(sent ? QStringLiteral("QND: Update: Sent update notification email.")
                  : QStringLiteral("QND: Update: Failed to send update notification email."));
}

}  // namespace qnd::publish::update

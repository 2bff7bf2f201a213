#pragma once
// The check for a newer release: reads the maker's small property-list feed and,
// when it names a version above this program's, tells the user once per version
// (the update window, through UpdateNotice) and can mail the administrator. On
// this system nothing is downloaded or installed; the check only tells.
//
// The feed is "<makerSite>/2112/QNDOrla_update.xml", a dictionary whose "vers"
// (integer) is the newest version and whose "versInfo" (string) is the release
// text. A feed that cannot be had within the time limit (no connection, no file,
// a server that stalls, not a property-list dictionary) counts as no update.
//
// Thread-safety: checkForUpdate() runs on the caller's thread (a worker) and holds
// it for the feed read (at most the time limit) and the mail; the thread needs no
// running event loop. The notice must hand the text over to the main thread itself.

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/Status.h"

class MailService;

namespace qnd {
class Defaults;
}

namespace qnd::publish::update {

/// Where the update window's text goes: the window side posts it to the main thread.
class UpdateNotice {
public:
    virtual ~UpdateNotice() = default;
    /// Shows the update window with `releaseText` as plain text. Called on the
    /// checking thread.
    virtual void showUpdate(const QString& releaseText) = 0;
};

/// The feed's address on the maker's site `site` ("http://host").
QString feedUrl(const QString& site);
/// The product page on the maker's site `site`.
QString productPageUrl(const QString& site);

/// Reads `url` whole over HTTP on the calling thread, giving up after `limit_s`
/// seconds in all (a server that accepts and never answers included). A reply
/// other than a 2xx with its body, or a body beyond kMaxFeedBytes, fails.
using FeedFetcher = std::function<Result<QByteArray>(const QString& url, double limit_s)>;
inline constexpr qint64 kMaxFeedBytes = 1 << 20;
Result<QByteArray> fetchOverHttp(const QString& url, double limit_s);

class UpdateCheck {
public:
    using LineSink = std::function<void(const QString& line)>;

    /// What one check came to.
    enum class Outcome {
        Off,            ///< checkUpdates is off: nothing read, nothing logged
        NothingUsable,  ///< no feed, or not a dictionary
        NoVersion,      ///< a dictionary without "vers": nothing logged or stored
        NotNewer,       ///< the feed's version is this program's or older
        AlreadyShown,   ///< the version was shown to the user before
        Shown,          ///< the window was shown and the version stored
    };

    struct Options {
        /// The whole feed read's limit.
        double limit_s = 30.0;
        /// Reads the feed; fetchOverHttp unless a test gives its own.
        FeedFetcher fetch;
    };

    /// `log` takes the log window's lines (the caller hands them to the main thread
    /// without waiting), `console` the console's. Everything given must outlive the
    /// check.
    UpdateCheck(qnd::Defaults& settings, UpdateNotice& notice, MailService& mail, LineSink log,
                LineSink console, Options options);
    UpdateCheck(qnd::Defaults& settings, UpdateNotice& notice, MailService& mail, LineSink log,
                LineSink console);

    /// One check; see the file's comment.
    Outcome checkForUpdate();

private:
    void mailAdministrator();

    qnd::Defaults& settings_;
    UpdateNotice& notice_;
    MailService& mail_;
    const LineSink log_;
    const LineSink console_;
    const Options options_;
};

}  // namespace qnd::publish::update

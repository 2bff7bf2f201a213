#include "alerts/mail/SmtpTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace qnd::mail {

namespace {

// libcurl's process-wide set-up is not safe to run twice at once: once, on the
// first send, whichever thread makes it.
CURLcode globalInit() {
    static std::once_flag once;
    static CURLcode result = CURLE_OK;
    std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    return result;
}

struct EasyDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Upload {
    const QByteArray* data = nullptr;
    qsizetype sent = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const qsizetype left = upload->data->size() - upload->sent;
    const auto n = std::min<qsizetype>(left, static_cast<qsizetype>(size * count));
    std::memcpy(buffer, upload->data->constData() + upload->sent, static_cast<size_t>(n));
    upload->sent += n;
    return static_cast<size_t>(n);
}

// The relay's last reply line: what it said when it refused.
int noteReply(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_HEADER_IN) {
        const QByteArray line = QByteArray(data, static_cast<qsizetype>(size)).trimmed();
        if (!line.isEmpty()) *static_cast<QByteArray*>(user) = line;
    }
    return 0;
}

// A host name or address, nothing a URL would read as a path, a login or a query.
bool isHostName(const QString& host) {
    if (host.isEmpty()) return false;
    for (const QChar c : host) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u == 0x7f || u == u'/' || u == u'@' || u == u'?' || u == u'#' ||
            u == u'\\')
            return false;
    }
    return true;
}

Status failure(const QString& text) {
    return Status::ioError(text);
}

}  // namespace

QByteArray smtpUrl(const QString& host, int port) {
    QString name = host.trimmed();
    if (name.contains(QLatin1Char(':')) && !name.startsWith(QLatin1Char('[')))
        name = QLatin1Char('[') + name + QLatin1Char(']');
    const char* scheme = port == 465 ? "smtps://" : "smtp://";
    return scheme + name.toUtf8() + ':' + QByteArray::number(port);
}

QString withoutPassword(QString text, const QString& userName, const QString& password) {
    if (password.isEmpty()) return text;
    const QString hidden = QStringLiteral("********");
    const QByteArray pass = password.toUtf8();
    const QByteArray user = userName.toUtf8();
    // As typed, as AUTH LOGIN sends it, and as AUTH PLAIN sends it with the user.
    const QByteArray forms[] = {pass, pass.toBase64(),
                                (QByteArray(1, '\0') + user + '\0' + pass).toBase64(),
                                (user + '\0' + user + '\0' + pass).toBase64()};
    for (const QByteArray& form : forms) text.replace(QString::fromUtf8(form), hidden);
    return text;
}

SmtpTransport::SmtpTransport(SmtpLimits limits) : limits_(std::move(limits)) {}

Status SmtpTransport::send(const SmtpRelay& relay, const QByteArray& from, const QByteArray& to,
                           const QByteArray& message) {
    if (!isHostName(relay.host.trimmed()))
        return failure(relay.host.trimmed().isEmpty()
                           ? QStringLiteral("No outgoing mail server (SMTP) is set in the "
                                            "preferences.")
                           : QStringLiteral("The outgoing mail server \"%1\" is not a host name.")
                                 .arg(relay.host));
    if (relay.port <= 0 || relay.port > 65535)
        return failure(QStringLiteral("The outgoing mail server's port %1 is not a port number.")
                           .arg(relay.port));
    if (const CURLcode init = globalInit(); init != CURLE_OK)
        return failure(QStringLiteral("The mail library could not start: %1")
                           .arg(QString::fromUtf8(curl_easy_strerror(init))));

    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return failure(QStringLiteral("The mail library could not start a connection."));
    CURL* h = easy.get();

    char errorText[CURL_ERROR_SIZE] = {};
    QByteArray lastReply;
    Upload upload{&message, 0};
    const QByteArray url = smtpUrl(relay.host, relay.port);
    const QByteArray mailFrom = '<' + from + '>';
    const QByteArray rcpt = '<' + to + '>';
    const std::unique_ptr<curl_slist, ListDeleter> recipients(
        curl_slist_append(nullptr, rcpt.constData()));
    const QByteArray user = relay.userName.toUtf8();
    const QByteArray password = relay.password.toUtf8();
    const QByteArray caFile = limits_.caFile.toLocal8Bit();

    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Worker threads: no signal may interrupt another thread's wait.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits_.connectTimeout.count()));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.totalTimeout.count()));
    // The wait for the relay's answer after the data is a blocking wait of its own,
    // with libcurl's two-minute default instead of the total limit.
    curl_easy_setopt(
        h, CURLOPT_SERVER_RESPONSE_TIMEOUT,
        static_cast<long>(std::max<long long>(
            1, std::chrono::ceil<std::chrono::seconds>(limits_.totalTimeout).count())));
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.lowSpeedTime.count()));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    if (relay.authenticate) {
        // STARTTLS or nothing: the password never crosses in clear.
        curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    // The debug hook sees the relay's replies (only those are kept); with it set,
    // verbose output goes nowhere else.
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, noteReply);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &lastReply);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);

    const CURLcode code = curl_easy_perform(h);
    if (code == CURLE_OK) return Status::success();

    QString reason = QString::fromUtf8(errorText).trimmed();
    if (reason.isEmpty()) reason = QString::fromUtf8(curl_easy_strerror(code));
    // The relay's own words, when it refused something.
    if (!lastReply.isEmpty() && (lastReply.startsWith('4') || lastReply.startsWith('5')))
        reason += QStringLiteral(" (the server said: %1)").arg(QString::fromUtf8(lastReply));
    return failure(withoutPassword(reason, relay.userName, relay.password));
}

}  // namespace qnd::mail

/*
 * Mails a user's web page address and notes to a directory of sites, and words the outcome for a
 * dialog. submit() runs its checks in order and calls the mail service only when both pass; its
 * result is then given to resultSheet() for a title and message. Nothing is kept between calls,
 * and a failed mail is reported, not retried.
 */
#include "publish/update/WebDirectorySubmission.h"

#include <QCoreApplication>

#include "alerts/MailService.h"

namespace qnd::publish::update {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

}  // namespace

bool isUnreachableAddress(const QString& mailAddress) {
    QString domain = mailAddress.section(QLatin1Char('@'), -1).trimmed().toLower();
    while (domain.endsWith(QLatin1Char('.'))) domain.chop(1);
    static const QLatin1String kReservedTops[] = {QLatin1String("example"),
                                                  QLatin1String("invalid"), QLatin1String("test"),
                                                  QLatin1String("localhost")};
    static const QLatin1String kReservedSeconds[] = {
        QLatin1String("example.com"), QLatin1String("example.net"), QLatin1String("example.org")};
    const QString top = domain.section(QLatin1Char('.'), -1);
    for (const QLatin1String reserved : kReservedTops) {
        if (top == reserved) return true;
    }
    for (const QLatin1String reserved : kReservedSeconds) {
        // The added dot keeps the match on a label boundary: "mail.example.com" matches,
        // "myexample.com" does not.
        if (domain == reserved || domain.endsWith(QLatin1Char('.') + reserved)) return true;
    }
    return false;
}

QString submissionSubject() {
    // Read by the directory's keepers' mail filter: never translated.
    return QStringLiteral("webDirectory entry");
}

QString submissionBody(const QString& address, const QString& notes) {
    return address + QStringLiteral("\r\r\r") + notes;
}

SubmissionResult submit(MailService& mail, const QString& directoryAddress, const QString& address,
                        const QString& notes) {
    if (address.length() <= kShortestRefusedUrl) return SubmissionResult::InvalidUrl;
    if (isUnreachableAddress(directoryAddress)) return SubmissionResult::Unreachable;
    return mail.sendEmail(submissionSubject(), submissionBody(address, notes), directoryAddress)
               ? SubmissionResult::DataSent
               : SubmissionResult::EmailFailure;
}

ResultSheet resultSheet(SubmissionResult result) {
    switch (result) {
        case SubmissionResult::InvalidUrl:
            return {tr("Invalid URL"),
                    tr("Please enter the URL to your QND web pages and try again.")};
        case SubmissionResult::DataSent:
            return {tr("Data Sent"),
                    tr("Thank you for sending your web page information. Your entry will be "
                       "reviewed and then added to the listing.")};
        case SubmissionResult::Unreachable:
            return {tr("Email failure"),
                    tr("QND could not send your web page information to Quillmoor: the web "
                       "directory's mail address is a placeholder that no mail can reach. "
                       "Nothing was sent.")};
        // Leaves the switch for the return below it, which also gives the function a value for a
        // result outside the enum.
        case SubmissionResult::EmailFailure:
            break;
    }
    return {tr("Email failure"),
            tr("QND could not send your web page information to Quillmoor. Please check your "
               "email SMTP server settings in QND's preferences (File > Preferences..., Mail, "
               "SMS and Speech) and then try again.")};
}

}  // namespace qnd::publish::update

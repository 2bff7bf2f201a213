#include "publish/update/WebDirectorySubmission.h"

#include <QCoreApplication>

#include "alerts/MailService.h"

namespace qnd::publish::update {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("QND2", text);
}

}  // namespace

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
        case SubmissionResult::EmailFailure:
            break;
    }
    return {tr("Email failure"),
            tr("QND could not send your web page information to Quillmoor. Please check your "
               "email SMTP server settings either in the Internet Preferences (10.2) or "
               "mail.app (10.3) and then try again.")};
}

}  // namespace qnd::publish::update

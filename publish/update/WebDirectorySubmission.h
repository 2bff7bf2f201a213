#pragma once
// The submission of the user's web pages to the maker's directory of weather
// sites: the address is checked, then mailed with the user's notes, and the
// outcome names the sheet the dialog shows. A directory address in a domain kept
// for examples (this build's placeholder, webdirectory@quillmoor.example) can
// receive no mail: nothing is sent to it, and the sheet says why, instead of
// thanking the user for an entry that can never arrive.
//
// Thread-safety: plain functions; submit() holds the calling thread (the main
// thread, for the dialog) for the mail.

#include <QString>

class MailService;

namespace qnd::publish::update {

enum class SubmissionResult {
    InvalidUrl,    ///< the address is too short: nothing was sent
    DataSent,      ///< the mail service took the mail
    EmailFailure,  ///< the mail service did not
    Unreachable,   ///< the directory's address is in a domain no mail reaches: nothing was sent
};

/// The sheet that tells the user a result: its title and message, with one "OK".
struct ResultSheet {
    QString title;
    QString message;
};

/// An address of this many characters or fewer is not taken.
inline constexpr int kShortestRefusedUrl = 7;

/// True for a mail address whose domain is reserved for examples, tests or this
/// computer (example, invalid, test, localhost, and example.com, .net, .org).
bool isUnreachableAddress(const QString& mailAddress);

/// The mail's subject and body.
QString submissionSubject();
QString submissionBody(const QString& address, const QString& notes);

/// Checks `address` and, when it will do, mails it with `notes` to `directoryAddress`.
SubmissionResult submit(MailService& mail, const QString& directoryAddress, const QString& address,
                        const QString& notes);

/// The sheet for `result`, in the user's language.
ResultSheet resultSheet(SubmissionResult result);

}  // namespace qnd::publish::update

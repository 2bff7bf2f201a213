#pragma once
// The mail service's texts: subjects, bodies and log lines looked up in the
// program's string table by their English text, and the whole body formats that are
// looked up by a short key ("ice1" ... "test2"), whose English texts are kept here,
// in MailTexts.cpp, and nowhere else.
//
// Formats take their arguments as "%@", in order ("%%" is a percent sign); an
// argument's own "%@" stays as it is.
//
// Thread-safety: stateless; any thread.

#include <QString>
#include <QStringList>

namespace qnd::mail {

/// The string table's text for `key` (the key when the table has none).
QString lookUp(const char* key);

/// The string table's text for a whole-format key ("ice1"), or its English text when
/// the table has none.
QString formatText(const char* key);

/// `format` with each "%@" replaced by the next argument; a missing argument
/// leaves nothing.
QString fill(const QString& format, const QStringList& args);

/// lookUp() then fill().
QString tr(const char* key, const QStringList& args = {});

}  // namespace qnd::mail

#pragma once
// Styled text in RTF, the form the settings file keeps each item's text in: a writer
// and a reader for the part of RTF a banner item uses (font family, size, bold,
// italic, colour, and any character through \uN escapes).
//
// The reader also takes RTF written by other programs: destinations and control
// words it does not know are skipped, "\'hh" bytes read as Windows-1252. It fails,
// saying why, only on text that is not RTF at all (no "{\rtf" start, unbalanced
// braces), so a damaged file is never taken for an empty text.
//
// Thread-safety: plain functions.

#include <QByteArray>

#include "platform/Status.h"
#include "plugins/stripcomposer/StyledText.h"

namespace rtftext {

/// The RTF of `text`; it starts with "{\rtf1".
QByteArray write(const StyledText& text);
qnd::Result<StyledText> read(const QByteArray& rtf);

}  // namespace rtftext

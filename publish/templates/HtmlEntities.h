#pragma once
// The character-entity pass of the finished web pages. Pages are written as plain
// ASCII; before that, the accented letters and signs of the Latin-1 range and the
// two long dashes become numeric character references so that they survive the
// conversion and show in a browser.
//
// The list: the en dash as "&#150;" and the em dash as "&#151;" (the numbers the
// old Windows code page gave them, which browsers still read as those dashes), then
// every character from U+00A1 to U+00FF as "&#" + its code point + ";", except the
// soft hyphen (U+00AD) and the multiplication sign (U+00D7). Everything else passes
// unchanged: ASCII (markup and references already in the page included), the
// no-break space, the two exceptions and whatever lies above U+00FF are left to the
// caller's conversion to ASCII.
//
// Thread-safety: stateless; may be called from any thread.

#include <QString>

namespace htmlentities {

/// Replaces every character of the list in the page, in place. Cannot fail.
void processInternationalCharacters(QString& page);

}  // namespace htmlentities

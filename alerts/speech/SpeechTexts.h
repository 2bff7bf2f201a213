#pragma once
// The speech service's texts: the three sentence formats "speak1" to "speak3",
// looked up in the program's string table by that key, whose English texts are
// kept here, in SpeechTexts.cpp, and nowhere else. The other spoken texts (trend
// words, settings announcements) are looked up by their English text.
//
// Formats take their arguments as "%@", in order (see SpeechTexts.cpp).
//
// Thread-safety: stateless; any thread.

#include <QString>

namespace qnd::speech {

/// The string table's text for a format key ("speak1"), or its English text when
/// the table has none.
QString formatText(const char* key);

}  // namespace qnd::speech

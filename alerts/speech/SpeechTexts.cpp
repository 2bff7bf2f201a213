#include "alerts/speech/SpeechTexts.h"

#include <cstring>

#include "alerts/mail/MailTexts.h"

namespace qnd::speech {

namespace {

struct FormatText {
    const char* key;
    const char* english;
};

// The English sentences behind the format keys, with their arguments:
//   speak1: time text, city, current conditions, then for temperature, dew point,
//           wind speed and pressure: value, unit words, trend word.
//   speak2: time text, city, current conditions, then for the same four: value,
//           unit words.
//   speak3: time text, city, then the trend words of the same four.
// The time text ends with a blank (a lone blank without the time).
constexpr FormatText kFormats[] = {
    {"speak1",
     "%@In %@, the conditions are %@. The temperature is %@ %@ and %@, the dew point is %@ %@ "
     "and %@, the wind speed is %@ %@ and %@, and the pressure is %@ %@ and %@."},
    {"speak2",
     "%@In %@, the conditions are %@. The temperature is %@ %@, the dew point is %@ %@, the "
     "wind speed is %@ %@, and the pressure is %@ %@."},
    {"speak3",
     "%@In %@, the temperature is %@, the dew point is %@, the wind speed is %@, and the "
     "pressure is %@."},
};

}  // namespace

QString formatText(const char* key) {
    const QString table = mail::lookUp(key);
    if (table != QLatin1String(key)) return table;
    for (const FormatText& f : kFormats)
        if (std::strcmp(f.key, key) == 0) return QString::fromUtf8(f.english);
    return table;
}

}  // namespace qnd::speech

#include "alerts/speech/SpeechTexts.h"

#include <cstring>

#include "alerts/mail/MailTexts.h"

namespace qnd::speech {

namespace {

// The English sentences behind the format keys, with their arguments:
//   speak1: time text, city, current conditions, then for temperature, dew point,
//           wind speed and pressure: value, unit words, trend word.
//   speak2: time text, city, current conditions, then for the same four: value,
//           unit words.
//   speak3: time text, city, then the trend words of the same four.
// The time text ends with a blank (a lone blank without the time).
const char* english(const char* key) {
    if (std::strcmp(key, "speak1") == 0)
        return "%@In %@, the conditions are %@. The temperature is %@ %@ and %@, the dew point is "
               "%@ %@ and %@, the wind speed is %@ %@ and %@, and the pressure is %@ %@ and %@.";
    if (std::strcmp(key, "speak2") == 0)
        return "%@In %@, the conditions are %@. The temperature is %@ %@, the dew point is %@ %@, "
               "the wind speed is %@ %@, and the pressure is %@ %@.";
    if (std::strcmp(key, "speak3") == 0)
        return "%@In %@, the temperature is %@, the dew point is %@, the wind speed is %@, and the "
               "pressure is %@.";
    return nullptr;
}

}  // namespace

QString formatText(const char* key) {
    const QString table = mail::lookUp(key);
    if (table != QLatin1String(key)) return table;
    const char* text = english(key);
    return text ? QString::fromUtf8(text) : table;
}

}  // namespace qnd::speech

#include "publish/templates/HtmlEntities.h"

namespace htmlentities {

namespace {

constexpr char16_t kEnDash = 0x2013;
constexpr char16_t kEmDash = 0x2014;
constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kTimes = 0x00D7;

/// The reference number of a character of the list; 0 for one that stays.
int referenceOf(char16_t c) {
    if (c == kEnDash) return 150;
    if (c == kEmDash) return 151;
    if (c < 0x00A1 || c > 0x00FF || c == kSoftHyphen || c == kTimes) return 0;
    return c;
}

}  // namespace

void processInternationalCharacters(QString& page) {
    // Each reference is plain ASCII and no character of the list is part of another
    // one's reference, so one scan gives what replacing each character over the whole
    // page in turn would give. Most pages hold none: they are left untouched.
    qsizetype first = 0;
    const qsizetype size = page.size();
    while (first < size && referenceOf(page.at(first).unicode()) == 0) ++first;
    if (first == size) return;

    QString out;
    out.reserve(size + 64);
    out.append(QStringView(page).left(first));
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = page.at(i).unicode();
        const int n = referenceOf(c);
        if (n == 0) {
            out.append(QChar(c));
        } else {
            out.append(QLatin1String("&#"));
            out.append(QString::number(n));
            out.append(QLatin1Char(';'));
        }
    }
    page = std::move(out);
}

}  // namespace htmlentities

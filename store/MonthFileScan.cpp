/*
 * Wraps the inline scanning primitives as ordinary functions and answers three questions about a
 * whole text by way of detail::scan. The queries hand scan a small visitor whose callbacks return
 * the position to go on from; a null from dataLine ends the walk, so looking for the first data
 * line leaves the rest of the text unread.
 */
#include "store/MonthFileScan.h"

#include "store/MonthFileScanImpl.h"

namespace qn2scan {

int keyBeforeColon(const char* begin, const char* colon) {
    return detail::keyBeforeColon(begin, colon);
}

bool readIntValue(const char* p, const char* end, int* out) {
    const detail::IntToken t = detail::readInt(p, end);
    if (t.ok && out) *out = t.value;
    return t.ok;
}

bool readFloatValue(const char* p, const char* end, float* out) {
    const detail::FloatToken t = detail::readFloat(p, end);
    if (t.ok && out) *out = t.value;
    return t.ok;
}

bool readQuotedValue(const char* p, const char* lineEnd, std::string_view* text,
                     const char** closing) {
    if (closing) *closing = nullptr;
    if (p >= lineEnd || *p != '"') return false;
    const char* q = detail::closingQuote(p + 1, lineEnd);
    // Set before the length check, so a caller still learns where an overlong text closes.
    if (closing) *closing = q;
    if (!q || q - (p + 1) > detail::kMaxValueBytes) return false;
    if (text) *text = std::string_view(p + 1, static_cast<std::size_t>(q - (p + 1)));
    return true;
}

namespace {

// Finds the first data line and, on the way, the first "VERS:" before it.
struct HeaderVisitor {
    const char* begin;
    const char* from;
    const char* firstLine = nullptr;
    const char* versionColon = nullptr;
    const char* dataLine(const char* t, const char* colon) {
        // Scan looks back as far as the text's begin, not `from`: in "t:5" with from = 1 it meets
        // the ':' and reports the 't' at 0, which must not count.
        if (t < from) return colon + 1;  // the 't' of a line already passed
        firstLine = t;
        return nullptr;
    }
    // An unclosed quote resumes on the LF itself, so scan still reports that line's end.
    const char* quoted(const char*, detail::QuoteEnd q) { return q.closing ? q.stop + 1 : q.stop; }
    const char* colon(const char* c) {
        // The length test keeps the four-byte look back inside the text.
        if (!versionColon && c - begin >= 4 && std::string_view(c - 4, 4) == "VERS")
            versionColon = c;
        return c + 1;
    }
    void lineEnd() {}
};

struct CountVisitor {
    int lines = 0;
    const char* dataLine(const char*, const char* colon) {
        ++lines;
        return colon + 1;
    }
    const char* quoted(const char*, detail::QuoteEnd q) { return q.closing ? q.stop + 1 : q.stop; }
    const char* colon(const char* c) { return c + 1; }
    void lineEnd() {}
};

}  // namespace

bool readVersion(std::string_view text, int* version) {
    HeaderVisitor v{text.data(), text.data()};
    detail::scan(text.data(), text.data(), text.data() + text.size(), v);
    // The walk stopped at the first data line, so a later "VERS:" is never seen.
    if (!v.versionColon) return false;
    return readIntValue(v.versionColon + 1, text.data() + text.size(), version);
}

int countDataLines(std::string_view text) {
    CountVisitor v;
    detail::scan(text.data(), text.data(), text.data() + text.size(), v);
    return v.lines;
}

std::size_t findDataLine(std::string_view text, std::size_t from) {
    if (from >= text.size()) return std::string_view::npos;
    HeaderVisitor v{text.data(), text.data() + from};
    detail::scan(text.data(), text.data() + from, text.data() + text.size(), v);
    return v.firstLine ? static_cast<std::size_t>(v.firstLine - text.data())
                       : std::string_view::npos;
}

}  // namespace qn2scan

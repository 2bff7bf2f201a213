/*
 * Moves values in and out of the nibble array and converts the whole memory to and from its text
 * image. Access by address wraps at the end of memory, whereas an image row that runs past the end
 * is an error. Loading reads the file whole and hands it to the parser, which fills a separate
 * array and replaces the memory only once every line has been accepted. Saving writes text that
 * the same parser reads back to equal contents.
 */
#include "StationMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qnd::peers {

namespace {

// Nibbles per row of a saved image. It must divide kSize evenly, or the last row would index
// beyond the array; the parser itself accepts rows of other lengths.
constexpr int kImageRow = 64;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Carriage returns count as blanks, so images with Windows line endings parse as well.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

}  // namespace

// A bare "0x" fails, because the prefix is removed only when something follows it. Eight digits
// are the most that fit 32 bits, leading zeros included. `value` is untouched on failure.
bool parseHex(std::string_view text, std::uint32_t* value) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    }
    if (text.empty() || text.size() > 8) return false;
    std::uint32_t v = 0;
    for (char c : text) {
        const int d = hexDigit(c);
        if (d < 0) return false;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    *value = v;
    return true;
}

// 0x1A4 with a count of 3 is stored as 4, A, 1. A run that passes 0xFFFF continues at address 0.
void StationMemory::setNibbles(int address, int count, std::uint32_t value) {
    for (int i = 0; i < count; ++i) {
        setNibble(address + i, static_cast<std::uint8_t>(value & 0x0F));
        value >>= 4;
    }
}

// Nibbles 0, 5, 1, 5 come out as the bytes 0x50 and 0x51. `count` is in bytes, so twice as many
// addresses are read.
std::vector<std::uint8_t> StationMemory::readBytes(int address, int count) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        bytes.push_back(static_cast<std::uint8_t>(nibble(address + 2 * k) |
                                                  (nibble(address + 2 * k + 1) << 4)));
    }
    return bytes;
}

bool StationMemory::parseImage(std::string_view text, std::string* error) {
    // Starts at zero, which is what gives addresses missing from the image their value. If two
    // rows cover the same address, the later one wins.
    std::array<std::uint8_t, kSize> fresh{};
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline must consume all the remaining text: npos + 1 is 0, which
        // would remove nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t colon = line.find(':');
        std::uint32_t start = 0;
        if (colon == std::string_view::npos || !parseHex(trim(line.substr(0, colon)), &start) ||
            start >= static_cast<std::uint32_t>(kSize)) {
            *error = "line " + std::to_string(lineNumber) + ": expected \"ADDRESS: nibbles\"";
            return false;
        }
        std::uint32_t address = start;
        for (char c : line.substr(colon + 1)) {
            // Blanks take up no address, so "00 59" and "0059" store the same nibbles.
            if (c == ' ' || c == '\t') continue;
            const int d = hexDigit(c);
            // The address is tested before each store, so a row may end exactly at 0xFFFF and only
            // a further digit fails.
            if (d < 0 || address >= static_cast<std::uint32_t>(kSize)) {
                *error = "line " + std::to_string(lineNumber) +
                         (d < 0 ? ": not a hexadecimal nibble" : ": runs past the last address");
                return false;
            }
            fresh[address++] = static_cast<std::uint8_t>(d);
        }
    }
    nibbles_ = fresh;
    return true;
}

std::string StationMemory::imageText() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "# station memory: ADDRESS: one hex digit per nibble; absent rows are 0\n";
    // Rows holding only zeros are left out, so a cleared memory gives just the header line, which
    // the parser skips as a comment.
    for (int row = 0; row < kSize; row += kImageRow) {
        bool any = false;
        for (int i = 0; i < kImageRow && !any; ++i) any = nibbles_[row + i] != 0;
        if (!any) continue;
        // Four digits, colon, space and the terminator take seven bytes.
        char head[8];
        std::snprintf(head, sizeof head, "%04X: ", row);
        out += head;
        for (int i = 0; i < kImageRow; ++i) out += digits[nibbles_[row + i]];
        out += '\n';
    }
    return out;
}

bool StationMemory::loadImage(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // An empty file is a valid image here and sets the whole memory to zero.
    std::ostringstream text;
    text << in.rdbuf();
    if (!parseImage(text.str(), error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

bool StationMemory::saveImage(const std::string& path, std::string* error) const {
    const std::string temp = path + ".tmp";
    {
        // The stream lives in its own block so that it is closed before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << imageText();
        out.flush();
        // After the flush, this one test catches a failed open as well as a failed write, and
        // `path` still has its old contents.
        if (!out) {
            *error = "cannot write " + temp + ": " + std::strerror(errno);
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        *error = "cannot rename " + temp + " to " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace qnd::peers

/*
 * Turns an import script's output, arriving in pieces cut anywhere, into the labels, counters and
 * percentage of one run. dataBack appends each piece to the waiting bytes, parseAllLines cuts
 * whole lines off the front and parseLine acts on each by its key. When the unterminated remainder
 * grows past the limit, dropping_ carries over to later calls until a terminator comes. finish
 * comes last, for what is still waiting.
 */
#include "importer/ImportRunState.h"

#include <algorithm>
#include <limits>

namespace qnd::importer {

namespace {

// The text a label shows: the line's bytes as UTF-8, without the terminator.
QString labelText(QByteArray bytes) {
    while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// A counter a runaway script cannot wrap around.
void countUp(std::int32_t& counter) {
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

}  // namespace

QByteArray cutLine(QByteArray& buffer) {
    const qsizetype lf = buffer.indexOf('\n');
    const qsizetype cr = buffer.indexOf('\r');
    if (lf < 0 && cr < 0) return {};
    const qsizetype end = (lf < 0) ? cr : (cr < 0) ? lf : std::min(lf, cr);
    QByteArray line = buffer.left(end + 1);
    buffer.remove(0, end + 1);
    return line;
}

std::int32_t leadingNumber(const QByteArray& value) {
    std::int64_t n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9') break;
        // Held at 2147483647 after each digit, so the next n * 10 + 9 still fits 64 bits however
        // long the number.
        n = std::min<std::int64_t>(n * 10 + (c - '0'), std::numeric_limits<std::int32_t>::max());
    }
    return static_cast<std::int32_t>(n);
}

int progressPercent(std::int32_t count, std::int32_t total) {
    const std::int64_t product = std::int64_t{100} * (std::int64_t{count} - 1);
    // Count 3 of 8 gives 200 / 8 = 25; count 0 gives a negative quotient, held to 0.
    const double quotient = static_cast<double>(product) / static_cast<double>(std::max(total, 1));
    return static_cast<int>(std::clamp(quotient, 0.0, 100.0));
}

bool ImportRunState::dataBack(const QByteArray& chunk) {
    QByteArrayView rest(chunk);
    if (dropping_) {
        const qsizetype lf = rest.indexOf('\n');
        const qsizetype cr = rest.indexOf('\r');
        if (lf < 0 && cr < 0) return false;
        // The terminator stays: it ends the kept start of the line.
        rest = rest.sliced((lf < 0) ? cr : (cr < 0) ? lf : std::min(lf, cr));
        dropping_ = false;
    }
    data_from_shell_.append(rest);
    const bool file_count_seen = parseAllLines();
    // With a limit of 10, a waiting 15 bytes keep their first 10; if "xyz", an LF and more come
    // next, xyz is dropped and the LF ends the kept line.
    if (data_from_shell_.size() > max_line_bytes_) {
        data_from_shell_.truncate(max_line_bytes_);
        dropping_ = true;
        if (cut_lines_ < std::numeric_limits<int>::max()) ++cut_lines_;
    }
    return file_count_seen;
}

bool ImportRunState::parseAllLines() {
    bool file_count_seen = false;
    // A cut line holds at least its terminator, so an empty one can only mean that none is left.
    for (QByteArray line = cutLine(data_from_shell_); !line.isEmpty();
         line = cutLine(data_from_shell_)) {
        // parseLine stands first so that || cannot skip it once a count has been seen.
        file_count_seen = parseLine(line) || file_count_seen;
    }
    return file_count_seen;
}

void ImportRunState::finish(bool aborted) {
    if (!aborted) progress_ = 100;
    parseAllLines();
    const QByteArray rest = data_from_shell_;
    data_from_shell_.clear();
    parseLine(rest);
}

bool ImportRunState::parseLine(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    if (colon < 0) return false;
    const QByteArray key = line.left(colon + 1);
    // mid() past the end gives an empty value, so a bare "TOTALFILES:" reads as 0 and is raised to
    // 1.
    const QByteArray value = line.mid(colon + 2);
    if (key == "ERROR:") {
        status_text_ = labelText(line);
        countUp(number_of_errors_);
    } else if (key == "FILENAME:") {
        file_text_ = labelText(value);
    } else if (key == "TOTALFILES:") {
        total_files_ = std::max(leadingNumber(value), 1);
        file_count_text_ = QStringLiteral("File 0 of %1").arg(total_files_);
    } else if (key == "FILECOUNT:") {
        const std::int32_t n = std::max(leadingNumber(value), 1);
        file_count_text_ = QStringLiteral("File %1 of %2").arg(n).arg(total_files_);
        progress_ = progressPercent(n, total_files_);
        return true;
    } else if (key == "STATUS:") {
        status_text_ = labelText(line);
    } else if (key == "BACKUP:") {
        countUp(number_of_backed_up_files_);
    }
    return false;
}

}  // namespace qnd::importer

#pragma once
// What one import run shows, driven by the import script's output lines.
//
// The script reports through lines "KEY: value" cut from its output at CR or LF
// (a CR LF pair gives a CR-ended line and a lone LF, which does nothing). Keys are
// matched case-sensitively against the text up to and including the first colon;
// the value starts two bytes after the colon, the byte after the colon being a
// blank by the protocol and skipped whatever it is. Lines without a known key are
// ignored. Labels show their text without the line's terminator.
//
// A line is kept to its first `max_line_bytes` bytes: the rest of a longer one is
// dropped as it comes, up to its terminator, so a script that writes without line ends
// cannot make the run hold its output. The kept start is still acted on as a line.
//
// Progress is 100 × (n − 1) / total, the product made in 64 bits and the result
// held to 0–100, so that a count beyond the announced total, or a huge one, can
// neither overflow nor push the bar off its scale.
//
// Thread-safety: a plain value owned by one thread (the importer's event loop).

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace qnd::importer {

/// Cuts one line, terminator included, from the front of `buffer`: up to the earlier
/// of the first CR and the first LF. Returns an empty array and leaves `buffer` alone
/// when neither is there.
QByteArray cutLine(QByteArray& buffer);

/// The whole number at the front of `value`: its leading decimal digits, 0 when there
/// are none, held to the 32-bit range.
std::int32_t leadingNumber(const QByteArray& value);

/// 100 × (count − 1) / total (cut toward zero) held to 0–100.
int progressPercent(std::int32_t count, std::int32_t total);

/// The import window's model.
class ImportRunState {
public:
    static constexpr qsizetype kDefaultMaxLineBytes = 64 * 1024;

    explicit ImportRunState(qsizetype max_line_bytes = kDefaultMaxLineBytes)
        : max_line_bytes_(max_line_bytes) {}

    /// A piece of output: appended to what is waiting, then every whole line acted on.
    /// Returns true when a "FILECOUNT:" line came, after which the log file is flushed.
    bool dataBack(const QByteArray& chunk);

    /// The run has ended: a normal end sets the bar to 100 first; then the waiting
    /// lines, then the unterminated rest as a last line, are acted on.
    void finish(bool aborted);

    /// One line, terminator included or not. Returns true for a "FILECOUNT:" line.
    bool parseLine(const QByteArray& line);

    const QString& fileCountText() const { return file_count_text_; }
    const QString& fileText() const { return file_text_; }
    const QString& statusText() const { return status_text_; }
    std::int32_t numberOfErrors() const { return number_of_errors_; }
    std::int32_t numberOfBackedUpFiles() const { return number_of_backed_up_files_; }
    std::int32_t totalFiles() const { return total_files_; }
    int progress() const { return progress_; }
    /// Output received and not yet cut into lines.
    const QByteArray& pending() const { return data_from_shell_; }
    /// How many lines were longer than the most kept of one.
    int cutLines() const { return cut_lines_; }
    qsizetype maxLineBytes() const { return max_line_bytes_; }

private:
    bool parseAllLines();

    qsizetype max_line_bytes_;
    QByteArray data_from_shell_;
    bool dropping_ = false;  // inside the rest of a line cut at its first bytes
    int cut_lines_ = 0;
    QString file_count_text_ = QStringLiteral("File ? of ?");
    QString file_text_;
    QString status_text_;
    std::int32_t number_of_errors_ = 0;
    std::int32_t number_of_backed_up_files_ = 0;
    std::int32_t total_files_ = 1;  // never 0: it divides the progress
    int progress_ = 0;
};

}  // namespace qnd::importer

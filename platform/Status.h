#pragma once
// The outcome of a fallible call: success, or a kind of failure with a message
// written for the user ("Couldn't write "/x/y.plist": No space left on device").
// Callers show or log the message as it is; the kind lets them choose what to do
// (a missing file is often fine, a damaged one is moved aside).
//
// Thread-safety: plain values; copies may be used on any thread.

#include <QString>
#include <utility>

namespace qnd {

class [[nodiscard]] Status {
public:
    enum class Code {
        Ok,
        NotFound,     ///< the file or folder does not exist
        IoError,      ///< the system refused or failed a read or write
        InvalidData,  ///< the bytes or the value do not fit the format
    };

    Status() = default;  ///< success
    static Status success() { return {}; }
    static Status notFound(QString message) { return {Code::NotFound, std::move(message)}; }
    static Status ioError(QString message) { return {Code::IoError, std::move(message)}; }
    static Status invalidData(QString message) { return {Code::InvalidData, std::move(message)}; }

    bool ok() const { return code_ == Code::Ok; }
    bool isNotFound() const { return code_ == Code::NotFound; }
    Code code() const { return code_; }
    /// Empty on success.
    const QString& message() const { return message_; }

private:
    Status(Code code, QString message) : code_(code), message_(std::move(message)) {}

    Code code_ = Code::Ok;
    QString message_;
};

/// A value with the status of the call that made it; `value` is meaningful only when ok().
template <typename T>
struct [[nodiscard]] Result {
    Status status;
    T value{};

    bool ok() const { return status.ok(); }
};

}  // namespace qnd

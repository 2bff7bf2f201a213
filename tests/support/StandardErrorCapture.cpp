/*
 * Points descriptor 2 at a scratch file and later back again. `saved_` holds a duplicate of the
 * real stream; -1 means nothing was redirected, and the destructor then leaves the descriptor
 * alone.
 */
#include "support/StandardErrorCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "support/TestSupport.h"

namespace qnd::test {

StandardErrorCapture::StandardErrorCapture()
    : path_(makeScratchFolder(QStringLiteral("stderr")) + QStringLiteral("/stderr.txt")) {
    // Text buffered earlier must reach the real stream, not the file.
    std::fflush(stderr);
    const int file =
        ::open(path_.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) return;
    saved_ = ::dup(STDERR_FILENO);
    if (saved_ >= 0 && ::dup2(file, STDERR_FILENO) < 0) {
        ::close(saved_);
        saved_ = -1;
    }
    ::close(file);
}

StandardErrorCapture::~StandardErrorCapture() {
    if (saved_ < 0) return;
    // Flushed before the switch back, so buffered text still lands in the file read below.
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    const QByteArray caught = readFile(path_);
    if (!caught.isEmpty()) {
        std::fwrite(caught.constData(), 1, static_cast<std::size_t>(caught.size()), stderr);
        std::fflush(stderr);
    }
}

QByteArray StandardErrorCapture::text() const {
    if (saved_ < 0) return {};
    std::fflush(stderr);
    return readFile(path_);
}

}  // namespace qnd::test

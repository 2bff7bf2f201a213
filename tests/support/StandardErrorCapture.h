#pragma once
// What the test process writes to its standard error while the object lives. The
// descriptor itself is redirected into a file, so whatever writes there is caught:
// Qt's message handler, a C library call, a child that inherits the descriptor.
// What was caught is written on to the real standard error at the end, so a test's
// output still shows it.
//
// Thread-safety: make and destroy it on one thread while no other thread relies on
// where descriptor 2 points; text() may be called from any thread.

#include <QByteArray>
#include <QString>

namespace qnd::test {

class StandardErrorCapture {
public:
    StandardErrorCapture();
    /// Points standard error back where it was, and writes what was caught there.
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    /// False when standard error could not be redirected (text() then stays empty).
    bool capturing() const { return saved_ >= 0; }
    /// Everything written to standard error so far.
    QByteArray text() const;

private:
    QString path_;
    int saved_ = -1;
};

}  // namespace qnd::test

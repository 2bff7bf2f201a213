#pragma once
// A speaker that plays nothing and keeps every sentence it was given, in order:
// the program's output when espeak-ng cannot start, and the tests' ear.
//
// Thread-safety: every call may come from any thread.

#include <QMutex>
#include <QStringList>

#include "platform/speech/Speaker.h"

namespace qnd::speech {

class NullSpeaker final : public Speaker {
public:
    void speak(const QString& text) override;
    /// Counted, sentences kept.
    void stop() override;

    QStringList sentences() const;
    int stops() const;
    void clear();

private:
    mutable QMutex mutex_;
    QStringList sentences_;
    int stops_ = 0;
};

}  // namespace qnd::speech

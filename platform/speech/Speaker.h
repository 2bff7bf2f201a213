#pragma once
// Where spoken sentences go: the sound device (through espeak-ng), WAV files, or
// nowhere. Speakers never make their caller wait: a sentence is queued behind the
// one being spoken and the call returns at once.
//
// Thread-safety: speak() and stop() may be called from any thread.

#include <QString>

namespace qnd::speech {

class Speaker {
public:
    virtual ~Speaker() = default;
    /// Queues the text behind whatever is being spoken; returns at once.
    virtual void speak(const QString& text) = 0;
    /// Cuts off the sentence being spoken and drops the queued ones.
    virtual void stop() = 0;
};

}  // namespace qnd::speech

#pragma once
// The program's voice: each sentence rendered by espeak-ng and played on the
// default sound device, one after the other. When the sound device cannot be
// opened the sentence is dropped; the first such failure is reported, later ones
// are not (a machine without sound stays without sound).
//
// Thread-safety: as QueuedSpeaker; `problem` is called on the speaker's worker.

#include <QString>
#include <functional>

#include "platform/speech/QueuedSpeaker.h"

namespace qnd::speech {

class SoundSpeaker final : public QueuedSpeaker {
public:
    /// `problem` (may be empty) is told why a sentence could not be played.
    explicit SoundSpeaker(std::function<void(const QString&)> problem);
    ~SoundSpeaker() override;

private:
    void say(const QString& text, const std::atomic<bool>& cancelled) override;
    void report(const QString& reason);

    const std::function<void(const QString&)> problem_;
    bool reported_ = false;  // worker only
};

}  // namespace qnd::speech

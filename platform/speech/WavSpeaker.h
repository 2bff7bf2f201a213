#pragma once
// A speaker that writes each sentence into a folder instead of playing it:
// "speech-NNNN.wav" (espeak-ng's rendering) beside "speech-NNNN.txt" (the sentence,
// UTF-8), numbered on from the highest number already there. It lets a sentence
// be heard, measured or checked without a sound device.
//
// Thread-safety: as QueuedSpeaker; `problem` is called on the speaker's worker.

#include <QString>
#include <functional>

#include "platform/speech/QueuedSpeaker.h"

namespace qnd::speech {

class WavSpeaker final : public QueuedSpeaker {
public:
    /// `folder` must exist; `problem` (may be empty) is told every sentence that
    /// could not be rendered or written, with the reason.
    WavSpeaker(QString folder, std::function<void(const QString&)> problem);
    ~WavSpeaker() override;

private:
    void say(const QString& text, const std::atomic<bool>& cancelled) override;

    const QString folder_;
    const std::function<void(const QString&)> problem_;
    int next_ = 1;  // worker only, after construction
};

}  // namespace qnd::speech

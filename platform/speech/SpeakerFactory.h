#pragma once
// Which speaker the program speaks through. With QND_SPEECH_WAV_DIR set, every
// sentence becomes a WAV file and its text in that folder (made when missing);
// otherwise sentences are played on the sound device. When espeak-ng cannot start
// at all, nothing is spoken and the sentences are only kept (NullSpeaker).
//
// Thread-safety: makeSpeaker() may be called from any thread; see each speaker.

#include <QString>
#include <functional>
#include <memory>

#include "platform/speech/Speaker.h"

namespace qnd::speech {

inline constexpr const char* kWavFolderVariable = "QND_SPEECH_WAV_DIR";

struct SpeakerChoice {
    std::unique_ptr<Speaker> speaker;
    /// A line for the user when speech is not what it should be; empty when it is.
    QString note;
};

/// `problem` is handed to the speaker: it is told, from the speaker's own thread,
/// why a sentence could not be spoken.
SpeakerChoice makeSpeaker(std::function<void(const QString&)> problem);

}  // namespace qnd::speech

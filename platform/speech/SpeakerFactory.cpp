/*
 * Picks a speaker by checking needs in order: espeak-ng first, since the sound and WAV speakers
 * both render with it, then the folder variable, then the folder itself. Each branch sets a
 * speaker, so callers need no null check.
 */
#include "platform/speech/SpeakerFactory.h"

#include <QDir>

#include "platform/speech/EspeakRenderer.h"
#include "platform/speech/NullSpeaker.h"
#include "platform/speech/SoundSpeaker.h"
#include "platform/speech/WavSpeaker.h"

namespace qnd::speech {

SpeakerChoice makeSpeaker(std::function<void(const QString&)> problem) {
    SpeakerChoice choice;
    if (const Status started = startEspeak(); !started.ok()) {
        choice.speaker = std::make_unique<NullSpeaker>();
        choice.note = QStringLiteral("Speech is off: %1.").arg(started.message());
        return choice;
    }
    // An unset variable and an empty one both read as empty text and select the sound device.
    const QString folder = qEnvironmentVariable(kWavFolderVariable);
    if (folder.isEmpty()) {
        choice.speaker = std::make_unique<SoundSpeaker>(std::move(problem));
        return choice;
    }
    // mkpath() also succeeds when the folder exists already.
    if (!QDir().mkpath(folder)) {
        choice.speaker = std::make_unique<NullSpeaker>();
        choice.note =
            QStringLiteral("Speech is off: the folder \"%1\" named by %2 could not be made.")
                .arg(folder, QLatin1String(kWavFolderVariable));
        return choice;
    }
    choice.speaker = std::make_unique<WavSpeaker>(folder, std::move(problem));
    choice.note = QStringLiteral("Speech is written to WAV files in \"%1\".").arg(folder);
    return choice;
}

}  // namespace qnd::speech

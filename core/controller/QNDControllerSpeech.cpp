// The controller's speech: the one speaker (espeak-ng to the sound device, or WAV
// files when QND_SPEECH_WAV_DIR names a folder), shared by the spoken weather and
// the log's spoken entries.

#include "alerts/speech/SpeechManager.h"
#include "core/controller/ControllerSpeechHost.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/LocationStores.h"
#include "core/controller/QNDController.h"
#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "platform/speech/SpeakerFactory.h"

namespace {

/// The log speaks through the program's speaker.
class SpeakerForLog final : public LogSpeaker {
public:
    explicit SpeakerForLog(qnd::speech::Speaker& speaker) : speaker_(speaker) {}
    void stop() override { speaker_.stop(); }
    void speak(const QString& text) override { speaker_.speak(text); }

private:
    qnd::speech::Speaker& speaker_;
};

}  // namespace

QString QNDController::startSpeech() {
    QString note;
    if (!speaker_) {
        // Told from the speaker's own thread; the log hands it to the main thread.
        qnd::speech::SpeakerChoice choice =
            qnd::speech::makeSpeaker([&log = log_](const QString& why) {
                log.do_log_entry_no_speech(QStringLiteral("Speech: %1").arg(why));
            });
        ownSpeaker_ = std::move(choice.speaker);
        speaker_ = ownSpeaker_.get();
        note = choice.note;
    }
    speechHost_ = std::make_unique<ControllerSpeechHost>(ControllerSpeechHost::Collaborators{
        [this](int location) { return isLocationInUse(location); },
        [this](int location) { return texts_->get(location).value_or(QString()); },
        [this](DataTypeCode code) { return getUnitsStringSpeech(code); },
        [this] { return timeBase_.getCurrentTimeAsDate(); },
        [this](int location) { return stores_->dataManager(location); },
    });
    speech_ = std::make_unique<SpeechManager>(*speechHost_, *speaker_);
    logSpeaker_ = std::make_unique<SpeakerForLog>(*speaker_);
    return note;
}

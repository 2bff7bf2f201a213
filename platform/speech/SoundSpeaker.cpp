/*
 * Renders a sentence on the worker thread, then opens the sound device for it and writes the
 * samples in chunks, looking at the cancel flag before each. Failures to render or to open the
 * device go through report(), which passes on only the first.
 */
#include "platform/speech/SoundSpeaker.h"

#include <pcaudiolib/audio.h>

#include <algorithm>
#include <memory>

#include "platform/speech/EspeakRenderer.h"

namespace qnd::speech {

namespace {

// Samples written at a time: a cut-off takes effect within about this much sound.
constexpr std::size_t kChunkSamples = 2048;

struct DeviceCloser {
    void operator()(audio_object* device) const { audio_object_destroy(device); }
};
using Device = std::unique_ptr<audio_object, DeviceCloser>;

}  // namespace

SoundSpeaker::SoundSpeaker(std::function<void(const QString&)> problem)
    : problem_(std::move(problem)) {}

SoundSpeaker::~SoundSpeaker() {
    // Ends the worker while problem_ and this class's say() still exist; by the time the base
    // destructor runs, both are gone.
    finish();
}

void SoundSpeaker::report(const QString& reason) {
    if (reported_) return;
    reported_ = true;
    if (problem_) problem_(reason);
}

void SoundSpeaker::say(const QString& text, const std::atomic<bool>& cancelled) {
    const Result<Pcm> audio = render(text, &cancelled);
    if (!audio.ok()) return report(audio.status.message());
    if (cancelled.load() || audio.value.samples.empty()) return;

    Device device(create_audio_device_object(nullptr, "QND2", "Spoken weather"));
    if (!device) return report(QStringLiteral("no sound device could be found"));
    const int opened = audio_object_open(device.get(), AUDIO_OBJECT_FORMAT_S16LE,
                                         static_cast<uint32_t>(audio.value.sampleRate), 1);
    if (opened != 0)
        return report(
            QStringLiteral("the sound device could not be opened: %1")
                .arg(QString::fromLocal8Bit(audio_object_strerror(device.get(), opened))));

    const std::vector<std::int16_t>& samples = audio.value.samples;
    for (std::size_t at = 0; at < samples.size() && !cancelled.load(); at += kChunkSamples) {
        // The last chunk may be shorter: 5000 samples go out as 2048, 2048 and 904.
        const std::size_t count = std::min(kChunkSamples, samples.size() - at);
        if (audio_object_write(device.get(), samples.data() + at, count * sizeof(std::int16_t)) !=
            0)
            break;
    }
    // Flushing discards the sound still buffered, so a cut-off does not play it out; draining
    // waits until it has been played, as closing straight away could lose the sentence's end.
    if (cancelled.load())
        audio_object_flush(device.get());
    else
        audio_object_drain(device.get());
    audio_object_close(device.get());
}

}  // namespace qnd::speech

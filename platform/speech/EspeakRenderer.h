#pragma once
// espeak-ng as a renderer: a sentence in, 16-bit mono samples out (espeak-ng's
// retrieval mode), never touching the sound device. espeak-ng keeps one state per
// process, so the library is set up once, on first use, and every rendering in
// the process takes turns under one lock.
//
// Thread-safety: any thread; renderings run one at a time.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/Status.h"

namespace qnd::speech {

/// Mono 16-bit samples.
struct Pcm {
    std::vector<std::int16_t> samples;
    int sampleRate = 0;
};

/// Sets espeak-ng up (once per process) with its English voice; the failure tells
/// why it cannot speak (no voice data, for instance).
Status startEspeak();

/// The sentence's audio. Ends early, with what was rendered so far, when
/// `cancelled` turns true.
Result<Pcm> render(const QString& text, const std::atomic<bool>* cancelled = nullptr);

/// The samples as a whole WAV file (RIFF, PCM, 16-bit, mono).
QByteArray wavFile(const Pcm& pcm);

}  // namespace qnd::speech

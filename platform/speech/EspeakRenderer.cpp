/*
 * Turns text into samples through espeak-ng's process-wide engine and wraps samples as a WAV file.
 * render() takes the engine lock, makes sure the engine is set up, points the shared pointers at
 * its own result and the caller's flag, and lets collect() append each block espeak-ng hands over.
 * The pointers are cleared before the lock is released, so they do not outlive the call they
 * belong to. wavFile() touches none of this state and takes no lock.
 */
#include "platform/speech/EspeakRenderer.h"

#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include <QtEndian>
#include <array>
#include <mutex>

namespace qnd::speech {

namespace {

constexpr const char* kVoice = "en";

// espeak-ng's one state, and the rendering its callback fills.
std::mutex& engineLock() {
    static std::mutex lock;
    return lock;
}
bool started = false;                          // guarded by engineLock()
Status startStatus;                            // guarded by engineLock()
Pcm* target = nullptr;                         // guarded by engineLock()
const std::atomic<bool>* abortFlag = nullptr;  // guarded by engineLock()

QString statusText(espeak_ng_STATUS status) {
    std::array<char, 512> buffer{};
    espeak_ng_GetStatusCodeMessage(status, buffer.data(), buffer.size());
    return QString::fromLocal8Bit(buffer.data());
}

// Called by espeak-ng on the rendering thread, inside render(), with the lock held.
int collect(short* wave, int count, espeak_EVENT*) {
    // espeak-ng passes a null wave to mark the end of the synthesis, so there may be nothing to
    // append.
    if (target && wave && count > 0)
        target->samples.insert(target->samples.end(), wave, wave + count);
    // A non-zero return asks espeak-ng to stop; the samples appended so far stay in the target.
    return abortFlag && abortFlag->load() ? 1 : 0;
}

Status startLocked() {
    if (started) return startStatus;
    // Set before the attempt, so that a failed start is remembered too: later calls get the same
    // status back without a second initialisation.
    started = true;
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    if (status != ENS_OK) {
        espeak_ng_ClearErrorContext(&context);
        startStatus = Status::notFound(
            QStringLiteral("espeak-ng could not start: %1").arg(statusText(status)));
        return startStatus;
    }
    // Synchronous output runs collect() before the synthesis calls return, which is what lets
    // render() lend it a pointer to a local result.
    status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
    if (status == ENS_OK) status = espeak_ng_SetVoiceByName(kVoice);
    if (status != ENS_OK) {
        startStatus = Status::notFound(
            QStringLiteral("espeak-ng could not start: %1").arg(statusText(status)));
        return startStatus;
    }
    espeak_SetSynthCallback(collect);
    startStatus = Status::success();
    return startStatus;
}

}  // namespace

Status startEspeak() {
    std::lock_guard lock(engineLock());
    return startLocked();
}

Result<Pcm> render(const QString& text, const std::atomic<bool>* cancelled) {
    std::lock_guard lock(engineLock());
    Result<Pcm> out;
    out.status = startLocked();
    if (!out.ok()) return out;
    out.value.sampleRate = espeak_ng_GetSampleRate();
    const QByteArray utf8 = text.toUtf8();
    target = &out.value;
    abortFlag = cancelled;
    espeak_ng_STATUS status =
        espeak_ng_Synthesize(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0,
                             POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
    if (status == ENS_OK) status = espeak_ng_Synchronize();
    target = nullptr;
    abortFlag = nullptr;
    if (status != ENS_OK)
        out.status = Status::ioError(
            QStringLiteral("espeak-ng could not speak \"%1\": %2").arg(text, statusText(status)));
    return out;
}

QByteArray wavFile(const Pcm& pcm) {
    constexpr int kBytesPerSample = 2;
    const auto dataBytes = static_cast<quint32>(pcm.samples.size() * kBytesPerSample);
    QByteArray out;
    out.reserve(44 + static_cast<qsizetype>(dataBytes));
    const auto u32 = [&out](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 4);
    };
    const auto u16 = [&out](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 2);
    };
    const auto rate = static_cast<quint32>(pcm.sampleRate);
    out.append("RIFF", 4);
    // The RIFF size leaves out its own tag and length, 8 of the 44 header bytes: 1000 samples make
    // 2000 data bytes, 2036 here and a file of 2044.
    u32(36 + dataBytes);
    out.append("WAVEfmt ", 8);
    u32(16);  // the format chunk's size
    u16(1);   // PCM
    u16(1);   // mono
    u32(rate);
    // Bytes per second: 22050 samples a second would give 44100.
    u32(rate * kBytesPerSample);
    u16(kBytesPerSample);
    u16(16);
    out.append("data", 4);
    u32(dataBytes);
    // The cast keeps the bit pattern, so -2 becomes 0xFFFE and is stored as FE FF.
    for (const std::int16_t s : pcm.samples) u16(static_cast<quint16>(s));
    return out;
}

}  // namespace qnd::speech

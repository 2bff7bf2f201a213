/*
 * Writes each rendered sentence as a numbered pair of files, the sound before the text. The number
 * moves on only when both are written, so the next sentence takes a failed one's number again.
 */
#include "platform/speech/WavSpeaker.h"

#include <QDir>
#include <QRegularExpression>

#include "platform/SafeFile.h"
#include "platform/speech/EspeakRenderer.h"

namespace qnd::speech {

namespace {

int highestNumber(const QString& folder) {
    static const QRegularExpression name(QStringLiteral("^speech-(\\d+)\\.(wav|txt)$"));
    // Either file of a pair claims its number: speech-0007.wav beside speech-0003.txt gives 7, and
    // no match gives 0, so numbering starts at 1.
    int highest = 0;
    for (const QString& file : QDir(folder).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = name.match(file);
        if (m.hasMatch()) highest = std::max(highest, m.captured(1).toInt());
    }
    return highest;
}

}  // namespace

// next_ is counted from the member folder_, which must stay declared before it, as the parameter
// has been moved from.
WavSpeaker::WavSpeaker(QString folder, std::function<void(const QString&)> problem)
    : folder_(std::move(folder)), problem_(std::move(problem)), next_(highestNumber(folder_) + 1) {}

WavSpeaker::~WavSpeaker() {
    finish();
}

void WavSpeaker::say(const QString& text, const std::atomic<bool>& cancelled) {
    const Result<Pcm> audio = render(text, &cancelled);
    // Checked before the status, so a sentence cut short leaves neither files nor a report.
    if (cancelled.load()) return;
    Status status = audio.status;
    const QString base =
        QDir(folder_).filePath(QStringLiteral("speech-%1").arg(next_, 4, 10, QLatin1Char('0')));
    if (status.ok())
        status = safefile::writeWhole(base + QStringLiteral(".wav"), wavFile(audio.value));
    if (status.ok()) status = safefile::writeWhole(base + QStringLiteral(".txt"), text.toUtf8());
    if (status.ok()) {
        ++next_;
    } else if (problem_) {
        problem_(status.message());
    }
}

}  // namespace qnd::speech

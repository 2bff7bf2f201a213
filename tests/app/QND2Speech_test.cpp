// End to end: the real QND2, offscreen against the console simulator, with Speech
// on and the WAV output: every stored sample of the chosen location (the station's)
// is spoken once, as a WAV file with real audio (read back by Python's wave
// module) beside the sentence's text.
//
// The sampling runs on the real clock: the test waits for the first sample (about
// 10 s after start-up) and stops as soon as the files match the samples logged.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "app/qnd2_fixture.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

// Reads every WAV file named on the command line; prints its frame count.
constexpr const char* kFrames = R"PY(
import sys, wave
for path in sys.argv[1:]:
    with wave.open(path, 'rb') as w:
        print(w.getnframes())
)PY";

// The log's line for each stored sample, copied to the console trace.
int sampleLines(const QString& output) {
    static const QRegularExpression line(QStringLiteral("Temperature [^\\n]*, dew point "));
    int count = 0;
    for (auto it = line.globalMatch(output); it.hasNext(); it.next()) ++count;
    return count;
}

QStringList files(const QString& folder, const QString& pattern) {
    QStringList out;
    for (const QString& name : QDir(folder).entryList({pattern}, QDir::Files, QDir::Name))
        out << QDir(folder).filePath(name);
    return out;
}

using QND2Speech = QND2Test;

TEST_F(QND2Speech, EachStoredSampleOfTheChosenLocationIsSpokenIntoAWavFile) {
    ASSERT_TRUE(startSimulator({{QStringLiteral("archive_records"), QStringLiteral("0")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-speech-home"));
    const QString wavs = makeScratchFolder(QStringLiteral("qnd2-speech-wavs"));
    SettingsList settings = quietSettings();
    settings << qMakePair(QStringLiteral("Speech"), QStringLiteral("YES"))
             << qMakePair(QStringLiteral("speechLocationMenu"), QStringLiteral("0"));
    ASSERT_TRUE(writeSettings(home, settings));
    qnd_.setEnvironment(QStringLiteral("QND_SPEECH_WAV_DIR"), wavs);
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    ASSERT_TRUE(pollUntil([&] { return sampleLines(output()) >= 1; }, kSamplesLimit_ms))
        << "no sample was stored\n"
        << diagnosis();
    // The speaker writes behind the sampling: wait until it caught up with every
    // sample logged so far (a later sample may come meanwhile; the counts then
    // meet again).
    ASSERT_TRUE(pollUntil(
        [&] {
            const qsizetype spoken = files(wavs, QStringLiteral("*.wav")).size();
            return spoken == sampleLines(output()) &&
                   files(wavs, QStringLiteral("*.txt")).size() == spoken;
        },
        kSamplesLimit_ms))
        << "WAV files: "
        << files(wavs, QStringLiteral("*.wav")).join(QLatin1Char(' ')).toStdString() << "\n"
        << diagnosis();

    const QStringList texts = files(wavs, QStringLiteral("*.txt"));
    for (const QString& path : texts) {
        QFile text(path);
        ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString sentence = QString::fromUtf8(text.readAll());
        // The current values of the station location, without the time.
        EXPECT_TRUE(sentence.startsWith(QStringLiteral(" In Local, the conditions are ")))
            << sentence.toStdString();
        EXPECT_TRUE(sentence.contains(QStringLiteral("the pressure is ")))
            << sentence.toStdString();
    }

    QByteArray out, err;
    QStringList args{QStringLiteral("-c"), QString::fromUtf8(kFrames)};
    args += files(wavs, QStringLiteral("*.wav"));
    ASSERT_EQ(runProgram(QStringLiteral("/usr/bin/python3"), args, {}, &out, &err), 0)
        << err.toStdString();
    const QStringList frames = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(frames.size(), texts.size());
    for (const QString& n : frames) EXPECT_GT(n.toInt(), 0) << "a WAV file without sound";
}

}  // namespace
}  // namespace qnd::test

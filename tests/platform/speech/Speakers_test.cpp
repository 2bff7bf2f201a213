// The speakers: espeak-ng renders real audio without any sound device, the WAV
// output's files read back by Python's wave module, the queue of the threaded
// speakers (a sentence waits behind the one being spoken, stop drops the rest),
// and which speaker the environment chooses.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <condition_variable>
#include <mutex>

#include "platform/speech/EspeakRenderer.h"
#include "platform/speech/NullSpeaker.h"
#include "platform/speech/QueuedSpeaker.h"
#include "platform/speech/SoundSpeaker.h"
#include "platform/speech/SpeakerFactory.h"
#include "platform/speech/WavSpeaker.h"
#include "support/TestSupport.h"

using namespace std::chrono_literals;
using namespace qnd::speech;

namespace {

constexpr auto kIdleLimit = 30s;

// Reads every WAV file named on the command line; prints "channels width rate frames".
constexpr const char* kReadWavs = R"PY(
import sys, wave
for path in sys.argv[1:]:
    with wave.open(path, 'rb') as w:
        print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())
)PY";

QStringList readWavs(const QStringList& paths) {
    QByteArray out, err;
    QStringList args{QStringLiteral("-c"), QString::fromUtf8(kReadWavs)};
    args += paths;
    const int rc = qnd::test::runProgram(QStringLiteral("/usr/bin/python3"), args, {}, &out, &err);
    EXPECT_EQ(rc, 0) << "python3 could not read the WAV files: " << err.toStdString();
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(EspeakRenderer, RendersASentenceToAudioWithoutASoundDevice) {
    const qnd::Result<Pcm> audio =
        render(QStringLiteral("The temperature is 12.5 degrees and rising."));
    ASSERT_TRUE(audio.ok()) << audio.status.message().toStdString();
    EXPECT_GT(audio.value.sampleRate, 0);
    // Over half a second of sound, and not silence.
    EXPECT_GT(audio.value.samples.size(), static_cast<size_t>(audio.value.sampleRate / 2));
    const bool heard = std::any_of(audio.value.samples.begin(), audio.value.samples.end(),
                                   [](std::int16_t s) { return s > 1000 || s < -1000; });
    EXPECT_TRUE(heard);

    // A rendering asked to stop before it starts ends at once with little or nothing.
    const std::atomic<bool> cancelled{true};
    const qnd::Result<Pcm> cut =
        render(QStringLiteral("The temperature is 12.5 degrees and rising."), &cancelled);
    EXPECT_LT(cut.value.samples.size(), audio.value.samples.size());
}

TEST(WavSpeaker, WritesEachSentenceAsAWavFileAndItsTextNumberedOn) {
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("speech-wav"));
    // A file from an earlier run keeps its number.
    ASSERT_TRUE(qnd::test::writeFile(folder + QStringLiteral("/speech-0007.txt"), "earlier"));
    QStringList problems;
    std::mutex problemsLock;
    const QStringList sentences{QStringLiteral("First sentence."),
                                QStringLiteral("In Zürich, it is 3 degrees."),
                                QStringLiteral("03 04 PM ")};
    {
        WavSpeaker speaker(folder, [&](const QString& p) {
            std::lock_guard lock(problemsLock);
            problems << p;
        });
        for (const QString& s : sentences) speaker.speak(s);
        ASSERT_TRUE(speaker.waitUntilIdle(kIdleLimit));
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    QStringList wavs;
    for (int i = 0; i < sentences.size(); ++i) {
        const QString base =
            QStringLiteral("%1/speech-%2").arg(folder).arg(8 + i, 4, 10, QLatin1Char('0'));
        QFile text(base + QStringLiteral(".txt"));
        ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << base.toStdString();
        EXPECT_EQ(QString::fromUtf8(text.readAll()), sentences[i]);
        wavs << base + QStringLiteral(".wav");
    }
    const QStringList read = readWavs(wavs);
    ASSERT_EQ(read.size(), sentences.size());
    for (const QString& line : read) {
        const QStringList f = line.split(QLatin1Char(' '));
        ASSERT_EQ(f.size(), 4) << line.toStdString();
        EXPECT_EQ(f[0], QLatin1String("1"));  // mono
        EXPECT_EQ(f[1], QLatin1String("2"));  // 16-bit
        EXPECT_GT(f[2].toInt(), 0);
        EXPECT_GT(f[3].toInt(), 0) << "no frames: " << line.toStdString();
    }
}

// Says each sentence by waiting until the test opens the gate or the sentence is
// cut off, so that the test decides when a sentence ends.
class GatedSpeaker final : public QueuedSpeaker {
public:
    ~GatedSpeaker() override { finish(); }

    void open() {
        std::lock_guard lock(mutex_);
        gateOpen_ = true;
        changed_.notify_all();
    }
    bool waitForStarted(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kIdleLimit, [&] { return started_.size() >= count; });
    }
    QStringList started() {
        std::lock_guard lock(mutex_);
        return started_;
    }
    QStringList cutOff() {
        std::lock_guard lock(mutex_);
        return cutOff_;
    }

private:
    void say(const QString& text, const std::atomic<bool>& cancelled) override {
        std::unique_lock lock(mutex_);
        started_ << text;
        changed_.notify_all();
        // The cut-off flag is set without this lock: look at it often.
        while (!gateOpen_ && !cancelled.load()) changed_.wait_for(lock, 5ms);
        if (cancelled.load()) cutOff_ << text;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool gateOpen_ = false;
    QStringList started_;
    QStringList cutOff_;
};

TEST(QueuedSpeaker, ASentenceWaitsBehindTheOneBeingSpokenAndStopDropsTheRest) {
    GatedSpeaker speaker;
    speaker.speak(QStringLiteral("one"));
    ASSERT_TRUE(speaker.waitForStarted(1));
    // These return while "one" is still being said.
    speaker.speak(QStringLiteral("two"));
    speaker.speak(QStringLiteral("three"));
    EXPECT_EQ(speaker.started(), QStringList{QStringLiteral("one")});

    speaker.stop();
    ASSERT_TRUE(speaker.waitUntilIdle(kIdleLimit));
    EXPECT_EQ(speaker.cutOff(), QStringList{QStringLiteral("one")});
    EXPECT_EQ(speaker.started(), QStringList{QStringLiteral("one")});

    // After a stop the speaker goes on with what comes next, in order.
    speaker.open();
    speaker.speak(QStringLiteral("four"));
    speaker.speak(QStringLiteral("five"));
    ASSERT_TRUE(speaker.waitUntilIdle(kIdleLimit));
    EXPECT_EQ(speaker.started(),
              (QStringList{QStringLiteral("one"), QStringLiteral("four"), QStringLiteral("five")}));
    EXPECT_EQ(speaker.cutOff(), QStringList{QStringLiteral("one")});
}

TEST(SoundSpeaker, WithOrWithoutASoundDeviceNeverHangsAndReportsAFailureOnce) {
    std::mutex lock;
    int problems = 0;
    SoundSpeaker speaker([&](const QString&) {
        std::lock_guard guard(lock);
        ++problems;
    });
    speaker.speak(QStringLiteral("One."));
    speaker.speak(QStringLiteral("Two."));
    ASSERT_TRUE(speaker.waitUntilIdle(kIdleLimit));
    std::lock_guard guard(lock);
    EXPECT_LE(problems, 1);
}

TEST(SpeakerFactory, TheEnvironmentChoosesWavFilesOrTheSoundDevice) {
    const QString folder =
        qnd::test::makeScratchFolder(QStringLiteral("speech-choice")) + QStringLiteral("/a/b");
    struct Case {
        QString variable;
        bool wav;
    } const cases[] = {{folder, true}, {QString(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable.toStdString());
        if (c.variable.isEmpty())
            qunsetenv(kWavFolderVariable);
        else
            qputenv(kWavFolderVariable, c.variable.toUtf8());
        const SpeakerChoice choice = makeSpeaker({});
        ASSERT_NE(choice.speaker, nullptr);
        EXPECT_EQ(dynamic_cast<WavSpeaker*>(choice.speaker.get()) != nullptr, c.wav);
        EXPECT_EQ(dynamic_cast<SoundSpeaker*>(choice.speaker.get()) != nullptr, !c.wav);
        if (c.wav) {
            EXPECT_TRUE(QDir(folder).exists());
            EXPECT_TRUE(choice.note.contains(folder)) << choice.note.toStdString();
        }
    }
    qunsetenv(kWavFolderVariable);
}

}  // namespace

#pragma once
// What the network-logger driver meets in its tests: a host that records every
// call the driver makes of it, a stand-in console that answers exactly the bytes
// a test scripts (for replies the simulator never gives), and a fixture that
// runs a driver against the console simulator on loopback with a driven clock.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "drivers/NetLoggerDriver/NetLoggerDriver.h"
#include "drivers/NetLoggerDriver/VantageCrc.h"
#include "drivers/api/StationPlugInManagerAPI.h"
#include "peers/console_sim/ConsoleSimProcess.h"
#include "platform/Clock.h"
#include "support/FakeStationHost.h"

namespace qnd::test {

/// The driver's host with the simple stand-in formulas, so expected values are easy
/// to state, and angles the nearest way round.
class RecordingHost final : public FakeStationHost {
public:
    RecordingHost() {
        formulas = Formulas::Simple;
        angle_mode = AngleMode::Nearest;
    }
};

/// A console on a loopback port that answers only what the test scripts: a lone
/// line feed or carriage return gets the next scripted wake-up answer (LF CR once
/// they run out), a command line gets its scripted reply (nothing when none).
/// One connection at a time; it runs on a thread of its own.
class ScriptedConsole {
public:
    struct Piece {
        QByteArray bytes;
        int delay_ms = 0;  ///< before these bytes go out
        /// Run on the console's thread after the delay, before the bytes go out (a
        /// test moves its clock: the reply then waits as if the driver were stopped).
        std::function<void()> before = {};
    };

    ScriptedConsole();
    ~ScriptedConsole();
    ScriptedConsole(const ScriptedConsole&) = delete;
    ScriptedConsole& operator=(const ScriptedConsole&) = delete;

    quint16 port() const { return port_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

    /// The reply to a command line (given without its line feed).
    void answer(const QByteArray& line, const QList<Piece>& reply);
    void answer(const QByteArray& line, const QByteArray& reply) { answer(line, {{reply, 0}}); }
    /// Replies to the next requests of a line, one each in turn, before its answer().
    void answerInTurn(const QByteArray& line, const QList<QList<Piece>>& replies);
    /// The answers to the next wake-ups, in turn.
    void wakeAnswers(const QList<QList<Piece>>& answers);
    /// The command lines received so far.
    QList<QByteArray> lines() const;

private:
    void run();
    void handle(int client, char c);
    void send(int client, const QList<Piece>& pieces);

    int listener_ = -1;
    quint16 port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable QMutex mutex_;
    QMap<QByteArray, QList<Piece>> replies_;         // guarded by mutex_
    QMap<QByteArray, QList<QList<Piece>>> in_turn_;  // guarded by mutex_
    QList<QList<Piece>> wake_answers_;               // guarded by mutex_
    QList<QByteArray> lines_;                        // guarded by mutex_
    QByteArray line_;                                // the thread's own
};

/// A LOOP packet, field by field, sealed with its CRC on request.
class Packet {
public:
    Packet() : bytes_(97, '\0') {
        bytes_[0] = 'L';
        bytes_[1] = 'O';
        bytes_[2] = 'O';
        bytes_[95] = '\n';
        bytes_[96] = '\r';
        // Every optional sensor absent unless a test fits one.
        for (int at : {18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                       34, 35, 36, 37, 38, 39, 40, 62, 63, 64, 65, 66, 67, 68, 69})
            u8(at, 255);
    }
    Packet& u8(int at, int v) {
        bytes_[at] = static_cast<char>(v & 0xFF);
        return *this;
    }
    Packet& u16(int at, int v) {
        bytes_[at] = static_cast<char>(v & 0xFF);
        bytes_[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        return *this;
    }
    /// The packet as the console sends it: its CRC appended.
    QByteArray sealed() const { return vantage::withCRC(bytes_); }
    /// The acknowledge and the packet: the reply to "LOOP 1".
    QByteArray reply() const { return QByteArray(1, '\x06') + sealed(); }

private:
    QByteArray bytes_;
};

/// The settings the driver reads, as the main program registers them, except
/// that the daily clock and the logger sharing start off (tests turn them on).
void registerDriverDefaults();
/// Removes what tests stored over the registered defaults.
void clearStoredDriverSettings();

/// A driver on a console, with a driven clock: every plain sleep of the driver
/// moves the clock instead of waiting, and reads wait only briefly.
class NetLoggerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Starts the simulator with the frozen clock and these extra arguments.
    void startSim(const QStringList& extra = {});
    void control(const QString& line);
    /// The driver, created, connected to `address` (the simulator's unless given).
    NetLoggerDriver& driver(const QString& address = {});
    /// Reads give up quickly: for consoles that stay silent.
    void quickGiveUp();
    /// One value of a channel.
    float value(int channel) { return driver_->getChannelData(channel).value; }
    std::uint8_t status(int channel) { return driver_->getChannelData(channel).status; }

    qnd::ManualClock clock_{1710072000.0};  // 2024-03-10 12:00 UTC
    std::vector<double> pauses_;
    RecordingHost host_;
    ConsoleSimProcess sim_;
    std::unique_ptr<NetLoggerDriver> driver_;
    nlgr::LinkTimings timings_{0.03, 21, 2.0};
};

/// The simulator arguments for a console whose clock stands still.
QStringList frozenConsole(const QString& start = QStringLiteral("2024-03-10T12:00:00"));

}  // namespace qnd::test

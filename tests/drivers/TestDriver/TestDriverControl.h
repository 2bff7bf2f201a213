#pragma once
// How a test scripts the test station driver, channel by channel. The driver is
// a real plug-in in the station plug-in folder; a test that loads it reaches this
// interface with qobject_cast on the plug-in's root object.
//
// The plug-in is loaded once per process and never unloaded, so a test starts by
// calling resetScript(). The driver's own machinery (counters, first pass, comms
// balance) carries over between tests, as it does in a real run.
//
// Thread-safety: every operation may be called from any thread; the script is
// guarded by the driver's own lock.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtPlugin>
#include <cstdint>

#include "drivers/api/ChannelData.h"
#include "drivers/api/ChannelType.h"
#include "drivers/api/HistoricalReading.h"

namespace qnd {
class Clock;
}

class TestDriverControl {
public:
    virtual ~TestDriverControl() = default;

    /// Back to the defaults: named "Test Station", serial, 1 s rate, the 22 station
    /// channels followed by the four counters, no scripted values or readings,
    /// connect and probe succeed, no archive, no recorded calls, its own interface
    /// version, no hold and no pause during updates.
    virtual void resetScript() = 0;

    virtual void setName(const QString& name) = 0;
    virtual void setIPBased(bool ip_based) = 0;
    virtual void setUpdateRate(float seconds) = 0;

    /// The channel list (the count follows it); names default to "Channel <n>".
    virtual void setChannels(const QList<ChannelType>& types, const QStringList& names = {}) = 0;
    /// Makes getNumberOfChannels() answer `count` whatever the list holds; channels
    /// past the list answer as out of range. -1 follows the list again.
    virtual void setReportedChannelCount(int count) = 0;
    /// A channel's answer, fixed by the test: value, status and sensor error count.
    virtual void setChannelData(int channel, ChannelData data) = 0;
    /// The channel answers from the driver's reading again.
    virtual void clearChannelData(int channel) = 0;

    /// What the station answers for a quantity at every cycle from now on (a value
    /// in base units or a reader marker). Each answer goes through the driver's
    /// checks; channels without a fixed answer publish the outcome.
    virtual void setReading(ChannelType quantity, float raw) = 0;
    virtual void clearReading(ChannelType quantity) = 0;
    virtual void clearReadings() = 0;

    virtual void setConnectFails(bool fails) = 0;  ///< initialiseComms() answers -1
    virtual void setTestFails(bool fails) = 0;     ///< testForStation() answers false

    /// One archive record, answered for requests within its minute.
    virtual void addHistoricalRecord(const QDateTime& time, const HistoricalReading& record) = 0;

    /// The clock the driver's machinery reads (nullptr: the process's clock).
    virtual void useClock(qnd::Clock* clock) = 0;

    /// What interfaceVersion() answers from now on (0: the driver's own version).
    virtual void setInterfaceVersion(std::uint32_t version) = 0;

    /// While held, every updateData() stops inside, after it is recorded, until
    /// the hold is released: the driver thread is then caught in an update.
    virtual void holdUpdates(bool hold) = 0;
    /// True while an updateData() waits inside for the hold to be released.
    virtual bool isHoldingUpdate() const = 0;
    /// While held, every getHistoricalFromHW() stops inside, after it is recorded,
    /// until the hold is released: an archive whose download takes as long as the
    /// test wants. A host that cancels the download ends the wait: the request then
    /// fails as a cancelled download does.
    virtual void holdArchive(bool hold) = 0;
    /// True while a getHistoricalFromHW() waits inside for the hold to be released.
    virtual bool isHoldingArchive() const = 0;
    /// The end of the stored history the host told at the last getHistoricalFromHW(),
    /// as a driver asks it for its rain totals.
    virtual QDateTime storedEndTold() const = 0;
    /// While set, every updateData() pauses its own thread through the host
    /// (waiting) and resumes it, recording the host's answer as "pause:1" or "pause:0".
    virtual void setPauseDuringUpdate(bool pause) = 0;
    /// How many times a call that talks to the station (updateData, prepareToRun,
    /// the history requests, sleep, awake, the probe and the connect) began while
    /// another such call was still in progress; never reset.
    virtual int overlappingCalls() const = 0;

    /// The operations the host called, in order, with their argument where they
    /// take one ("initialiseComms:/dev/ttyUSB0"); the comms reset's own steps
    /// appear as "closeComms" and "wait:10".
    virtual QStringList calls() const = 0;
    virtual void clearCalls() = 0;
};

#define QND_TEST_DRIVER_CONTROL_IID "com.quillmoor.qnd.test.TestDriverControl"
Q_DECLARE_INTERFACE(TestDriverControl, QND_TEST_DRIVER_CONTROL_IID)

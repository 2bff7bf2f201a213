// Fuzz target: the WMR console's frames, through the driver's own frame collector,
// one byte a cycle as the driver reads its port, with the driver's gust and average
// bookkeeping after every byte; then every channel the host reads, before and after
// the sensors' silence checks.
//
// The input is what the console sends. The driver's clock moves on a hundredth of
// a second a byte (its cycle), and its settings are a scratch file's defaults.

#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "drivers/FrameSerialDriver/FrameSerialDriver.h"
#include "fuzz/FormulasHost.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Clock.h"

namespace {

void readChannels(const FrameSerialDriver& driver) {
    for (std::int32_t channel = 0; channel < FrameSerialDriver::kChannelCount; ++channel) {
        volatile float sink = driver.getChannelData(channel).value;
        static_cast<void>(sink);
    }
}

// The driver with its cycle's inner steps in reach.
class CycledFrameDriver : public FrameSerialDriver {
public:
    using FrameSerialDriver::checkTimeOuts;
    using StationDriverSkeleton::integratorUpdate;
};

constexpr double kStart = 1.7e9;
constexpr double kCycle_s = 0.01;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    // The driver registers its defaults in the program's settings, found from HOME.
    static QTemporaryDir* scratch =
        new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qnd-fuzz-wmr-XXXXXX"));
    if (!scratch->isValid()) std::abort();
    setenv("HOME", qPrintable(scratch->path()), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qnd::fuzz::FormulasHost host;
    qnd::ManualClock clock(kStart);
    CycledFrameDriver driver;
    driver.setClock(&clock);
    driver.initWithQND(&host);
    driver.prepareToRun();

    for (std::size_t i = 0; i < size; ++i) {
        driver.collectByte(data[i]);
        driver.integratorUpdate();
        clock.advance(kCycle_s);
    }
    readChannels(driver);
    clock.advance(FrameSerialDriver::kSensorTimeout_s + 1.0);
    driver.checkTimeOuts();
    readChannels(driver);
    return 0;
}

// Fuzz target: the web station's table page, through the driver's own cycle: the
// probe's station-page check, then cycle after cycle the page's bytes as text, the
// decoding into the raw reading, the checks into the published one, the gusts, the
// direction's integrator and the rain rate from the yearly total; last, every
// channel the host reads.
//
// The input is the pages of successive cycles, separated by NUL bytes (a station's
// page holds none). There are at least as many cycles as the integrator needs to
// start integrating; the pages are served in turn, three seconds apart.
//
// What the host is given must make sense whatever the pages said: a channel given
// as valid holds a finite number, and a direction one inside the driver's window.

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "drivers/TablePageDriver/PageFetcher.h"
#include "drivers/TablePageDriver/TablePageDriver.h"
#include "fuzz/FormulasHost.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Clock.h"

namespace {

class PagesInTurn final : public tablepage::PageFetcher {
public:
    explicit PagesInTurn(QList<QByteArray> pages) : pages_(std::move(pages)) {}
    qnd::Result<QByteArray> fetch(const QUrl&) override {
        const QByteArray& page = pages_.at(next_ % pages_.size());
        ++next_;
        return {qnd::Status::success(), page};
    }

private:
    QList<QByteArray> pages_;
    qsizetype next_ = 0;
};

constexpr double kStart_s = 1.7e9;
constexpr double kCycle_s = 3.0;
constexpr qsizetype kMinCycles = 12;  // more than the integrator's starting copies
constexpr qsizetype kMaxPages = 32;

// The driver's channels that carry a direction, and the window it publishes them in.
bool isDirection(std::int32_t channel) {
    return channel == 7 || channel == 8 || (channel >= 15 && channel <= 18);
}
constexpr float kLowestDirection_deg = -1.0f;
constexpr float kHighestDirection_deg = 361.0f;

void checkChannels(const TablePageDriver& driver) {
    for (std::int32_t channel = 0;
         channel < static_cast<std::int32_t>(driver.getNumberOfChannels()); ++channel) {
        const ChannelData data = driver.getChannelData(channel);
        if (data.status == 0) continue;
        const bool sound = std::isfinite(data.value) &&
                           (!isDirection(channel) || (data.value >= kLowestDirection_deg &&
                                                      data.value <= kHighestDirection_deg));
        if (!sound) {
            std::fprintf(stderr, "Channel %d is valid with the value %g.\n", channel,
                         static_cast<double>(data.value));
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qnd::fuzz::initialize(argc, argv);
    // The driver reads the program's settings, found from HOME.
    static QTemporaryDir* scratch =
        new QTemporaryDir(QDir::tempPath() + QStringLiteral("/qnd-fuzz-tablepage-XXXXXX"));
    if (!scratch->isValid()) std::abort();
    setenv("HOME", qPrintable(scratch->path()), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(tablepage::HttpPageFetcher::kMaxBodyBytes)) return -1;
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QList<QByteArray> pages = input.split('\0');
    if (pages.size() > kMaxPages) return -1;

    static qnd::fuzz::FormulasHost host;
    qnd::ManualClock clock(kStart_s);
    TablePageDriver driver(std::make_unique<PagesInTurn>(pages));
    driver.setClock(&clock);
    driver.initWithQND(&host);
    // The probe reads the first page; the cycle runs whatever it found.
    static_cast<void>(driver.initialiseComms(QStringLiteral("127.0.0.1:8080")));
    driver.prepareToRun();
    const qsizetype cycles = std::max(kMinCycles, pages.size());
    for (qsizetype i = 0; i < cycles; ++i) {
        clock.advance(kCycle_s);
        driver.updateData();
        checkChannels(driver);
    }
    return 0;
}

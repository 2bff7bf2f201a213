// Fuzz target: the month file reader (<month>_QND_Data.qn2) over a file's bytes, as
// the data manager reads a month at start-up and when the statistics ask for one.
// The month the bytes are read as follows from their length, so that short and long
// months, leap Februaries and the months the clock moves in are all met.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "store/DataManagerHost.h"
#include "store/MonthFile.h"
#include "store/MonthFileScan.h"

namespace {

class SilentHost final : public DataManagerHost {
public:
    void logEntry(const QString&) override {}
    void consoleTrace(const QString&) override {}
    void fatalStop(const QString&, const QString&) override {}
    void reinitStats(int) override {}
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Months are placed in local time: a zone that moves its clock twice a year.
    setenv("TZ", "Europe/Berlin", 0);
    qnd::fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int month = 1 + static_cast<int>(size % 12);
    const int year = (size / 12) % 2 ? 2023 : 2024;
    static SilentHost host;
    static const QString path = QStringLiteral("/fuzz/01_QND_Data.qn2");
    const monthfile::ReadResult read = monthfile::parseMonthText(text, month, year, path, &host);
    if (read.month) {
        // Touch what the reader built, so a slot it left half made shows up here.
        const MonthSamples& samples = read.month->samples;
        volatile double sum = 0.0;
        int stored = 0;
        for (int slot = 0; slot < samples.slotCount(); ++slot) {
            const DMSample& s = samples.at(slot);
            sum = sum + s.time_of_sample + samples.conditions(slot).size();
            stored += s.validation != kNoSample && s.validation != kFillCopy;
        }
        // The month read is what the next store writes back whole: whatever values the
        // damaged file held must go out again as one readable line each.
        const std::string written = monthfile::wholeMonthText(*read.month);
        int version = 0;
        if (!qn2scan::readVersion(written, &version) || version != 3 ||
            qn2scan::countDataLines(written) != stored) {
            std::fprintf(stderr, "month written back does not read as %d lines\n", stored);
            std::abort();
        }
    }
    static_cast<void>(qn2scan::countDataLines(text));
    return 0;
}

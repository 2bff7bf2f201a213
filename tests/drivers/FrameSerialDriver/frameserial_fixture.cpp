/*
 * Builds checksummed frames and gives each test a new driver on clean settings. SetUp() clears the
 * keys before freshDriver() initialises the driver, and TearDown() drops the driver before
 * clearing them again, so nothing stored leaks into the next test.
 */
#include "drivers/FrameSerialDriver/frameserial_fixture.h"

#include "platform/Defaults.h"

namespace qnd::test {

namespace {

// A test that stores another key must add it here, or its value survives into later tests.
const char* const kDriverKeys[] = {
    "FrameSerialDriverRainMultiplier",
    "FrameSerialDriverChan1TempName",
    "FrameSerialDriverChan2TempName",
    "FrameSerialDriverChan3TempName",
    "FrameSerialDriverChan1HumName",
    "FrameSerialDriverChan2HumName",
    "FrameSerialDriverChan3HumName",
    "FrameSerialDriverChan3IsExt",
    "CWOPDontSendWind",
    "stationCommsPort",
};

}  // namespace

std::vector<std::uint8_t> frameOf(std::uint8_t type, std::initializer_list<std::uint8_t> data) {
    std::vector<std::uint8_t> f;
    f.reserve(data.size() + 4);
    f.push_back(0xFF);
    f.push_back(0xFF);
    f.push_back(type);
    for (std::uint8_t b : data) f.push_back(b);
    unsigned sum = 0;
    for (std::uint8_t b : f) sum += b;
    // The sum includes the sync pair and keeps its low byte: FF FF 01 24 adds up to 0x223, so 0x23
    // is appended.
    f.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return f;
}

std::vector<std::uint8_t> badFrameOf(std::uint8_t type, std::initializer_list<std::uint8_t> data) {
    std::vector<std::uint8_t> f = frameOf(type, data);
    // The cast wraps 0xFF to 0x00, so the result differs from the right checksum in every case.
    f.back() = static_cast<std::uint8_t>(f.back() + 1);
    return f;
}

void FrameDriverTest::SetUp() {
    for (const char* key : kDriverKeys) Defaults::standard().removeObject(QString::fromLatin1(key));
    host.formulas = FakeStationHost::Formulas::Simple;
    freshDriver();
}

void FrameDriverTest::TearDown() {
    driver.reset();
    for (const char* key : kDriverKeys) Defaults::standard().removeObject(QString::fromLatin1(key));
}

void FrameDriverTest::freshDriver() {
    driver = std::make_unique<ProbedFrameDriver>();
    // The clock is set before initialisation so that the driver starts on the test's time.
    driver->setClock(&clock);
    driver->initWithQND(&host);
    driver->prepareToRun();
}

void FrameDriverTest::feed(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) driver->collectByte(b);
}

}  // namespace qnd::test

// What the drivers show the user through the string tables is words: with no
// translation loaded a lookup key would show as it stands. Every text the drivers
// look up while they start, name their channels and answer a channel they do not
// have is checked.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "drivers/NetLoggerDriver/NetLoggerDriver.h"
#include "drivers/NibbleSerialDriver/NibbleSerialDriver.h"
#include "drivers/TablePageDriver/TablePageDriver.h"
#include "support/FakeStationHost.h"
#include "support/RecordingTranslator.h"

namespace {

using qnd::test::looksLikeKey;

TEST(DriverTexts, AKeyShapedTextIsTold) {
    for (const char* key : {"RainColErr", "rain_col_err", "noStationMsg"})
        EXPECT_TRUE(looksLikeKey(QString::fromLatin1(key))) << key;
    for (const char* words : {"OK", "N/A", "Running.", "Power:", "Confirmation", "Humidty1",
                              "Invalid Rain Collector Configuration"})
        EXPECT_FALSE(looksLikeKey(QString::fromLatin1(words))) << words;
}

TEST(DriverTexts, EveryTextADriverLooksUpIsWords) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<StationPlugInProtocol>()> make;
    } drivers[] = {
        {"network logger", [] { return std::make_unique<NetLoggerDriver>(); }},
        {"serial nibble station", [] { return std::make_unique<NibbleSerialDriver>(); }},
        {"table page", [] { return std::make_unique<TablePageDriver>(); }},
    };
    for (const auto& d : drivers) {
        SCOPED_TRACE(d.name);
        qnd::test::RecordingTranslator tables;
        qnd::test::FakeStationHost host;
        std::unique_ptr<StationPlugInProtocol> driver = d.make();
        driver->initWithQND(&host);
        const auto channels = static_cast<std::int32_t>(driver->getNumberOfChannels());
        for (std::int32_t c = 0; c <= channels; ++c) driver->getChannelName(c);
        (void)driver->getChannelType(channels);
        (void)driver->getChannelData(channels);

        const QStringList looked_up = tables.lookedUp();
        EXPECT_FALSE(looked_up.isEmpty());
        for (const QString& text : looked_up)
            EXPECT_FALSE(looksLikeKey(text)) << text.toStdString();
        for (const QString& line : host.logs)
            EXPECT_FALSE(looksLikeKey(line)) << line.toStdString();
    }
}

}  // namespace

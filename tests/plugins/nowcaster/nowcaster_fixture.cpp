/*
 * Gives a test its fake host, scratch folder and rules path, then builds the plug-in only when the
 * test calls start(), which leaves it time to write the rules file in between.
 */
#include "plugins/nowcaster/nowcaster_fixture.h"

#include <QUuid>

#include "support/TestSupport.h"

namespace qnd::test {

void NowcasterFixture::SetUp() {
    // The order must match kRain, kTemperature and kCloudBase, which index this list.
    host.setChannels({{ChannelType::RainRate, QStringLiteral("Rain Rate"), 0.0f},
                      {ChannelType::OutsideTemperature, QStringLiteral("Temperature"), 10.0f},
                      {ChannelType::CalculatedCloudBase, QStringLiteral("Cloud Base"), 0.0f}});
    folder = makeScratchFolder(QUuid::createUuid().toString(QUuid::WithoutBraces));
    rulesPath = folder + QStringLiteral("/QNDCurrentConditionsRules.plist");
}

Nowcaster& NowcasterFixture::start(Nowcaster::WindowMaker makeWindow) {
    plugIn_ = std::make_unique<Nowcaster>(std::move(makeWindow), rulesPath, &clock);
    plugIn_->initWithQND(&host);
    return *plugIn_;
}

}  // namespace qnd::test

/*
 * Gives each test a fake host with two channels and unique scratch paths, and builds the plug-in
 * only when a test calls start(). The banner folder's path is set but the folder is not created
 * here, while the output folder is, so a test can prepare its files first. The plug-in is handed
 * pointers to the host, clock and settings that the fixture owns.
 */
#include "plugins/stripcomposer/stripcomposer_fixture.h"

#include <QDir>
#include <QUuid>

#include "plugins/stripcomposer/window/StripComposerWindow.h"
#include "support/TestSupport.h"

namespace qnd::test {

void StripComposerFixture::SetUp() {
    host.setChannels({{ChannelType::OutsideTemperature, QStringLiteral("Temperature"), 21.5f},
                      {ChannelType::WindSpeed, QStringLiteral("Wind Speed"), 12.0f}});
    const QString scratch = makeScratchFolder(QUuid::createUuid().toString(QUuid::WithoutBraces));
    folder = scratch + QStringLiteral("/StripComposerData/");
    output = scratch + QStringLiteral("/web/");
    ASSERT_TRUE(QDir().mkpath(output));
    host.setCustomWebOutputPath(output);
    settings = std::make_unique<Defaults>(scratch + QStringLiteral("/QND2.conf"));
}

StripComposer& StripComposerFixture::start(bool withWindow) {
    StripComposer::Options options;
    options.folder = folder;
    options.clock = &clock;
    options.defaults = settings.get();
    if (!withWindow) {
        options.makeWindow = [](StripComposer&) -> std::unique_ptr<StripComposerView> {
            return std::make_unique<NoStripComposerView>();
        };
    }
    plugIn_ = std::make_unique<StripComposer>(std::move(options));
    plugIn_->initWithQND(&host);
    return *plugIn_;
}

void StripComposerFixture::stop() {
    // The timer goes first because its callback dereferences plugIn_, which the next line empties.
    updates_.reset();
    plugIn_.reset();
}

void StripComposerFixture::startUpdates() {
    // Needs start() first: the host must have recorded exactly one requested rate, 10 s, for the
    // timer to stand in for its updates.
    ASSERT_EQ(host.requestedRates, QList<float>{10.0f});
    updates_ = clock.startTimer(10.0, 10.0, [this] { plugIn_->update(); });
}

QStringList StripComposerFixture::outputFiles() const {
    return QDir(output).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

QString StripComposerFixture::run(const QString& program, const QStringList& args) {
    QByteArray out;
    QByteArray err;
    const int rc = runProgram(program, args, {}, &out, &err);
    EXPECT_EQ(rc, 0) << program.toStdString() << ": " << err.toStdString();
    return QString::fromUtf8(out);
}

}  // namespace qnd::test

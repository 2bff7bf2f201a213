#pragma once
// A plug-in made for the host's tests: built once per name and interface version
// (TEST_PLUGIN_NAME, TEST_PLUGIN_VERSION), it writes each call it gets into the host's
// log as "<name>: <call>", so a test reads what the host sent and in what order.

#include <QObject>

#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/api/QNDAppPlugInProtocol.h"

class TestAppPlugIn final : public QObject, public QNDAppPlugInProtocol {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_APP_PLUGIN_IID)
    Q_INTERFACES(QNDAppPlugInProtocol)

public:
    std::uint32_t interfaceVersion() const override;
    std::uint32_t pluginVersion() const override { return 100; }
    QString name() const override;
    std::int32_t category() const override { return 0; }
    void initWithQND(AppPlugInManagerAPI* host) override;
    void selectedFromMenu() override { say("selected"); }
    void weatherUpdate() override { say("weatherUpdate"); }
    void update() override { say("update"); }
    void quit() override { say("quit"); }

private:
    void say(const char* call);

    AppPlugInManagerAPI* host_ = nullptr;
};

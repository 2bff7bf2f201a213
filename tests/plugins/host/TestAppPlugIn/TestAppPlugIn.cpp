/*
 * Stores the host before reporting the first call to it, since say() writes nothing while the host
 * pointer is still null.
 */
#include "TestAppPlugIn.h"

std::uint32_t TestAppPlugIn::interfaceVersion() const {
    return TEST_PLUGIN_VERSION;
}

QString TestAppPlugIn::name() const {
    return QStringLiteral(QT_STRINGIFY(TEST_PLUGIN_NAME));
}

void TestAppPlugIn::initWithQND(AppPlugInManagerAPI* host) {
    host_ = host;
    say("init");
}

void TestAppPlugIn::say(const char* call) {
    if (host_) host_->logString(name() + QStringLiteral(": ") + QString::fromLatin1(call));
}

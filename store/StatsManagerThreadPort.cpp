// The statistics thread: says hello to the main thread, then builds the statistics
// text whenever the main thread asks for it and sends it back.

#include <chrono>

#include "platform/PortMessage.h"
#include "store/StatsHost.h"
#include "store/StatsManager.h"
#include "store/StatsManagerThread.h"
#include "store/StatsText.h"

namespace {
constexpr std::chrono::milliseconds kHelloWait{1000};
constexpr std::chrono::milliseconds kReplyWait{20};
}  // namespace

void StatsManagerThread::setup(StatsHost* controller, StatsManager* statsManager) {
    myController = controller;
    myStatsManager = statsManager;
}

void StatsManagerThread::StatsManagerThreadMethod(qnd::MessagePort* port) {
    distantPort = port;
    sendHelloMessage(port);
}

void StatsManagerThread::sendHelloMessage(qnd::MessagePort* port) {
    if (!myPort) {
        myPort = new qnd::MessagePort(
            [this](const qnd::PortMessage& message) { handlePortMessage(message); }, this);
    }
    if (!port) return;
    qnd::PortMessage hello;
    hello.msgid = kStatsRequest;
    hello.replyPort = myPort;
    port->send(std::move(hello), kHelloWait);
}

void StatsManagerThread::handlePortMessage(const qnd::PortMessage& message) {
    switch (message.msgid) {
        case kStatsRequest: {
            if (!myStatsManager) return;
            StatsText text;
            myStatsManager->getStatsString(text);
            qnd::PortMessage reply;
            reply.msgid = kStatsReply;
            reply.components.append(text.toHtml().toUtf8());
            // The reply is delivered whatever the wait: the deadline only bounds how
            // long this thread waits for the main thread to take it.
            if (distantPort) distantPort->send(std::move(reply), kReplyWait);
            return;
        }
        case 801:
        case 802:
        case 803:
            return;
        default:
            if (myController)
                myController->consoleTrace(
                    QStringLiteral("StatsManagerThread: Unhandled port message."));
            return;
    }
}

/*
 * Makes a worker's port and announces it to the main thread as a message's reply port.
 */
#include "platform/WorkerHello.h"

namespace qnd {

Hello sayHello(QObject* owner, MessagePort* mainThreadPort, int helloId,
               std::chrono::milliseconds deadline, MessagePort::Handler handler) {
    Hello hello;
    hello.port = new MessagePort(std::move(handler), owner);
    // handledInTime stays false here, although no deadline was missed.
    if (!mainThreadPort) return hello;
    PortMessage message;
    message.msgid = helloId;
    message.replyPort = hello.port;
    hello.handledInTime = mainThreadPort->send(std::move(message), deadline);
    return hello;
}

}  // namespace qnd

#pragma once
// How a worker joins the program: on its own thread it makes its own port and says
// hello to the main-thread port it was started with, naming its port as the reply
// port. From then on the main thread reaches it through that port.
//
// Thread-safety: call on the worker's own thread; `owner` must live there.

#include <chrono>

#include "platform/PortMessage.h"

namespace qnd {

struct Hello {
    /// The worker's port, a child of the owner; it lives as long as the owner.
    MessagePort* port = nullptr;
    /// The hello was handled within the deadline (it is delivered either way).
    bool handledInTime = false;
};

/// Makes the port (messages to it go to `handler`, which may be empty) and sends
/// `helloId` without components to `mainThreadPort`, waiting at most `deadline`.
/// With no main-thread port the port is made and nothing is sent.
Hello sayHello(QObject* owner, MessagePort* mainThreadPort, int helloId,
               std::chrono::milliseconds deadline, MessagePort::Handler handler = {});

}  // namespace qnd

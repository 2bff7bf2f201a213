#pragma once
// A message without components from the main thread to a worker's port, naming the
// main thread's port for the answer, sent within its deadline.
//
// Thread-safety: call on the thread that owns `replyPort` (the main thread).

#include <utility>

#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"

namespace qnd {

/// Nothing is sent to a port that is not there (yet).
inline void sendPortCommand(MessagePort* port, int msgid, MessagePort* replyPort) {
    if (!port) return;
    PortMessage message;
    message.msgid = msgid;
    message.replyPort = replyPort;
    port->send(std::move(message), portMessageSendDeadline(msgid));
}

}  // namespace qnd

/*
 * Sends the alerts hello to the main thread's port and returns, starting no loop.
 */
#include "support/IdleAlertsThread.h"

#include "platform/PortMessageIds.h"
#include "platform/WorkerHello.h"

void IdleAlertsThread::alertThreadMethod(qnd::MessagePort* mainThreadPort) {
    qnd::sayHello(this, mainThreadPort, kAlertsThreadHello,
                  portMessageSendDeadline(kAlertsThreadHello));
}

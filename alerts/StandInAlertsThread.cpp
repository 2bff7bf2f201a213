/*
 * The thread method only sends the kAlertsThreadHello message to the main-thread port, with its
 * deadline.
 */
#include "alerts/StandInAlertsThread.h"

#include "platform/PortMessageIds.h"
#include "platform/WorkerHello.h"

void StandInAlertsThread::alertThreadMethod(qnd::MessagePort* mainThreadPort) {
    qnd::sayHello(this, mainThreadPort, kAlertsThreadHello,
                  portMessageSendDeadline(kAlertsThreadHello));
}

/*
 * Sends the thread's hello without a message handler, so fetch requests reach no code here.
 */
#include "imaging/StandInImageFetcher.h"

#include "platform/PortMessageIds.h"
#include "platform/WorkerHello.h"

void StandInImageFetcher::imageFetcherThreadMethod(qnd::MessagePort* mainThreadPort) {
    qnd::sayHello(this, mainThreadPort, kImageryThreadHello,
                  portMessageSendDeadline(kImageryThreadHello));
}

#include "platform/PooledWork.h"

#include <QThread>
#include <QThreadPool>
#include <exception>
#include <optional>
#include <semaphore>

#include "platform/QueuedCall.h"

namespace qnd {

// releaseThread() without a reservation lowers the pool's count of active threads by
// one, and starts threads for work already queued; reserveThread() raises it again.
PoolPlaceReleased::PoolPlaceReleased(QThreadPool& pool) : pool_(pool) {
    pool_.releaseThread();
}

PoolPlaceReleased::~PoolPlaceReleased() {
    pool_.reserveThread();
}

void runPooledAndWait(const std::function<void()>& work) {
    QThreadPool* pool = QThreadPool::globalInstance();
    if (pool == nullptr || pool->contains(QThread::currentThread())) {
        std::optional<PoolPlaceReleased> released;
        if (pool != nullptr) released.emplace(*pool);
        work();
        return;
    }
    // Standard semaphores rather than Qt's: thread checkers see their order.
    std::binary_semaphore ran{0};
    std::exception_ptr failure;
    // The pool outlives the task: its destruction waits for the tasks it runs.
    pool->start(handedOver([pool, &work, &failure, &ran] {
        {
            const PoolPlaceReleased released(*pool);
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // The place is taken again before the caller goes on.
        ran.release();
    }));
    ran.acquire();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace qnd

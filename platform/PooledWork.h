#pragma once
// Work run on a thread of Qt's global thread pool while the caller waits for it,
// without the work holding a place of the pool's count.
//
// Qt's raster engine (and its image conversions and smooth scaling) cuts a larger
// job into pieces for the global pool and waits for them, unless the thread asking
// is one of that pool's own, where the job runs whole. Painting made of many small
// jobs is therefore cheaper on a pool thread. But a pooled task that waits (for a
// lock, for another thread) holds its place in the pool's count while it waits.
// When it holds the last place (the only one on a one-CPU machine) and the thread it
// waits for paints and waits for the pieces it handed the pool, the pieces are never
// run and neither thread goes on. A task that may wait so gives its place back while
// it runs: the pool then starts a thread for whatever it is handed meanwhile, beyond
// its maximum if need be, and the task still runs on a thread of the pool.
//
// Thread-safety: runPooledAndWait() may be called from any thread. A
// PoolPlaceReleased belongs to the pool thread that made it.

#include <functional>

class QThreadPool;

namespace qnd {

/// Gives the calling thread's place in `pool`'s count back for one scope and takes
/// it again at its end, however the scope ends. For a task running on one of
/// `pool`'s threads.
class PoolPlaceReleased {
public:
    explicit PoolPlaceReleased(QThreadPool& pool);
    ~PoolPlaceReleased();
    PoolPlaceReleased(const PoolPlaceReleased&) = delete;
    PoolPlaceReleased& operator=(const PoolPlaceReleased&) = delete;

private:
    QThreadPool& pool_;
};

/// Runs `work` on a thread of Qt's global pool, with its place in the pool's count
/// given back while it runs, and returns once it has run; what `work` throws is
/// thrown here. On a thread of the global pool `work` runs on that thread, its place
/// given back likewise. Without a global pool (the application is ending) it runs
/// on the calling thread.
void runPooledAndWait(const std::function<void()>& work);

}  // namespace qnd

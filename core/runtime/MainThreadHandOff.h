#pragma once
// Hands work to the main thread without waiting for it. Work handed over with run()
// from the main thread itself runs at once; from any other thread, and with post()
// from any thread, it is queued and runs at the main thread's next turn of its event
// loop, in the order it was handed over.
// Work still queued when the hand-off object is destroyed is dropped, so an owner
// may capture itself in the work it hands over.
//
// Thread-safety: run() may be called from any thread. The object is created and
// destroyed on the main thread.

#include <functional>
#include <memory>

class QObject;

class MainThreadHandOff {
public:
    MainThreadHandOff();
    ~MainThreadHandOff();
    MainThreadHandOff(const MainThreadHandOff&) = delete;
    MainThreadHandOff& operator=(const MainThreadHandOff&) = delete;

    /// True on the thread of the application object (or when there is none).
    static bool isMainThread();

    void run(std::function<void()> work);
    /// Queued even on the main thread: for work that must not run inside the
    /// caller (an alert raised while the caller holds a lock others wait for).
    void post(std::function<void()> work);

private:
    std::unique_ptr<QObject> context_;  // lives on the main thread
};

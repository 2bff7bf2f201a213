#pragma once
// Hands work to the main thread without waiting for it. Work handed over from the
// main thread itself runs at once; from any other thread it is queued and runs at
// the main thread's next turn of its event loop, in the order it was handed over.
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

private:
    std::unique_ptr<QObject> context_;  // lives on the main thread
};

#pragma once
// What the custom web pages thread draws a graph's web picture from: the graph's web
// window (its view sized to the web picture), kept apart from the editor window and
// owned by shared pointer. The page thread holds it while it draws, so a graph
// deleted on the main thread meanwhile never frees what is being drawn from.
//
// Thread-safety: the editor changes the web view only inside change(), on the main
// thread; getAsJpeg() may run on any thread. One editor action (a new type with its
// series and period, say) is one change(), and a picture is drawn from a copy taken
// under the same lock, so it never shows half of an action.

#include <QByteArray>
#include <mutex>
#include <utility>

#include "customgraphs/view/CustomGraphWebWindow.h"

namespace customgraphs {

class CustomGraphWebPicture {
public:
    /// `host` (not owned) outlives every picture drawn.
    explicit CustomGraphWebPicture(CustomGraphHost* host) : host_(host), web_(host) {}

    /// Runs `apply` on the web window under the lock (main thread).
    template <typename Apply>
    void change(Apply&& apply) {
        std::lock_guard lock(mutex_);
        std::forward<Apply>(apply)(web_);
    }

    /// The settings and size the next picture is drawn from.
    CustomGraphSettings settings() const;
    QSize size() const;

    /// The JPEG of the graph at exactly the web width × height; empty when no picture
    /// could be drawn (the view logs why).
    QByteArray getAsJpeg() const;

private:
    CustomGraphHost* const host_;
    mutable std::mutex mutex_;
    mutable CustomGraphWebWindow web_;  // guarded by mutex_ (its view() is not const)
};

}  // namespace customgraphs

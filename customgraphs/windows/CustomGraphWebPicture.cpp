#include "customgraphs/windows/CustomGraphWebPicture.h"

namespace customgraphs {

CustomGraphSettings CustomGraphWebPicture::settings() const {
    std::lock_guard lock(mutex_);
    return web_.view().settings();
}

QSize CustomGraphWebPicture::size() const {
    std::lock_guard lock(mutex_);
    return web_.view().size();
}

QByteArray CustomGraphWebPicture::getAsJpeg() const {
    CustomGraphSettings settings;
    QSize size;
    {
        std::lock_guard lock(mutex_);
        settings = web_.view().settings();
        size = web_.view().size();
    }
    // Drawn outside the lock, from the copy: the editor is never kept waiting by a
    // picture, and the picture never sees a change made while it is drawn.
    CustomGraphView copy(host_, size);
    copy.setSettings(settings);
    return copy.getAsJpeg();
}

}  // namespace customgraphs

#pragma once
// What the imagery service needs of the application controller: the ports of the
// imagery fetchers and of the main thread, each location's picture store, the
// viewer's redraw, and the log. The controller implements it; tests give their own.
//
// Thread-safety: main thread only.

#include <QImage>
#include <QString>

class ImageryDataManager;

namespace qnd {
class MessagePort;
}

class ImageryHost {
public:
    virtual ~ImageryHost() = default;
    /// The imagery fetcher's port of location 0..2; null before its hello.
    virtual qnd::MessagePort* getIFThreadPort(int location) = 0;
    virtual qnd::MessagePort* getMainThreadPort() = 0;
    /// The picture store of location 0..2; null for any other.
    virtual ImageryDataManager* getImageryDataManager(int location) = 0;
    /// A new picture arrived: the imagery viewer, when it exists, redraws.
    virtual void imageViewerForceRedraw() = 0;
    /// The program's colour-bars picture "noimage.jpg" (a null picture when missing).
    virtual QImage noImagePicture() = 0;
    /// One line of the program's log; one line of the console trace.
    virtual void logEntry(const QString& line) = 0;
    virtual void consoleTrace(const QString& line) = 0;
};

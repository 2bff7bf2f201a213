#pragma once
// What the imagery viewer asks of the program around it: the stored pictures, the
// locations' names, the times of their samples, where the built-in graphs are
// scrolled to, and the clock service's imagery animation timer, whose ticks come
// back as ImageryViewer::animationUpdate(). The application controller implements
// it; tests give their own.
//
// Thread-safety: the viewer calls it on the main thread only.

#include <QByteArray>
#include <QString>

class ImageryViewerHost {
public:
    virtual ~ImageryViewerHost() = default;

    /// The bytes of the location's (0..2) oldest picture taken at or after
    /// `minutesBack` minutes before now (0 or less: the newest); empty for none.
    virtual QByteArray pictureDataByIndex(int location, int minutesBack) = 0;
    /// The location's display name.
    virtual QString locationName(int location) = 0;
    /// The time of the location's sample `sampleIndex` minutes back, as the user
    /// reads it ("14-Jul-2009 at 10:30").
    virtual QString dateAtIndexAsString(int location, int sampleIndex) = 0;
    /// Minutes before the newest sample at which the built-in graphs are scrolled
    /// (0: the present).
    virtual int scrollIndex() = 0;

    /// Starts (replacing any running one) the repeating imagery animation timer.
    virtual void setImageryAnimationTimer(double interval_s) = 0;
    virtual void stopImageryAnimationTimer() = 0;
};

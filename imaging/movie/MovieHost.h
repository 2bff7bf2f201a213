#pragma once
// What the daily movie needs of the program around it: fresh web cam pictures,
// the web folder they are written to, somewhere to announce a finished hour's
// movie, and the log. The application controller implements it; tests give
// their own.
//
// The web cam controller writes the movie's two pictures, "webcamForMovie.jpg"
// and "webcamForPicture.jpg", atomically into the web folder some seconds after
// requestMovieFrame(); a capture uses them as they stand on disk.
//
// Thread-safety: the movie calls it on the main thread only.

#include <QString>

class MovieHost {
public:
    virtual ~MovieHost() = default;

    /// Asks the web cam for fresh movie pictures (nothing when it is not running).
    virtual void requestMovieFrame() = 0;
    /// The web output folder the web cam's pictures are written to.
    virtual QString webPath() = 0;
    /// A finished hour's movie at `moviePath`, for the template web pages.
    virtual void movieReady(const QString& moviePath) = 0;
    /// One line of the program's log (the caller is not held up).
    virtual void logString(const QString& line) = 0;
    /// One line of the console trace.
    virtual void consoleTrace(const QString& line) = 0;
};

#pragma once
// What the log service writes to and asks. The log itself is headless: the log
// window is its sink, the boot window its start-up mirror, the speech service its
// speaker and the controller answers its two questions. Tests give it stand-ins.
//
// Thread-safety: the log calls all of these on the main thread only.

#include <QString>

/// The one place entries go: a growing text.
class LogSink {
public:
    virtual ~LogSink() = default;
    /// Appends text at the end, in the log's font (the user's standard font, 10 pt).
    virtual void append(const QString& text) = 0;
    /// Characters held now.
    virtual qsizetype length() const = 0;
    /// Deletes the first n characters (all of them when there are fewer).
    virtual void removeFront(qsizetype n) = 0;
    /// Makes the end of the text visible.
    virtual void scrollToEnd() = 0;
    /// Draws the view before returning (during start-up, when no event loop runs yet).
    virtual void redrawNow() = 0;
    /// Asks for the view to be drawn at the next turn of the event loop.
    virtual void markDirty() = 0;
};

/// The boot window, mirrored while the program starts.
class LogBootMirror {
public:
    virtual ~LogBootMirror() = default;
    virtual void advanceProgress(double step) = 0;
    /// Replaces the text field's text and draws it at once.
    virtual void showText(const QString& text) = 0;
    virtual void close() = 0;
};

/// Speaks entries.
class LogSpeaker {
public:
    virtual ~LogSpeaker() = default;
    virtual void stop() = 0;
    virtual void speak(const QString& text) = 0;
};

/// The controller's answers the log needs.
class LogClient {
public:
    virtual ~LogClient() = default;
    virtual bool canQNDSpeakNow() = 0;
    /// YES once start-up is complete.
    virtual bool areWeBooted() = 0;
};

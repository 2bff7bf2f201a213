#pragma once
// What the place lookup talks to besides the decoder tools: the preferences
// window's progress indicator, the location browser sheet, and the one that keeps
// the browser's choice. Each is an interface so that the lookup stays free of
// widgets and tests can stand in for the windows.
//
// Thread-safety: all of these are called on the main thread only.

#include <QList>
#include <QString>

/// One place a decoder tool knows, as the lookup gathers them.
struct DecoderPlace {
    QString serverName;   ///< the service, as the tool names it
    int server = 0;       ///< the tool's index in registration order
    QString city;         ///< the place, as the service names it
    QString code;         ///< the observation address to give the tool later
    QString decoderName;  ///< the tool's name
};

/// The progress indicator shown while the tools are asked.
class LocationLookupProgress {
public:
    virtual ~LocationLookupProgress() = default;
    /// One tool has answered.
    virtual void incrementLocationLookupIndicator() = 0;
    /// Every tool has answered.
    virtual void finishLocationLookupIndicator() = 0;
};

/// Keeps the choice made in the location browser.
class LocationBrowserClient {
public:
    virtual ~LocationBrowserClient() = default;
    virtual void set_location_from_browser(const QString& name, const QString& url1,
                                           const QString& decoderName1, const QString& url2,
                                           const QString& decoderName2, const QString& url3,
                                           const QString& decoderName3, bool yes) = 0;
};

/// The sheet in which the user picks up to three sources among the places found.
class LocationBrowser {
public:
    virtual ~LocationBrowser() = default;
    /// Shows the places for a location (0-2), modally, and returns once the sheet is
    /// closed; the choice has then gone to the browser's client.
    virtual void showLocations(const QList<DecoderPlace>& locations, int whichLocation) = 0;
};

#pragma once
// Finding the sources of an internet location: every decoder tool is asked for
// places matching what the user typed, the user picks up to three of them in the
// location browser, and the choice is kept in a LocationLookupRecord for the
// preferences window to store in the location's settings.
//
// Thread-safety: main thread only.

#include <QString>

#include "core/tools/LocationLookupInterfaces.h"

class QNDToolManager;

/// The last choice made in the browser.
struct LocationLookupRecord {
    QString loc_name;    ///< the place name of the first chosen source
    QString serverName;  ///< not written by the lookup
    QString loc_url1, decoderName1;
    QString loc_url2, decoderName2;
    QString loc_url3, decoderName3;
    bool accepted = false;  ///< the user confirmed the choice
};

class locationLookup final : public LocationBrowserClient {
public:
    /// `tools` null: the program's shared tool manager. The browser is set later
    /// (it is a window, made after the lookup).
    explicit locationLookup(QNDToolManager* tools = nullptr);

    void setBrowser(LocationBrowser* browser) { browser_ = browser; }

    /// Looks `place` up with every tool and shows the browser for a location (0-2).
    /// None when no tool knows the place (no sheet is shown then); otherwise the
    /// record, whose `accepted` tells whether the user confirmed a choice.
    const LocationLookupRecord* get_location(const QString& place, int whichLocation);

    const LocationLookupRecord& location_struct() const { return location_struct_; }

    // LocationBrowserClient
    void set_location_from_browser(const QString& name, const QString& url1,
                                   const QString& decoderName1, const QString& url2,
                                   const QString& decoderName2, const QString& url3,
                                   const QString& decoderName3, bool yes) override;

private:
    QNDToolManager* tools_;
    LocationBrowser* browser_ = nullptr;
    LocationLookupRecord location_struct_;
};

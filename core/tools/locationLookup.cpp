/*
 * Passes the places the tools find for a typed name to the browser and keeps what the browser
 * hands back. get_location starts the lookup, and set_location_from_browser fills the same record
 * that get_location returns a pointer to. That record belongs to this object, so a later lookup or
 * choice changes what an earlier caller's pointer shows.
 */
#include "core/tools/locationLookup.h"

#include <QCoreApplication>

#include "core/log/LogManager.h"
#include "core/tools/QNDToolManager.h"

locationLookup::locationLookup(QNDToolManager* tools) : tools_(tools) {}

const LocationLookupRecord* locationLookup::get_location(const QString& place, int whichLocation) {
    QNDToolManager& tools = tools_ ? *tools_ : QNDToolManager::sharedInstance();
    const QList<DecoderPlace> found = tools.getLocationLookup(place);
    // This return leaves the record untouched, an earlier acceptance included.
    if (found.isEmpty()) return nullptr;
    // The record keeps the last choice between lookups; a sheet closed without a new
    // choice must not hand back an earlier lookup's acceptance for this location.
    location_struct_.accepted = false;
    if (!browser_) {
        LogManager::sharedInstance().do_log_entry(QCoreApplication::translate(
            "locationLookup", "The location browser is not available; nothing was chosen."));
        return &location_struct_;
    }
    browser_->showLocations(found, whichLocation);
    return &location_struct_;
}

// The names and addresses are overwritten even when `yes` is false, so `accepted` must be checked
// before they are used.
void locationLookup::set_location_from_browser(const QString& name, const QString& url1,
                                               const QString& decoderName1, const QString& url2,
                                               const QString& decoderName2, const QString& url3,
                                               const QString& decoderName3, bool yes) {
    location_struct_.loc_name = name;
    location_struct_.loc_url1 = url1;
    location_struct_.decoderName1 = decoderName1;
    location_struct_.loc_url2 = url2;
    location_struct_.decoderName2 = decoderName2;
    location_struct_.loc_url3 = url3;
    location_struct_.decoderName3 = decoderName3;
    location_struct_.accepted = yes;
}

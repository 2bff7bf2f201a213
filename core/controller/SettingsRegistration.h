#pragma once
// The registration table: every setting QND2 knows with the default it has until the
// user stores a value, built from the settings catalogue (platform/SettingsCatalogue.h),
// and the start-up step that registers the table and creates the three folders whose
// paths are defaults of the table.
//
// Values are registered as text the way the settings file stores them ("YES"/"NO",
// "1"/"0", "600", "0.8"); `buildNumber` is the one number object (the integer 0).
// Keys read without registration (window sets, camera data, `osCheck` ...) are
// deliberately absent, so their readers get the getter's empty value.
//
// Thread-safety: registeredDefaultValues() is reentrant (it reads only the
// environment). registerDefaultSettings() creates folders and is called once, on the
// main thread, before any setting is read.

#include <QString>
#include <QVariantMap>
#include <functional>

namespace qnd {
class Defaults;
}

/// The whole table, computed path defaults included (HOME is read, nothing is created).
QVariantMap registeredDefaultValues();

/// Logs the problem of a settings file that `defaults` moved aside as unreadable
/// (Defaults::openStatus(); showing it to the user is the caller's). Creates the
/// custom web, media, web cam picture and web folders under the user's
/// application-support folder, logging each one that cannot be made, then registers
/// the table with `defaults`. A folder that cannot be made does not stop the
/// registration. Returns false when any folder is missing afterwards.
bool registerDefaultSettings(qnd::Defaults& defaults,
                             const std::function<void(const QString&)>& log);

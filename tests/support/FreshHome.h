#pragma once
// The home as a new test process finds it, for the life of the object: the
// program's shared settings with nothing stored, and no ~/Library (the data folder,
// the folders of pictures and web pages). The tests of one process share both, so
// without it what one test stores, by hand or through the program it drives (a
// setting, a window's frame, a month file of an older format), is what every later
// test starts from.
//
// At the end the Library is removed again and the settings stored before are put
// back. Registered defaults stay: they are the program's, the same in every test.
// Main thread, with nothing else writing the settings or the Library meanwhile.

#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include "platform/Defaults.h"
#include "platform/Paths.h"

namespace qnd::test {

class FreshHome {
public:
    FreshHome() {
        Defaults& settings = Defaults::standard();
        for (const QString& key : settings.storedKeys())
            kept_.append({key, settings.objectForKey(key)});
        clearSettings(settings);
        removeLibrary();
    }
    ~FreshHome() {
        removeLibrary();
        Defaults& settings = Defaults::standard();
        clearSettings(settings);
        for (const auto& [key, value] : kept_) settings.setObject(key, value);
    }
    FreshHome(const FreshHome&) = delete;
    FreshHome& operator=(const FreshHome&) = delete;

private:
    static void clearSettings(Defaults& settings) {
        for (const QString& key : settings.storedKeys()) settings.removeObject(key);
    }
    static void removeLibrary() { QDir(paths::library()).removeRecursively(); }

    QList<QPair<QString, QVariant>> kept_;
};

}  // namespace qnd::test

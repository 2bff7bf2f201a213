#pragma once
// What the station's preferences window asks of the driver: pausing the driver
// thread around its station conversations, reading and changing the logger's
// archive period, and the driver's texts.
//
// Thread-safety: main thread, as the window.

#include <QString>

class NibbleStationSettings {
public:
    virtual ~NibbleStationSettings() = default;

    /// Pauses the driver thread, waiting for it to go idle; the host's answer.
    /// Every call, whatever it answered, is undone by one resumeDriverThread().
    virtual bool pauseDriverThread() = 0;
    virtual void resumeDriverThread() = 0;

    /// The archive period read from the station now, minutes; -1 when it did not answer.
    virtual int getStationArchiveInterval1() = 0;
    /// Sets the station's archive period (which clears its log); true on success.
    virtual bool setArchiveInterval(int minutes) = 0;

    /// A text of the driver's own string table; of the main program's ("OK", "Cancel").
    virtual QString localisedText(const char* key) const = 0;
    virtual QString mainText(const char* key) const = 0;
};

/// Opens a new preferences window on the driver (defined with the window).
void openHWSetupWindow2300(NibbleStationSettings* driver);

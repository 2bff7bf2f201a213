#pragma once
// What the graphs' scroll control needs of the program: the oldest stored minute
// over the locations in use, the newest stored sample of a location, the time of a
// sample index, and the panels' scroll buttons and date fields. The controller
// implements it; tests give their own.
//
// Thread-safety: called on the main thread only.

class GraphControlHost {
public:
    virtual ~GraphControlHost() = default;

    /// The largest oldest stored sample index over the locations in use; 0 when no
    /// location is in use.
    virtual int getOldestindex() = 0;
    /// The time (seconds since 1970) of the newest stored sample of a location
    /// (0..2); 0 when it has none.
    virtual double get_date_of_last_sample(int location) = 0;
    /// The time (seconds since 1970) of the minute a sample index designates on a
    /// location's store.
    virtual double dateFromIndex(int location, int index) = 0;
    /// Enable or disable the three newer or the three older buttons of both panels.
    virtual void changeFwdButtonsStatus(bool enabled) = 0;
    virtual void changeBackButtonsStatus(bool enabled) = 0;
    /// Both panels' date fields and titles show the scroll position anew.
    virtual void updateDateOfLastSample() = 0;
};

#pragma once
// What the data server needs of the program: somewhere to write its log lines and
// console traces, and the wind run of the station's first location for each client.
// The controller gives the server its host.
//
// Thread-safety: every function is called on the main thread, the server's own.

#include <QString>

#include "store/WindRunData.h"

namespace qnd::publish::dataserver {

class DataServerHost {
public:
    virtual ~DataServerHost() = default;
    /// One line for the log window.
    virtual void do_log_entry(const QString& line) = 0;
    /// A trace for the console only.
    virtual void consoleTrace(const QString& line) = 0;
    /// Fills `data` with the first location's wind run by whole degree over the
    /// sample indexes oldest..newest (1440..0: the last 24 hours).
    virtual void getWindRunData(WindRunData& data, int oldest, int newest) = 0;
};

}  // namespace qnd::publish::dataserver

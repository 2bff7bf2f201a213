#pragma once
// A crowd of data-server clients on loopback, as the client program polls: each
// connects every 2 seconds and reads one packet to the end of the stream; one in ten
// sends a line first, as a hand-made script might. Their starts are spread over the
// first period, as clients started at different times are. A request fails when it is
// refused, reset, cut short of the shortest packet, or has no end within 5 seconds.
//
// Thread-safety: runClientCrowd() runs on a thread of its own (one poll() over every
// open connection); the server answers on another.

#include <QtGlobal>
#include <functional>
#include <vector>

namespace bench {

struct CrowdOutcome {
    long requests = 0;
    long refused = 0;
    long reset = 0;
    long cut = 0;
    long timedOut = 0;
    std::vector<double> replies_ms;  ///< connect to end of stream, of the requests that succeeded
    long failed() const { return refused + reset + cut + timedOut; }
};

/// Polls the server on `port` with `count` clients while `keepGoing()` answers true;
/// requests under way then run to their end.
CrowdOutcome runClientCrowd(quint16 port, int count, const std::function<bool()>& keepGoing);

/// The value at fraction `p` (0 to 1) of the sorted values; 0 when there are none.
double percentile(std::vector<double> values, double p);

/// A port that was free a moment ago.
quint16 freePort();

}  // namespace bench

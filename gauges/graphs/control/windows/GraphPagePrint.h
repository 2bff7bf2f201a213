#pragma once
// Prints one history graph on a landscape page with the graph key beneath it: the
// printable area comes from the printer's page layout (paper less margins), the
// graph shows the newest minutes over the user's time span, and the key's footer
// tells when it was printed.
//
// Thread-safety: main thread (QPrinter, and the graph host as printing uses it).

#include "platform/Status.h"
#include "store/DataTypeCode.h"

class GraphHost;
class QPrinter;

namespace qnd {
class Defaults;
}

namespace graphprint {

/// Prints the graph of `code` on `printer` (set to landscape first); `now_s` is the
/// time the key's footer gives.
qnd::Status printGraphPage(QPrinter& printer, GraphHost& host, const qnd::Defaults& defaults,
                           DataTypeCode code, double now_s);

}  // namespace graphprint

#pragma once
// Printing the graph key: on a page of its own, or below a picture already on the
// printer's page.
//
// Thread-safety: main thread (QPrinter).

#include "gauges/keys/SimpleKey.h"
#include "platform/Status.h"

class QPainter;
class QPrinter;

namespace simplekey {

/// Prints the key at the bottom left of the printer's page, in the 9-point font.
qnd::Status print(QPrinter& printer, const Layout& key);
/// The same on a painter already open on a printer (below a graph).
void printOn(QPainter& painter, QPrinter& printer, const Layout& key);

}  // namespace simplekey

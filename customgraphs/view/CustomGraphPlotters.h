#pragma once
// The plotter of each custom graph type.
//
// Thread-safety: as CustomGraphPlotter.

#include <memory>

#include "customgraphs/view/CustomGraphPlotter.h"

/// A new plotter of `type` (0 to 10), marked as a bar plotter for 8 to 10; null for
/// any other type.
std::unique_ptr<CustomGraphPlotter> makeCustomGraphPlotter(int type);

#pragma once
// Whether the desktop draws translucent windows over what lies behind them. An X
// display does so only while a compositing manager runs; without one a translucent
// window's clear parts come out black.
//
// Thread-safety: main thread (asks the display connection).

/// True under a compositing X desktop and under Wayland; false on a plain X display
/// and on platforms without a desktop (offscreen).
bool desktopDrawsTranslucency();

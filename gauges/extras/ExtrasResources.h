#pragma once
// The pictures of the floating window and the program's own icon are compiled into
// the gauges library; a static library's resources are registered by hand, once,
// before the first lookup.
//
// Thread-safety: may be called from any thread.

void registerExtrasResources();

#pragma once
// The importer's menu bar: File (Quit), Edit (the standard editing items, acting on
// the focused text field) and Help (the about box). Every window that is shown on its
// own carries one, so the menus are at hand whichever window is open.
//
// Thread-safety: main thread only.

#include <functional>

class QMenuBar;
class QWidget;

namespace qnd::importer {

/// A new menu bar whose Quit item calls `quit` and whose about item calls `about`.
QMenuBar* buildMenuBar(QWidget* parent, const std::function<void()>& quit,
                       const std::function<void()>& about);

}  // namespace qnd::importer

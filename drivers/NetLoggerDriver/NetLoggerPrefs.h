#pragma once
// Opens the driver's preferences window. Declared apart from the window's own
// header so the driver's logic never includes a widget header.
//
// Thread-safety: main thread only.

class NetLoggerDriver;
class QWidget;

namespace nlgr {

/// A new preferences window for the driver, shown; it deletes itself when closed.
QWidget* showPreferences(NetLoggerDriver& driver);

}  // namespace nlgr

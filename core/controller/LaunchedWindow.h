#pragma once
// The windows the menus and start-up reach by name, and what every one of them
// answers: it comes forward. WindowLaunchers (beside) keeps them.
//
// Thread-safety: a window is called on the main thread only.

/// Each window controller the program makes once and keeps for the run.
enum class LaunchedWindowId {
    DataViewer,
    DBManagement,
    DataExport,
    WebDirectory,
    FTPDetails,
    LocationBrowser,
    RulesTester,
    Rules,
    ImageViewer,
    Stats,  ///< with its query sheet, made together
    Prefs,
    Journal,
    PrintSelection,
    Log,
    WebCam,  ///< the live web cam window
};

/// A window controller as the launchers keep it.
class LaunchedWindow {
public:
    virtual ~LaunchedWindow() = default;
    /// Shows the window, brings it to the front and makes it the active one.
    virtual void bringForward() = 0;
};

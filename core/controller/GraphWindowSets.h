#pragma once
// The fifteen graph windows as sets: which key records each window open and which
// names its frame, the factory set and the user's five sets of frames and open
// states, made at the first start and restored from the Window menu.
//
// A set is a group of plain text entries under its settings key (Defaults::group):
// the frame key of each window with the window's saved frame text, and in a set the
// user saved, the window's open key with "YES" or "NO".
//
// Thread-safety: main thread only, as the windows it drives.

#include <QString>
#include <QStringList>
#include <array>

#include "platform/SettingKey.h"
#include "store/DataTypeCode.h"

namespace qnd {
class Defaults;
}

/// One graph window, in the order every set operation visits them.
struct GraphWindowRow {
    DataTypeCode code;
    /// The setting that records the window open.
    qnd::setting::Key<bool> openKey;
    /// The window's entry in a set.
    const char* frameKey;
    /// The window's title and menu item, through the string table.
    const char* title;
};

inline constexpr int kGraphWindowCount = 15;

/// The fifteen windows in set order.
const std::array<GraphWindowRow, kGraphWindowCount>& graphWindowRows();

/// What the sets drive: the windows by their row in set order.
class GraphWindowFrames {
public:
    virtual ~GraphWindowFrames() = default;
    /// The window's frame as a text that setFrame() takes back.
    virtual QString savedFrame(int row) = 0;
    virtual void setFrame(int row, const QString& frame) = 0;
    /// The window's frame in the factory layout, where no two windows overlap.
    virtual QString factoryFrame(int row) = 0;
    /// Whether these frames, one per window in row order, leave every title bar in
    /// sight.
    virtual bool leaveTitleBarsVisible(const QStringList& frames) = 0;
    /// The window's open action (it writes the open key "YES").
    virtual void open(int row) = 0;
    /// The window's close operation (it writes the open key "NO").
    virtual void close(int row) = 0;
};

class GraphWindowSets {
public:
    GraphWindowSets(GraphWindowFrames& windows, qnd::Defaults& settings);

    /// At the end of the first start: the factory set and the five user sets, one
    /// record of the windows' present frames without open states. Where those frames
    /// would hide a title bar, the windows are first moved to the factory frames.
    /// Nothing once the sets exist, except that a factory set whose windows all share
    /// one frame, or cover one another's title bars (as earlier versions made them),
    /// is made again from the factory frames.
    void checkIfNeedSaveDefaultWindowSet();
    /// Saves user set `tag` (1-5): frames, and open states as the settings record
    /// them. Any other tag saves nothing.
    void saveWindowPositions(int tag);
    /// Restores user set `tag` (1-5): frames, then opens or closes each window. A
    /// set without open states (never saved by the user) closes them all.
    void restoreWindowPositions(int tag);
    /// The factory frames; opens every window but the solar radiation one, which
    /// keeps its state, and closes none.
    void restoreDefaultWindowPositions();

private:
    GraphWindowFrames& windows_;
    qnd::Defaults& settings_;
};

#pragma once
// The fifteen graph windows: each a window of its own holding one graph and the
// widget that shows what it drew. Made once and kept; the user's close only hides a
// window and is reported, so the controller can note it closed. Their factory layout
// leaves room for the title bar and borders the window manager draws, as far as the
// windows already on screen show them.
//
// Thread-safety: widgets; main thread only.

#include <QList>
#include <QMargins>
#include <QRect>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "core/controller/ControllerWindows.h"
#include "core/controller/GraphWindowSets.h"

class GraphHost;
class GraphWidget;
class QNDGraph;
class QWidget;

class GraphWindows final : public GraphWindowsView {
public:
    GraphWindows(GraphHost& host, std::function<void(int row)> closedByUser);
    ~GraphWindows() override;

    void showGraph(int row, DataTypeCode code) override;
    void hideGraph(int row) override;
    bool isShown(int row) const override;
    QString savedFrame(int row) const override;
    void setFrame(int row, const QString& frame) override;
    QString factoryFrame(int row) const override;
    bool leaveTitleBarsVisible(const QStringList& frames) const override;
    /// The same with the window manager's `frame` around each window's content, on
    /// `screens`.
    static bool leaveTitleBarsVisible(const QStringList& frames, const QMargins& frame,
                                      const QList<QRect>& screens);
    void redrawAll() override;

    QWidget& window(int row) { return *windows_[size_t(row)]; }
    GraphWidget& view(int row) { return *views_[size_t(row)]; }
    const QNDGraph& graph(int row) const { return *graphs_[size_t(row)]; }

private:
    std::array<std::unique_ptr<QNDGraph>, kGraphWindowCount> graphs_;
    std::array<std::unique_ptr<QWidget>, kGraphWindowCount> windows_;
    std::array<GraphWidget*, kGraphWindowCount> views_{};
};

#include "core/windows/GraphWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "gauges/graphs/GraphWidget.h"
#include "gauges/graphs/QNDGraph.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WindowPlacement.h"
#include "platform/windows/WindowFrameMemory.h"

namespace {

/// The window manager's frame around a window (title bar and borders), as the
/// program's decorated windows on screen show it; none while no window shows one.
std::optional<QMargins> windowManagerFrame() {
    QMargins widest;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        const QWindow* handle = w->windowHandle();
        if (!w->isVisible() || !handle) continue;
        const QMargins m = handle->frameMargins();
        widest =
            QMargins(std::max(widest.left(), m.left()), std::max(widest.top(), m.top()),
                     std::max(widest.right(), m.right()), std::max(widest.bottom(), m.bottom()));
    }
    if (widest.top() <= 0) return std::nullopt;
    return widest;
}

/// The frame to lay the factory layout out for: the window manager's, once a window
/// shows it, else room enough for the usual ones.
QMargins frameToAllowFor() {
    return windowManagerFrame().value_or(placement::kFrameAllowance);
}

QRect availableArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1000);
}

/// A graph window whose close button hides it and says so.
class GraphWindow final : public QWidget {
public:
    explicit GraphWindow(std::function<void()> closed) : closed_(std::move(closed)) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        hide();
        if (closed_) closed_();
    }

private:
    std::function<void()> closed_;
};

}  // namespace

GraphWindows::GraphWindows(GraphHost& host, std::function<void(int row)> closedByUser) {
    const QRect available = availableArea();
    const QMargins frame = frameToAllowFor();
    const QMap<QString, QString> factorySet =
        qnd::Defaults::standard().group(qnd::setting::factoryWindowPositions1);
    for (int row = 0; row < kGraphWindowCount; ++row) {
        const size_t i = size_t(row);
        graphs_[i] = std::make_unique<QNDGraph>(host);
        windows_[i] = std::make_unique<GraphWindow>([closedByUser, row] {
            if (closedByUser) closedByUser(row);
        });
        QWidget& w = *windows_[i];
        w.setWindowTitle(QCoreApplication::translate("GraphWindows", graphWindowRows()[i].title));
        auto* layout = new QVBoxLayout(&w);
        layout->setContentsMargins(0, 0, 0, 0);
        views_[i] = new GraphWidget(*graphs_[i], &w);
        layout->addWidget(views_[i]);
        // Where the user last had it, else its place in the factory set (where the first
        // start put it), else its factory place.
        const QString frameKey = QLatin1String(graphWindowRows()[i].frameKey);
        const QString factory = factorySet.value(frameKey);
        if (!WindowFrameMemory::restoreFrame(w, factory))
            w.setGeometry(placement::factoryGraphFrame(row, available, frame));
        WindowFrameMemory::keep(w, frameKey, qnd::Defaults::standard(), {}, std::nullopt);
    }
}

GraphWindows::~GraphWindows() = default;

void GraphWindows::showGraph(int row, DataTypeCode code) {
    const size_t i = size_t(row);
    graphs_[i]->initWithController(code, -1);
    graphs_[i]->set_display_length();
    windows_[i]->show();
    windows_[i]->raise();
    windows_[i]->activateWindow();
    views_[i]->forceRedraw();
}

void GraphWindows::hideGraph(int row) {
    windows_[size_t(row)]->hide();
}

bool GraphWindows::isShown(int row) const {
    return windows_[size_t(row)]->isVisible();
}

QString GraphWindows::savedFrame(int row) const {
    return WindowFrameMemory::frameOf(*windows_[size_t(row)]);
}

void GraphWindows::setFrame(int row, const QString& frame) {
    WindowFrameMemory::restoreFrame(*windows_[size_t(row)], frame);
}

QString GraphWindows::factoryFrame(int row) const {
    // With the frame the window manager draws now: the factory set is made at the end
    // of the first start, when the program's first windows are on screen.
    return placement::frameText(
        placement::factoryGraphFrame(row, availableArea(), frameToAllowFor()));
}

bool GraphWindows::leaveTitleBarsVisible(const QStringList& frames) const {
    // Without a window on screen the window manager's frame is not known: nothing to
    // tell.
    const std::optional<QMargins> frame = windowManagerFrame();
    return !frame || leaveTitleBarsVisible(frames, *frame, WindowFrameMemory::screensPresent());
}

bool GraphWindows::leaveTitleBarsVisible(const QStringList& frames, const QMargins& frame,
                                         const QList<QRect>& screens) {
    QList<QRect> placed;
    for (const QString& text : frames) {
        // Where the window would go, and its title bar and borders around that.
        const std::optional<QRect> content = placement::contentFromFrameText(text);
        if (!content) return false;
        const QRect outer = placement::restoredPlace(*content, screens).marginsAdded(frame);
        if (placement::clampToScreens(outer, screens) != outer) return false;
        for (const QRect& other : placed)
            if (other.intersects(outer)) return false;
        placed.append(outer);
    }
    return true;
}

void GraphWindows::redrawAll() {
    // The span comes with the redraw: a changed number of days reaches the lines as
    // well as the time axis, which reads it from the settings at every drawing.
    for (int row = 0; row < kGraphWindowCount; ++row) {
        if (!windows_[size_t(row)]->isVisible()) continue;
        graphs_[size_t(row)]->set_display_length();
        views_[size_t(row)]->forceRedraw();
    }
}

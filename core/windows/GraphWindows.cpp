#include "core/windows/GraphWindows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "core/windows/WindowFrameMemory.h"
#include "gauges/graphs/GraphWidget.h"
#include "gauges/graphs/QNDGraph.h"
#include "platform/Defaults.h"
#include "platform/WindowPlacement.h"

namespace {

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
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 1000);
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
        // Its content's size, and its frame's place: the window manager puts the title
        // bar and borders around the content from there.
        const QRect content = placement::factoryGraphFrame(row, available);
        w.resize(content.size());
        w.move(content.left() - placement::kBorderAllowance,
               content.top() - placement::kTitleBarAllowance);
        factoryFrames_[i] = QString::fromLatin1(w.saveGeometry().toBase64());
        // Where the user last had it, else its factory place.
        WindowFrameMemory::keep(w, QLatin1String(graphWindowRows()[i].frameKey),
                                qnd::Defaults::standard());
    }
}

GraphWindows::~GraphWindows() = default;

void GraphWindows::showGraph(int row, DataTypeCode code) {
    const size_t i = size_t(row);
    graphs_[i]->initWithController(code, -1);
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
    return QString::fromLatin1(windows_[size_t(row)]->saveGeometry().toBase64());
}

void GraphWindows::setFrame(int row, const QString& frame) {
    WindowFrameMemory::restoreFrame(*windows_[size_t(row)], frame);
}

QString GraphWindows::factoryFrame(int row) const {
    return factoryFrames_[size_t(row)];
}

void GraphWindows::redrawAll() {
    for (int row = 0; row < kGraphWindowCount; ++row)
        if (windows_[size_t(row)]->isVisible()) views_[size_t(row)]->forceRedraw();
}

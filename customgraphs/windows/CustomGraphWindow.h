#pragma once
// A custom graph's editor window: the graph on screen above a box with a control for
// every setting of the graph. Every change sets the screen view and the web picture
// alike, redraws, and is stored through the manager with the graph's id. Closing the
// window only hides it; the manager keeps the editor until the graph is deleted.
//
// Thread-safety: main thread only; the web picture it configures is drawn on the
// custom web pages thread (see CustomGraphWebPicture).

#include <QColor>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "customgraphs/CustomGraphRecord.h"
#include "customgraphs/SeriesLists.h"
#include "customgraphs/view/CustomGraphView.h"
#include "customgraphs/windows/CustomGraphWebPicture.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QToolButton;
class CustomGraphViewWidget;

namespace customgraphs {

class CustomGraphManager;

class CustomGraphWindow : public QWidget {
public:
    /// The controls of the box, for the manager and for tests.
    struct Controls {
        QToolButton* disclosure = nullptr;
        QWidget* box = nullptr;
        QComboBox* type = nullptr;
        QComboBox* period = nullptr;
        std::array<QComboBox*, 3> series{};
        QLineEdit* name = nullptr;
        std::array<QComboBox*, 3> styles{};
        std::array<QPushButton*, 3> colours{};
        std::array<QLineEdit*, 3> lineWidths{};
        std::array<QCheckBox*, 3> shadows{};
        QPushButton* background = nullptr;
        QLineEdit* webTag = nullptr;
        QCheckBox* gradients = nullptr;
        QLineEdit* webWidth = nullptr;
        QLineEdit* webHeight = nullptr;
        QLineEdit* shadowAngle = nullptr;
        QLineEdit* lightDistance = nullptr;
        QLabel* viewSize = nullptr;
    };

    /// Sets the editor up from `record` and shows it when the record's window is open.
    CustomGraphWindow(const CustomGraphRecord& record, CustomGraphManager& manager);
    ~CustomGraphWindow() override;

    qint64 uniqueId() const { return uniqueId_; }
    const QString& name() const { return name_; }
    const QString& webTagString() const { return webTag_; }
    CustomGraphView& view() { return view_; }
    CustomGraphViewWidget& viewWidget() { return *viewWidget_; }
    const std::shared_ptr<CustomGraphWebPicture>& webPicture() const { return web_; }
    const Controls& controls() const { return controls_; }
    /// The series positions the editor holds (after the set-up's reset).
    const std::array<int, 3>& seriesPositions() const { return series_; }

    /// Ends a live resize: stores the frame and leaves resizing mode. Sent by the quiet
    /// timer after the last resize.
    void endResize();
    /// Draws the screen view now.
    void redrawNow();

    // The control actions (also reached from the controls).
    void handleGraphType(int type);
    void handlePeriod(int period);
    void handleSeries(int n, int position);
    void handleDrawingStyle(int n, int style);
    void handleSeriesColour(int n, const QColor& colour);
    void handleBackgroundColour(const QColor& colour);
    void handleLineWidth(int n, float width);
    void handleShadow(int n, bool on);
    void handleShadowAngle(float radians);
    void handleLightDistance(float points);
    void handleGradients(bool on);
    void handleWebWidth(int width);
    void handleWebHeight(int height);
    void handleName(const QString& name);
    void handleDisclosure(bool open);

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void setUp(const CustomGraphRecord& record);
    void fillSeriesMenus();
    void selectSeries();
    void fillPeriodMenu();
    void applyToViews(const std::function<void(CustomGraphView&)>& apply);
    void redrawBoth();
    void storeFrame();
    /// Moves the window to `geometry`, animated when asked and allowed, then runs `then`.
    void setFrame(const QRect& geometry, bool animated, const std::function<void()>& then = {});
    void showColour(QPushButton* button, const QColor& colour);
    void chooseColour(QPushButton* button, const std::function<void(const QColor&)>& take);
    QSize boxSize() const;

    CustomGraphManager& manager_;
    qint64 uniqueId_ = 0;
    QString name_;
    QString webTag_;
    int type_ = 0;
    int period_ = 0;
    std::array<int, 3> series_{0, 0, 0};
    std::array<QColor, 3> colours_;
    QColor background_;
    SeriesList seriesList_;
    CustomGraphView view_;
    std::shared_ptr<CustomGraphWebPicture> web_;
    CustomGraphViewWidget* viewWidget_ = nullptr;
    Controls controls_;
    QRect savedFrame_;           // the frame before the box opened it wider; empty: none
    bool placingFrame_ = false;  // our own frame changes are no live resize
    QTimer resizeQuiet_;
    QPointer<QPropertyAnimation> animation_;
};

}  // namespace customgraphs

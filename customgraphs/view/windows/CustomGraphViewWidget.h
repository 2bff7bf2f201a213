#pragma once
// The custom graph on screen: shows the picture its CustomGraphView renders at the
// widget's size, and repaints when the view asks for a redisplay.
//
// Thread-safety: main thread only.

#include <QWidget>

#include "customgraphs/view/CustomGraphView.h"

class CustomGraphViewWidget : public QWidget {
public:
    /// `view` (not owned) outlives the widget.
    explicit CustomGraphViewWidget(CustomGraphView& view, QWidget* parent = nullptr);
    ~CustomGraphViewWidget() override;

    CustomGraphView& view() { return view_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CustomGraphView& view_;
};

#pragma once
// The view inside a graph window: shows the picture its graph drew on the main
// thread, at the widget's size. All drawing logic is the graph's.
//
// Thread-safety: a widget; main thread only.

#include <QImage>
#include <QWidget>

class QNDGraph;

class GraphWidget : public QWidget {
public:
    GraphWidget(QNDGraph& graph, QWidget* parent = nullptr);

    /// Draws the graph afresh and shows it.
    void forceRedraw();
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QNDGraph& graph_;
    QImage image_;
};

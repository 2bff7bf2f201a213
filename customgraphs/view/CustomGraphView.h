#pragma once
// One custom graph's drawing: its settings, the plotter of its type, and the
// renderer that draws background, grid, data, title and key on a QImage. The
// screen widget shows what this renders; the web window renders it at the web
// size and encodes it as JPEG.
//
// Thread-safety: the setters run on the main thread; render() and getAsJpeg() may
// run on any thread (the web picture on the custom web pages thread). Each drawing
// takes one copy of the settings and of the plotter pointer under the view's lock,
// so a change made meanwhile never reaches a drawing half-way.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>
#include <memory>
#include <mutex>

#include "customgraphs/view/CustomGraphPlotter.h"

class QPainter;

class CustomGraphView {
public:
    /// `host` (not owned) may be null: then no data, texts as their keys, no log.
    explicit CustomGraphView(CustomGraphHost* host, QSize size = {});

    /// The host later drawings use (not owned).
    void setHost(CustomGraphHost* host);

    /// The settings as they are now (a copy).
    CustomGraphSettings settings() const;
    /// Replaces every setting; a changed type also replaces the plotter.
    void setSettings(const CustomGraphSettings& settings);

    void setPeriod(int period);
    /// Series `n` (1 to 3).
    void setSeries(int n, int position);
    void setDrawingStyle(int n, int style);
    void setSeriesLineWidth(int n, float width);
    void setSeriesShadow(int n, bool shadow);
    void setSeriesColour(int n, const QColor& colour);
    void setShadowAngle(float radians);
    void setLightDistance(float points);
    void setUseGradients(bool on);
    void setWebWidth(int width);
    void setWebHeight(int height);
    void setBackgroundColour(const QColor& colour);
    void setName(const QString& name);
    /// The editor's series list: codes and display names by position.
    void setSeriesList(std::vector<DataTypeCode> codes, std::vector<QString> names);
    /// Makes the plotter of `type` (0 to 10; bars for 8 to 10). Any other type leaves
    /// no plotter: the view then draws background and title only.
    void setType(int type);
    int type() const;
    /// Stores the scroll index and asks for a redisplay.
    void setScrollIndex(int index);
    void setScrollIndexNoDisplay(int index);
    int scrollIndex() const;
    void setResizing(bool resizing);
    /// Called by setScrollIndex (the screen widget repaints).
    void setRedisplay(std::function<void()> redisplay);

    /// The size the view renders at (the web window sets it).
    void setSize(QSize size);
    QSize size() const;

    std::shared_ptr<const CustomGraphPlotter> getGraphPlotter() const;
    /// The grid, label and title colour for the current background.
    QColor textColour() const;
    QColor calcKeyTextColour(const QColor& colour) const;

    /// Draws the whole view into `painter` over `bounds` (y-down device, origin at the
    /// top left of bounds).
    void draw(QPainter& painter, const QRectF& bounds) const;
    /// The view drawn at `size`. A size of 0 or less, or one too large to allocate,
    /// gives a null image and a log line.
    QImage render(QSize size) const;
    /// The view drawn at its own size.
    QImage render() const { return render(size()); }
    /// The JPEG (quality 90) of the view at its own size; empty when no picture
    /// could be drawn (logged).
    QByteArray getAsJpeg() const;

    /// The longest side and the most pixels a picture may have.
    static constexpr int kMaxSide = 32767;
    static constexpr qint64 kMaxPixels = qint64(1) << 28;

private:
    void drawKey(PlotPass& pass, const CustomGraphPlotter* plotter) const;
    void log(CustomGraphHost* host, const QString& line) const;

    mutable std::mutex mutex_;
    CustomGraphHost* host_;                              // guarded by mutex_
    CustomGraphSettings settings_;                       // guarded by mutex_
    std::shared_ptr<const CustomGraphPlotter> plotter_;  // guarded by mutex_
    QSize size_;                                         // guarded by mutex_
    std::function<void()> redisplay_;                    // main thread only
};

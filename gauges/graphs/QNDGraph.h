#pragma once
// QNDGraph: the built-in history graph of one quantity. One renderer for the graph
// windows, the web pictures and printing: it draws through a GaugeCanvas (y up) on
// any QPainter, and into a QImage for the windows and the web. It owns no widget.
//
// A drawing reads the settings once, builds the extremes of its own period for each
// location it reads and keeps them, and keeps its smoothing value and its midnight
// table to itself: nothing of one drawing is seen by another. A picture drawn into
// an image of its own may start from a copy of the last one's background, kept with
// everything its pixels depend on and used only when all of that is the same.
//
// The fields set between drawings (the quantity, the web location and the minutes
// shown) are configuration, as the callers set them. A window or a print shows the
// host's scroll position; a web picture always the newest minutes.
//
// Thread-safety: one QNDGraph draws on one thread at a time (its date formatters, its
// last background and its JPEG pictures' image are reused between its drawings).
// Separate QNDGraphs may draw on separate threads at once, over a host that is safe
// to call from them.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <memory>
#include <optional>
#include <vector>

#include "gauges/graphs/GraphHost.h"
#include "gauges/graphs/GraphTexts.h"

class QPainter;

class QNDGraph {
public:
    explicit QNDGraph(GraphHost& host);
    ~QNDGraph();
    QNDGraph(const QNDGraph&) = delete;
    QNDGraph& operator=(const QNDGraph&) = delete;

    /// The quantity drawn and, for a web picture, the one location it shows (0 to 2);
    /// -1 for a window or a print, which draw every location in use and shown.
    void initWithController(DataTypeCode code, int webGraph);
    /// Minutes shown from the user's Scale: Scale × 1440 − 1, Scale read as 1 to 3660.
    void set_display_length();

    DataTypeCode dataType() const { return dataType_; }
    int webGraph() const { return webGraph_; }
    int displayLength() const { return displayLength_; }

    /// One drawing of the whole graph into `bounds` (y up from its lower-left corner
    /// in the painter's device).
    void draw(QPainter& painter, const QRectF& bounds);
    /// A drawing into a new opaque image of `size` points.
    QImage render(QSize size, double pixelRatio = 1.0);
    /// A drawing as JPEG data, quality 90; empty when the encoder fails.
    QByteArray getAsJPEG(QSize size);

    /// The JPEG data of an image at quality 90.
    static QByteArray encodeJPEG(const QImage& image);

private:
    struct Drawing;

    void drawBackground(Drawing& d);
    /// `unfilled`: `image` is not filled yet (see Drawing::unfilled).
    void draw(QPainter& painter, const QRectF& bounds, QImage* image, bool unfilled);
    void drawDayLines(Drawing& d);
    void drawKey(Drawing& d, bool showValues, DataTypeCode code);
    void drawNotInUse(Drawing& d);
    void redrawSingle(Drawing& d, DataTypeCode code, bool wipe, int location);
    void plotGraph(Drawing& d, DataTypeCode code, int location);
    /// The host's axis range of this drawing, asked once per code, scope and location.
    AxisPair axisOf(Drawing& d, DataTypeCode code, AxisScope scope, int location);
    float minMaxTempOrDew(Drawing& d, DataTypeCode code, bool wantMin);
    AxisPair plotAxis(Drawing& d, DataTypeCode code, int location);
    const graphtext::GraphDateFormats& formats();

    GraphHost& host_;
    DataTypeCode dataType_ = 0;
    int webGraph_ = -1;
    int displayLength_ = 1439;
    QFont font_;
    std::unique_ptr<graphtext::GraphDateFormats> formats_;

    /// What a whole picture's background depends on.
    struct BackgroundKey {
        QSize pixels;
        double pixelRatio = 1.0;
        QRectF bounds;
        QColor under;
        QColor background;
        std::vector<double> midnights;
        std::vector<graphgrid::Label> labels;
        bool operator==(const BackgroundKey&) const;
    };
    struct Background {
        BackgroundKey key;
        QImage pixels;
    };
    /// The last picture's background, as it was before its lines: the next one with
    /// the same key starts from a copy.
    std::optional<Background> background_;
    /// The pixels of the last JPEG picture, kept for the next one's.
    QImage picture_;
};

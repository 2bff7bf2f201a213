/*
 * Supplies the geometry, colours, value scales and stroke, fill and shadow rules that custom graph
 * plotters build on. Coordinates have y pointing up, and the plot area runs from 36 above the
 * bottom edge to 24 below the top. drawHorizontalGrid comes first in a drawing, because it sets
 * the margins and dual-scale flag on the PlotPass that the frame and the value scales read
 * afterwards. Series painting goes through drawSeries, which turns the y-up coordinates into
 * device ones and lays a blurred shadow underneath when asked. Axis ranges come from the host,
 * rounded from the pass's own min/max record.
 */
#include "customgraphs/view/CustomGraphPlotter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "gauges/panel/GaugeCanvas.h"

namespace customplot {

// Reserves one 32-point label column per shown series, the same pitch by which drawScale shifts
// its columns. Above 500 wide the right side mirrors the left: three series at 600 wide give 96 on
// both sides and leave 408 for the plot, while at exactly 500 the right margin stays 4.
Margins margins(double width, int shownSeries) {
    Margins m;
    m.left = 32 * shownSeries;
    m.right = 4;
    if (width > 500.0) {
        m.dual = true;
        m.right = m.left;
    }
    return m;
}

int scaleLabelStep(double height) {
    return height >= 200.0 ? 1 : 2;
}

// Codes accepted here share the temperature axis that drawScale is handed, so their lines can be
// compared against one scale. A code added here also needs a decimals branch in drawScale, or its
// scale stays without labels.
bool isTemperatureType(DataTypeCode code) {
    return code == 1 || code == 2 || code == 3 || code == 11 || code == 15 ||
           (code >= 80 && code <= 97);
}

bool isRainType(DataTypeCode code) {
    return code == 8 || code == 14 || (code >= 62 && code <= 66);
}

// A single strong component is enough to count as light, so pure blue gets black text.
QColor textColourFor(const QColor& background) {
    const bool light =
        background.redF() > 0.8f || background.greenF() > 0.8f || background.blueF() > 0.8f;
    return light ? QColor::fromRgbF(0.0f, 0.0f, 0.0f) : QColor::fromRgbF(1.0f, 1.0f, 1.0f);
}

// The direction of the shift depends on the background's mean brightness: 0.9 grey on white (mean
// 1.0) becomes 0.6, and near-black on black becomes lighter. The clamp keeps the components within
// the range fromRgbF accepts.
QColor keyTextColour(const QColor& c, const QColor& b) {
    if (std::fabs(c.redF() - b.redF()) >= 0.2f || std::fabs(c.greenF() - b.greenF()) >= 0.2f ||
        std::fabs(c.blueF() - b.blueF()) >= 0.2f)
        return c;
    const float mean = (b.redF() + b.greenF() + b.blueF()) / 3.0f;
    const float shift = mean > 0.5f ? -0.3f : 0.3f;
    auto moved = [shift](float v) { return std::clamp(v + shift, 0.0f, 1.0f); };
    return QColor::fromRgbF(moved(c.redF()), moved(c.greenF()), moved(c.blueF()), 1.0f);
}

// Dividing by the pen width keeps the dash length constant in points: at width 2, style 1 yields
// 2.5 pen widths, which is 5 points. A width of zero or less is treated as 1, which also keeps the
// division defined.
QList<qreal> dashPattern(int style, double width) {
    const double w = width > 0.0 ? width : 1.0;
    if (style == 1) return {5.0 / w, 5.0 / w};
    if (style == 2) return {2.0 / w, 2.0 / w};
    return {};
}

// An entry takes 36 points plus its text, with 20 between entries. Text widths 40 and 60 in a
// 400-wide view total 76 + 96 + 20 = 192, so the entries start at 104 and 200 from the left. A key
// wider than the view gives a negative offset and begins left of it.
KeyLayout keyLayout(const std::vector<int>& textWidths, double left, double width) {
    KeyLayout k;
    for (int w : textWidths) k.total += w + 36;
    if (!textWidths.empty()) k.total += 20 * static_cast<int>(textWidths.size() - 1);
    const int W = static_cast<int>(width);
    double x = left + static_cast<double>((W - k.total) / 2);
    for (int w : textWidths) {
        k.starts.push_back(x);
        x += 36 + w + 20;
    }
    return k;
}

struct tm localTime(double seconds) {
    // Floor rather than a plain cast, which would round times before 1970 towards zero and so up
    // to the next second. localtime_r fills the caller's own struct, so the screen and web threads
    // can convert times at once.
    const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
    struct tm parts {};
    localtime_r(&t, &parts);
    return parts;
}

// A maximum of -10000 is the host's mark for no data; equal ends would make the value-to-height
// scale divide by zero.
bool drawable(const CustomAxis& axis) {
    return std::isfinite(axis.min) && std::isfinite(axis.max) && axis.min != axis.max &&
           axis.max != -10000.0f;
}

bool hasStatistic(float value) {
    return std::isfinite(value) && value != CustomGraphHost::kNoStatistics;
}

}  // namespace customplot

namespace {

/// The blurred alpha of `layer`, tinted `colour`: a box blur of `radius` run twice.
QImage silhouette(const QImage& layer, int radius, const QColor& colour) {
    const int w = layer.width();
    const int h = layer.height();
    std::vector<float> a(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < w; ++x) a[static_cast<size_t>(y) * w + x] = qAlpha(line[x]) / 255.0f;
    }
    std::vector<float> t(a.size());
    // The divisor stays the full box size even at the borders, so pixels outside the image count
    // as transparent and the blur fades there.
    const float n = static_cast<float>(2 * radius + 1);
    for (int pass = 0; pass < 2; ++pass) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                for (int k = -radius; k <= radius; ++k) {
                    const int xx = x + k;
                    if (xx >= 0 && xx < w) sum += a[static_cast<size_t>(y) * w + xx];
                }
                t[static_cast<size_t>(y) * w + x] = sum / n;
            }
        }
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float sum = 0.0f;
                for (int k = -radius; k <= radius; ++k) {
                    const int yy = y + k;
                    if (yy >= 0 && yy < h) sum += t[static_cast<size_t>(yy) * w + x];
                }
                a[static_cast<size_t>(y) * w + x] = sum / n;
            }
        }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const float ca = colour.alphaF();
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float alpha = std::clamp(a[static_cast<size_t>(y) * w + x] * ca, 0.0f, 1.0f);
            // The output format is premultiplied, so the colour components are scaled by alpha
            // before they are stored.
            line[x] = qRgba(qRound(colour.redF() * alpha * 255.0f),
                            qRound(colour.greenF() * alpha * 255.0f),
                            qRound(colour.blueF() * alpha * 255.0f), qRound(alpha * 255.0f));
        }
    }
    return out;
}

/// View coordinates (y up) to the painter's device (y down).
QTransform yUp(const QRectF& b) {
    return QTransform(1.0, 0.0, 0.0, -1.0, -b.x(), b.y() + b.height());
}

}  // namespace

void CustomGraphPlotter::drawGrid(PlotPass&) const {}

void CustomGraphPlotter::drawData(PlotPass&) const {}

// Takes the unit from codeAt directly, not through translateMenuSelectionToDataSel, so a plotter
// that maps positions differently has to override both for the key to match its data. Without a
// host the name is followed by a bare space.
QString CustomGraphPlotter::seriesMenuIndexToString(const PlotPass& pass, int position) const {
    const DataTypeCode code = pass.settings.codeAt(position);
    const QString units = pass.host ? pass.host->unitsString(code) : QString();
    return pass.settings.nameAt(position) + QLatin1Char(' ') + units;
}

DataTypeCode CustomGraphPlotter::translateMenuSelectionToDataSel(
    const CustomGraphSettings& settings, int position) const {
    return settings.codeAt(position);
}

std::optional<double> CustomGraphPlotter::getScrolledDateFromSampleDate(
    const PlotPass& pass) const {
    if (!pass.data) return std::nullopt;
    return pass.data->dateOfIndex(pass.settings.scrollIndex);
}

// Goes through the virtual translation, so a derived plotter's own mapping also governs how many
// margin columns are counted and where the scales stand.
std::array<DataTypeCode, 3> CustomGraphPlotter::seriesCodes(
    const CustomGraphSettings& settings) const {
    return {translateMenuSelectionToDataSel(settings, settings.series[0]),
            translateMenuSelectionToDataSel(settings, settings.series[1]),
            translateMenuSelectionToDataSel(settings, settings.series[2])};
}

QFont CustomGraphPlotter::labelFont() {
    QFont font;
    font.setPointSizeF(10.0);
    return font;
}

void CustomGraphPlotter::drawTimeLabel(PlotPass& pass, double x, const QString& text,
                                       const QFont& font) {
    const QRectF& b = pass.bounds;
    const double width = QFontMetricsF(font).horizontalAdvance(text);
    // The left limit is applied last, so a text wider than the picture starts at the left edge and
    // runs over on the right. In a picture 300 wide from 0, a 40-wide label asked for at 280 is
    // placed at 259.
    const double placed = std::max(b.x() + 1.0, std::min(x, b.x() + b.width() - width - 1.0));
    pass.canvas.drawText(QPointF(placed, b.y() + 22.0), text, font, pass.textColour);
}

CustomAxis CustomGraphPlotter::stationAxis(PlotPass& pass, DataTypeCode code) const {
    // Without a host or a record the result is the no-data pair, whose maximum drawable and
    // drawScale both reject.
    if (!pass.host || !pass.record) return {100000.0f, -10000.0f};
    return pass.host->axisForStation(code, *pass.record);
}

QPen CustomGraphPlotter::seriesPen(const SeriesStyle& s) const {
    QPen pen(s.colour, s.width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    const QList<qreal> dashes = customplot::dashPattern(s.style, s.width);
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
    return pen;
}

// The gradient spans the whole bounds, not the shape being filled, so a low bar shows mostly the
// lighter end. Its points are in y-up coordinates and therefore fit a painter set up by
// drawSeries.
QBrush CustomGraphPlotter::seriesFill(const PlotPass& pass, const SeriesStyle& s,
                                      float lightAlpha) const {
    if (!pass.settings.useGradients) return QBrush(s.colour);
    // 270 degrees: from the series colour at the top to the lighter one at the bottom.
    const QRectF& b = pass.bounds;
    QLinearGradient gradient(QPointF(0.0, b.y() + b.height()), QPointF(0.0, b.y()));
    const QColor light = QColor::fromRgbF(std::min(1.0f, s.colour.redF() + 0.4f),
                                          std::min(1.0f, s.colour.greenF() + 0.4f),
                                          std::min(1.0f, s.colour.blueF() + 0.4f), lightAlpha);
    gradient.setColorAt(0.0, s.colour);
    gradient.setColorAt(1.0, light);
    return QBrush(gradient);
}

// Runs the callback once on either path, and not at all if the layer cannot be allocated. Keep it
// so: the callback in AnchoredStatisticsLines appends to the points it captured and would draw
// differently a second time.
void CustomGraphPlotter::drawSeries(PlotPass& pass, bool shadow,
                                    const std::function<void(QPainter&)>& draw) const {
    QPainter& painter = pass.painter;
    const QTransform toDevice = yUp(pass.bounds);
    const QSize size = pass.bounds.size().toSize();
    if (!shadow || size.isEmpty()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Replaces the painter's transform instead of combining with it; the surrounding save and
        // restore give the caller its own back.
        painter.setTransform(toDevice);
        draw(painter);
        painter.restore();
        return;
    }
    // The series goes to a layer of its own; its blurred silhouette is laid under it.
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return;
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHint(QPainter::Antialiasing, true);
        lp.setTransform(toDevice);
        draw(lp);
    }
    const double d = pass.settings.lightDistance;
    const double a = pass.settings.shadowAngle;
    // (d sin a, d cos a) in y-up space: y flips on the device.
    const QPointF offset(d * std::sin(a), -d * std::cos(a));
    const QImage shade = silhouette(layer, 2, QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.5f));
    painter.save();
    // The layer already holds device pixels, so drawing it through another transform would shift
    // or flip it a second time. A shadow offset that is not finite drops the shadow but keeps the
    // series.
    painter.resetTransform();
    if (std::isfinite(offset.x()) && std::isfinite(offset.y())) painter.drawImage(offset, shade);
    painter.drawImage(QPointF(0.0, 0.0), layer);
    painter.restore();
}

void CustomGraphPlotter::drawScale(PlotPass& pass, DataTypeCode code, int series,
                                   const QColor& colour, const CustomAxis& temperature,
                                   const CustomAxis& rain) const {
    const QRectF& r = pass.bounds;
    const QColor labelColour = customplot::keyTextColour(colour, pass.settings.background);
    const std::array<DataTypeCode, 3> codes = seriesCodes(pass.settings);
    // Hidden series take no column: with the second series off, the third stands at 4 + 32 = 36.
    // This has to agree with the 32 per shown series in margins, or the labels would run into the
    // plot.
    int offset = 0;
    if (series >= 1 && series <= 3) {
        offset = 4;
        for (int k = 0; k < series - 1; ++k)
            if (codes[static_cast<size_t>(k)] != 0) offset += 32;
    }
    if (code <= 0) return;
    const int step = customplot::scaleLabelStep(r.height());

    CustomAxis range;
    if (customplot::isTemperatureType(code)) {
        range = temperature;
    } else if (customplot::isRainType(code)) {
        range = rain;
    } else if (code == 10) {
        if (!pass.host || !pass.record) return;
        range = pass.host->axisForLocation(code, *pass.record);
    } else if (code == 5 || code == 12) {
        // Both codes are drawn on one axis from zero to the larger of the two maxima. If one has
        // no data, its -10000 loses to the other; if neither has, the test below ends the scale.
        range.min = 0.0f;
        range.max = std::max(stationAxis(pass, 5).max, stationAxis(pass, 12).max);
    } else if (code == 17 || code == 18) {
        if (!pass.host || !pass.record) return;
        range = pass.host->axisForLocation(code, *pass.record);
        if (range.min < 0.0f) range.min = 0.0f;
        // The smallest permitted top keeps quiet data from filling the height: for code 17 a
        // maximum of 3 is labelled 0 to 10.
        const float least = code == 17 ? 10.0f : 5.0f;
        if (range.max < least) range.max = least;
    } else {
        range = stationAxis(pass, code);
    }
    if (range.max == -10000.0f || !std::isfinite(range.min) || !std::isfinite(range.max)) return;

    // Text baselines sit 6 points below their grid lines, which start at 36, so that the figures
    // stand roughly centred on them. The divisions match the grid: at height 300 both are 24
    // apart.
    const double y0 = r.y() + 30.0;
    const double division = (r.height() - 60.0) / 10.0;
    auto put = [&](double y, const QString& text, int columnWidth) {
        static_cast<void>(columnWidth);
        // Each series has a 32-point column beside the frame; a value wider than
        // its column in this font is drawn smaller rather than over the frame or
        // the next column.
        constexpr double kColumn = 32.0 - 4.0;
        QFont font = labelFont();
        const double width = QFontMetricsF(font).horizontalAdvance(text);
        // A 40-wide text shrinks from 10 to 7 points to fit the 28 available; the floor of 6 keeps
        // it legible even if it then overruns. The width is measured again afterwards because the
        // mirrored label is aligned by its right end.
        if (width > kColumn) font.setPointSizeF(std::max(6.0, font.pointSizeF() * kColumn / width));
        const double drawn = QFontMetricsF(font).horizontalAdvance(text);
        pass.canvas.drawText(QPointF(r.x() + offset, y), text, font, labelColour);
        if (pass.dualScale)
            pass.canvas.drawText(QPointF(r.x() + r.width() - offset - drawn, y), text, font,
                                 labelColour);
    };

    // Compass letters divide the same height into quarters instead of tenths. With the direction
    // unit at 0, this code falls through to whole-number labels on the station axis.
    if (code == 6 && pass.units.direction != 0) {
        static const char* const kLetters[] = {"N", "W", "S", "E", "N"};
        const double quarter = (r.height() - 60.0) / 4.0;
        for (int i = 0; i < 5; ++i) {
            const QString letter = pass.host
                                       ? pass.host->localised(QString::fromLatin1(kLetters[i]))
                                       : QString::fromLatin1(kLetters[i]);
            put(y0 + i * quarter, letter, 20);
        }
        return;
    }

    // A code that no branch below names keeps -1 and gets no labels. Decimals are dropped as the
    // values grow: rain not in inches shows one place below 100 and none from there on.
    int decimals = -1;  // no labels
    int columnWidth = 20;
    if (code == 4) {
        decimals = pass.units.pressure == 1 ? 1 : 0;
        columnWidth = 24;
    } else if (code == 7 || code == 8 || (code >= 62 && code <= 66)) {
        if (pass.units.rain == 1)
            decimals = 2;
        else
            decimals = range.max < 100.0f ? 1 : 0;
    } else if (code == 6) {
        decimals = 0;
    } else if (code == 18) {
        decimals = 1;
    } else if (code == 16) {
        decimals = 0;
        columnWidth = 24;
    } else if (code == 1 || code == 2 || code == 3 || code == 5 || code == 9 || code == 10 ||
               code == 11 || code == 12 || code == 15 || code == 17 || (code >= 33 && code <= 36) ||
               (code >= 40 && code <= 43) || (code >= 70 && code <= 77) ||
               (code >= 80 && code <= 87) || (code >= 90 && code <= 97)) {
        decimals = 0;
    }
    if (decimals < 0) return;
    QLocale locale;
    // Group separators would widen a value such as 1013 in a column of just 28 points.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A step of 2 still ends on 10, so the bottom and top of the axis are labelled in low views
    // too. From 990 to 1040, the label at i = 3 reads 1005.
    for (int i = 0; i <= 10; i += step) {
        const double value = range.min + i * (range.max - range.min) / 10.0;
        const QString text = locale.toString(value, 'f', decimals);
        put(y0 + i * division, text, columnWidth);
    }
}

// Has to run before drawPlotFrame and drawScale, which use the margins and the dual-scale flag set
// here. The lines at 0 and 10 are left out because the frame closes the plot there.
void CustomGraphPlotter::drawHorizontalGrid(PlotPass& pass) const {
    const QRectF& b = pass.bounds;
    int shown = 0;
    for (DataTypeCode c : seriesCodes(pass.settings))
        if (c != 0) ++shown;
    const customplot::Margins m = customplot::margins(b.width(), shown);
    pass.leftMargin = m.left;
    pass.rightMargin = m.right;
    pass.dualScale = m.dual;

    QPainterPath grid;
    const double top = b.y() + b.height() - 24.0;
    const double bottom = b.y() + 36.0;
    for (int k = 1; k <= 9; ++k) {
        const double y = bottom + k * (top - bottom) / 10.0;
        grid.moveTo(b.x() + pass.leftMargin, y);
        grid.lineTo(b.x() + b.width() - pass.rightMargin, y);
    }
    QPen pen(pass.textColour, 1.0);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({1.0, 1.0});
    pass.canvas.strokePath(grid, pen);
}

void CustomGraphPlotter::strokeDayLines(PlotPass& pass) {
    const QRectF& b = pass.bounds;
    QPainterPath lines;
    for (double x : pass.dayLines) {
        lines.moveTo(x, b.y() + b.height() - 24.0);
        lines.lineTo(x, b.y() + 36.0);
    }
    // Half a point wide: the dashes are counted in pen widths.
    QPen pen(pass.textColour, 0.5);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({2.0, 2.0});
    pass.canvas.strokePath(lines, pen);
}

// The frame stands one point outside the plot at the left, right and bottom (35 against the bottom
// line at 36), while its top falls exactly on height - 24.
void CustomGraphPlotter::drawPlotFrame(PlotPass& pass) {
    const QRectF& b = pass.bounds;
    const double pw = b.width() - pass.leftMargin - pass.rightMargin;
    QPainterPath frame;
    frame.addRect(QRectF(b.x() + pass.leftMargin - 1.0, b.y() + 35.0, pw + 2.0, b.height() - 59.0));
    pass.canvas.strokePath(frame, pass.textColour, 1.0);
}

void CustomGraphPlotter::drawRainCurve(PlotPass& pass, const SeriesStyle& s,
                                       const std::vector<std::vector<QPointF>>& runs) const {
    if (runs.empty()) return;
    const double bottom = pass.bounds.y() + 36.0;
    drawSeries(pass, s.shadow, [&](QPainter& painter) {
        const QPen pen = seriesPen(s);
        for (const std::vector<QPointF>& points : runs) {
            if (points.empty()) continue;
            QPainterPath line(points.front());
            for (size_t k = 1; k < points.size(); ++k) line.lineTo(points[k]);
            if (s.style <= 2) {
                painter.strokePath(line, pen);
                continue;
            }
            // The area is closed on a copy, so the stroke follows the curve alone and not the
            // sides or the bottom line. The fill comes second and covers the inner half of the
            // stroke.
            QPainterPath fill = line;
            fill.lineTo(points.back().x(), bottom);
            fill.lineTo(points.front().x(), bottom);
            fill.closeSubpath();
            painter.strokePath(line, pen);
            painter.fillPath(fill, seriesFill(pass, s));
        }
    });
}

#include "gauges/graphs/GraphPlot.h"

#include <algorithm>
#include <cmath>

namespace graphplot {

namespace {

/// A station reading, counting a copy of one as one.
int asReading(int validation) {
    return validation == 16 ? 4 : validation;
}

int validationOf(GraphLocationData& data, int index) {
    return asReading(data.isEntryValid(index));
}

/// The minutes a walk reads (the k-th at first + k × step), fetched from the location
/// a block at a time, in whichever direction the walk goes.
class MinuteBlocks {
public:
    MinuteBlocks(GraphLocationData& data, std::optional<GraphQuantity> quantity, int first,
                 int count, int step)
        : data_(data), quantity_(quantity), first_(first), count_(count), step_(step) {}
    /// The validation of minute k, a copy of a reading counted as one.
    int validation(int k) {
        load(k);
        return asReading(validations_[static_cast<size_t>(k - start_)]);
    }
    float value(int k) {
        load(k);
        return values_[static_cast<size_t>(k - start_)];
    }

private:
    static constexpr int kBlock = 8192;
    void load(int k) {
        if (k >= start_ && k < start_ + size_) return;
        start_ = k / kBlock * kBlock;
        size_ = std::min(kBlock, count_ - start_);
        values_.assign(static_cast<size_t>(size_), 0.0f);
        validations_.resize(static_cast<size_t>(size_));
        const int first = static_cast<int>(first_ + static_cast<long long>(start_) * step_);
        data_.readMinutes(quantity_.value_or(GraphQuantity::Temperature), first, size_, step_,
                          quantity_ ? values_.data() : nullptr, validations_.data());
    }
    GraphLocationData& data_;
    std::optional<GraphQuantity> quantity_;
    int first_;
    int count_;
    int step_;
    int start_ = 0;
    int size_ = 0;
    std::vector<float> values_;
    std::vector<int> validations_;
};

/// Builds the strokes of one line as the walk adds points to it.
class StrokeBuilder {
public:
    void moveTo(QPointF p) {
        current().polylines.push_back({p});
        pen_ = p;
    }
    void lineTo(QPointF p) {
        PlotStroke& s = current();
        if (s.polylines.empty()) s.polylines.push_back({pen_});
        s.polylines.back().push_back(p);
        pen_ = p;
    }
    /// The path so far is stroked; the next one starts at `p` in the style given.
    void restartAt(QPointF p, bool dotted, bool missingColour) {
        strokes_.push_back({{}, dotted, missingColour});
        moveTo(p);
    }
    /// The path so far is stroked; the next one starts at `p` in the same style.
    void cutAt(QPointF p) {
        const PlotStroke& s = current();
        restartAt(p, s.dotted, s.missingColour);
    }
    QPointF pen() const { return pen_; }
    std::vector<PlotStroke> take() {
        std::erase_if(strokes_, [](const PlotStroke& s) { return s.polylines.empty(); });
        return std::move(strokes_);
    }

private:
    PlotStroke& current() {
        if (strokes_.empty()) strokes_.push_back({});
        return strokes_.back();
    }
    std::vector<PlotStroke> strokes_;
    QPointF pen_;
};

/// The style after a change of validation: dotted where station readings end.
void switchStyle(StrokeBuilder& b, QPointF at, int previous, const GraphSettings& s) {
    const bool dotted = previous == 4;
    b.restartAt(at, dotted, dotted && s.useMissingColour);
}

}  // namespace

int effectiveScale(int scale) {
    return std::clamp(scale, 1, kMaxScale);
}

int displayLength(int scale) {
    return effectiveScale(scale) * 1440 - 1;
}

int drawStep(int length, DataTypeCode code, bool web, bool highRes) {
    if (length <= 1449 || code == DataType::RainRate || web || highRes) return 1;
    const int d = length / 300;
    return d <= 9 ? 10 : (d / 10) * 10 + 10;
}

std::optional<GraphQuantity> quantityOf(DataTypeCode code) {
    switch (code) {
        case DataType::Temperature:
            return GraphQuantity::Temperature;
        case DataType::Dewpoint:
            return GraphQuantity::Dewpoint;
        case DataType::WindChill:
            return GraphQuantity::Windchill;
        case DataType::Pressure:
            return GraphQuantity::Pressure;
        case DataType::WindSpeed:
            return GraphQuantity::Windspeed;
        case DataType::WindDirection:
            return GraphQuantity::WindDirection;
        case DataType::RainRate:
            return GraphQuantity::RainRate;
        case DataType::Humidity:
            return GraphQuantity::Humidity;
        case DataType::IndoorHumidity:
            return GraphQuantity::IndoorHumidity;
        case DataType::IndoorTemperature:
            return GraphQuantity::IndoorTemperature;
        case DataType::Gust:
            return GraphQuantity::Gust;
        case DataType::HeatIndex:
            return GraphQuantity::HeatIndex;
        case DataType::CloudBase:
            return GraphQuantity::CloudBase;
        case DataType::SolarRadiation:
            return GraphQuantity::SolarRadiation;
        case DataType::UVIndex:
            return GraphQuantity::UVIndex;
        default:
            return std::nullopt;
    }
}

bool plottedAt(DataTypeCode code, int location) {
    switch (code) {
        case DataType::IndoorHumidity:
        case DataType::IndoorTemperature:
        case DataType::SolarRadiation:
        case DataType::UVIndex:
            return location == 0;
        default:
            return true;
    }
}

bool usableAxis(DataTypeCode code, AxisPair axis) {
    if (!std::isfinite(axis.min) || !std::isfinite(axis.max) || axis.min == axis.max) return false;
    // What a location without data reports (or anything beyond it) is no axis.
    constexpr float kNoData = 10000.0f;
    if (std::abs(axis.min) >= kNoData * 10.0f || axis.max <= -kNoData) return false;
    if (code == DataType::WindDirection) return true;  // runs either way
    return axis.max > axis.min;
}

std::optional<PlotFrame> frameFor(const QRectF& bounds, int length, DataTypeCode code,
                                  AxisPair axis) {
    if (!usableAxis(code, axis) || length <= 0) return std::nullopt;
    PlotFrame f;
    f.x0 = bounds.x() + 26.0;
    f.y0 = bounds.y() + 13.0;
    f.sx = (bounds.width() - 26.0) / static_cast<double>(length);
    f.sy = (bounds.height() - 33.0) / (static_cast<double>(axis.max) - axis.min);
    f.minimum = axis.min;
    if (!std::isfinite(f.sx) || !std::isfinite(f.sy)) return std::nullopt;
    return f;
}

std::vector<PlotStroke> plotLine(GraphLocationData& data, const PlotRequest& r,
                                 const PlotFrame& f) {
    const GraphSettings& s = r.settings;
    const int step = drawStep(r.displayLength, r.code, r.web, s.highRes);
    const std::optional<GraphQuantity> quantity = quantityOf(r.code);
    const bool dashes = r.code == DataType::Gust && s.gustDots;
    StrokeBuilder b;
    int previousValidation = validationOf(data, 0);
    float limit = 3.0f - 3.0f * s.filter;
    const bool smoothing = limit < 2.95f;
    if (smoothing) limit = std::max(limit, 0.07f);
    // Kept per line: each drawing seeds it at its first point.
    float smoothed = 0.0f;
    float value = 0.0f;
    double column = r.displayLength;
    int points = 0;
    bool first = true;
    double lastY = 0.0;
    MinuteBlocks minutes(data, quantity, r.scrollIndex, (r.displayLength + step - 1) / step, step);
    for (int k = 0; k < r.displayLength; k += step) {
        const int v = minutes.validation(k / step);
        // The scrolled minute without a sample: the line starts at the right edge with
        // the next one.
        if (k == 0 && v == 0) continue;
        const double x = f.x0 + column * f.sx;
        if (quantity) value = minutes.value(k / step);
        if (smoothing) {
            if (first) {
                smoothed = value;
            } else if (value != smoothed) {
                value = value > smoothed ? smoothed + std::min(value - smoothed, limit)
                                         : smoothed - std::min(smoothed - value, limit);
                smoothed = value;
            }
        }
        double y = f.y0 + (static_cast<double>(value) - f.minimum) * f.sy;
        if (y < 0.0) y = f.y0;
        const QPointF p(x, y);
        if (dashes) {
            if (first) {
                b.moveTo(p);
            } else if (y > f.y0 + f.sy) {
                b.moveTo(p);
                b.lineTo(QPointF(x + 2.0, y));
            }
        } else if (first) {
            b.moveTo(p);
        } else {
            b.lineTo(p);
        }
        first = false;
        lastY = y;
        if (s.missingDataStyle != 0 && v != previousValidation) {
            switchStyle(b, p, previousValidation, s);
            previousValidation = v;
            points = 0;
        } else if (points > 100) {
            // Long lines are stroked in pieces of about a hundred points.
            b.cutAt(p);
            points = 0;
        }
        ++points;
        column -= step;
    }
    if (!first) b.lineTo(QPointF(f.x0, dashes ? b.pen().y() : lastY));
    return b.take();
}

std::vector<PlotStroke> plotCumulativeRain(GraphLocationData& data, const PlotRequest& r,
                                           const PlotFrame& f) {
    const GraphSettings& s = r.settings;
    // Rise of the station's counter between two readings that still counts as rain.
    const float jumpLimit = s.rainUnits == 0 ? 50.0f : 2.0f;
    const long long oldest = static_cast<long long>(r.displayLength) + r.scrollIndex;
    const long long start = oldest + data.indexModDay(static_cast<int>(oldest));
    StrokeBuilder b;
    int previousValidation = validationOf(data, 0);
    float total = 0.0f;
    int minuteOfDay = 0;
    int column = 0;
    bool haveCounter = false;
    float counter = 0.0f;
    bool first = true;
    MinuteBlocks minutes(data, r.location == 0 ? GraphQuantity::TotalRain : GraphQuantity::RainRate,
                         r.scrollIndex,
                         static_cast<int>(std::max<long long>(start - r.scrollIndex + 1, 0)), 1);
    for (long long i = start; i >= r.scrollIndex; --i) {
        const int index = static_cast<int>(i);
        const int k = static_cast<int>(i - r.scrollIndex);
        if (minuteOfDay > 1439) {
            total = 0.0f;
            minuteOfDay = 0;
        }
        const int v = minutes.validation(k);
        if (index == 0 && v == 0) continue;
        if (v == 4) {
            if (r.location == 0) {
                const float now = minutes.value(k);
                if (haveCounter) {
                    const float rise = now - counter;
                    if (rise > 0.0f && rise < jumpLimit) total += rise;
                }
                haveCounter = true;
                counter = now;
            } else {
                total += minutes.value(k) * 0.25f / 60.0f;
            }
        }
        if (i <= oldest) {
            const QPointF p(f.x0 + column * f.sx,
                            f.y0 + (static_cast<double>(total) - f.minimum) * f.sy);
            if (first) {
                b.moveTo(p);
            } else {
                b.lineTo(p);
            }
            first = false;
            if (s.missingDataStyle != 0 && v != previousValidation) {
                switchStyle(b, p, previousValidation, s);
                previousValidation = v;
            }
            ++column;
        }
        ++minuteOfDay;
    }
    return b.take();
}

std::vector<QPointF> reduceToColumns(const std::vector<QPointF>& points, double pixelRatio) {
    if (points.size() <= 4) return points;
    std::vector<QPointF> out;
    out.reserve(std::min<size_t>(points.size(), 4096));
    size_t i = 0;
    while (i < points.size()) {
        const double column = std::floor(points[i].x() * pixelRatio);
        size_t end = i + 1;
        size_t low = i;
        size_t high = i;
        while (end < points.size() && std::floor(points[end].x() * pixelRatio) == column) {
            if (points[end].y() < points[low].y()) low = end;
            if (points[end].y() > points[high].y()) high = end;
            ++end;
        }
        const size_t last = end - 1;
        // In their walking order, each once.
        size_t keep[4] = {i, std::min(low, high), std::max(low, high), last};
        size_t previous = SIZE_MAX;
        for (size_t k : keep) {
            if (k == previous) continue;
            out.push_back(points[k]);
            previous = k;
        }
        i = end;
    }
    return out;
}

}  // namespace graphplot

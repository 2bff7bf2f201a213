#include "gauges/graphs/GraphPlot.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "gauges/graphs/GraphMinutes.h"
#include "store/RainCounterOrder.h"

namespace graphplot {

namespace {

using graphminutes::Kind;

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
        : data_(data),
          quantity_(quantity),
          first_(first),
          count_(count),
          step_(step),
          // Sized once: a code that reads no values keeps its zeros.
          values_(static_cast<size_t>(std::min(kBlock, std::max(count, 0)))),
          validations_(values_.size()) {}
    /// The validation of minute k, a copy of a reading counted as one.
    int validation(int k) {
        load(k);
        return asReading(validations_[static_cast<size_t>(k - start_)]);
    }
    float value(int k) {
        load(k);
        return values_[static_cast<size_t>(k - start_)];
    }
    /// The validation of minute k as the location gave it.
    int rawValidation(int k) {
        load(k);
        return validations_[static_cast<size_t>(k - start_)];
    }
    /// Both of minute k with one look at the block, the validation as the location
    /// gave it.
    Q_ALWAYS_INLINE int read(int k, float& value) {
        load(k);
        const auto at = static_cast<size_t>(k - start_);
        value = values_[at];
        return validations_[at];
    }

private:
    static constexpr int kBlock = 8192;
    Q_ALWAYS_INLINE void load(int k) {
        if (k >= start_ && k < start_ + size_) return;
        fetch(k);
    }
    void fetch(int k) {
        start_ = k / kBlock * kBlock;
        size_ = std::min(kBlock, count_ - start_);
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
        // Room for the point that mostly follows (a gust's dash is two points).
        std::vector<QPointF>& line = current().polylines.emplace_back();
        line.reserve(2);
        line.push_back(p);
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
        // A line cut into pieces has pieces of about one size: room for as many
        // polylines as the one before had.
        const size_t room = strokes_.empty() ? 0 : strokes_.back().polylines.size();
        strokes_.push_back({{}, dotted, missingColour});
        strokes_.back().polylines.reserve(room);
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
template <typename Builder>
void switchStyle(Builder& b, QPointF at, int previous, const GraphSettings& s) {
    const bool dotted = previous == 4;
    b.restartAt(at, dotted, dotted && s.useMissingColour);
}

/// Keeps of a polyline's points what reduceToColumns keeps, as they come: of each
/// run of points in one device column the first, the lowest, the highest and the
/// last, in their order. A polyline of at most four points stays whole.
class ColumnReducer {
public:
    explicit ColumnReducer(double pixelRatio) : ratio_(pixelRatio) {}
    void start(std::vector<QPointF>* out) {
        out_ = out;
        count_ = 0;
    }
    // Inlined into the walk: a point handed through memory costs more than its
    // reduction.
    Q_ALWAYS_INLINE void add(QPointF p) {
        if (count_ < 4) head_[count_] = p;
        // Most points fall in the column of the one before: two comparisons tell so
        // without working out the column (floor(xr) == c for a whole c is exactly
        // c <= xr < c + 1); anything else is settled by floor as before.
        const double xr = p.x() * ratio_;
        const bool sameColumn =
            count_ > 0 && ((xr >= column_ && xr < columnEnd_) || std::floor(xr) == column_);
        if (!sameColumn) {
            if (count_ > 0) emitRun();
            column_ = std::floor(xr);
            columnEnd_ = column_ + 1.0;
            first_ = low_ = high_ = last_ = {p, count_};
        } else {
            if (p.y() < low_.point.y()) low_ = {p, count_};
            if (p.y() > high_.point.y()) high_ = {p, count_};
            last_ = {p, count_};
        }
        ++count_;
    }
    QPointF last() const { return last_.point; }
    size_t count() const { return count_; }
    void finish() {
        if (count_ == 0) return;
        if (count_ <= 4) {
            out_->assign(head_, head_ + count_);
        } else {
            emitRun();
        }
        count_ = 0;
    }

private:
    struct Kept {
        QPointF point;
        size_t index = 0;
    };
    void emitRun() {
        const Kept& lower = low_.index <= high_.index ? low_ : high_;
        const Kept& upper = low_.index <= high_.index ? high_ : low_;
        const Kept* keep[4] = {&first_, &lower, &upper, &last_};
        size_t previous = SIZE_MAX;
        for (const Kept* k : keep) {
            if (k->index == previous) continue;
            out_->push_back(k->point);
            previous = k->index;
        }
    }
    double ratio_;
    std::vector<QPointF>* out_ = nullptr;
    size_t count_ = 0;
    QPointF head_[4];
    double column_ = 0.0;
    double columnEnd_ = 0.0;
    Kept first_, low_, high_, last_;
};

/// Builds the strokes of a solid line as they are drawn, while the walk goes: a
/// piece that starts where the one before it ends, in the same style, continues it
/// (joinPieces), and each polyline keeps only what the device columns can show
/// (reduceToColumns). Same calls as StrokeBuilder; a line of dashes is not for it.
class DrawnStrokeBuilder {
public:
    explicit DrawnStrokeBuilder(double pixelRatio) : reducer_(pixelRatio) {}
    void moveTo(QPointF p) {
        if (strokes_.empty()) strokes_.push_back({});
        openPolyline(p);
    }
    Q_ALWAYS_INLINE void lineTo(QPointF p) {
        if (strokes_.empty()) strokes_.push_back({});
        if (!open_) openPolyline(pen_);
        reducer_.add(p);
        pen_ = p;
    }
    void restartAt(QPointF p, bool dotted, bool missingColour) {
        if (open_ && strokes_.back().dotted == dotted &&
            strokes_.back().missingColour == missingColour && reducer_.last() == p) {
            pen_ = p;  // continues the piece before it: the joint once
            return;
        }
        closePolyline();
        strokes_.push_back({{}, dotted, missingColour});
        openPolyline(p);
    }
    void cutAt(QPointF p) {
        if (strokes_.empty()) strokes_.push_back({});
        restartAt(p, strokes_.back().dotted, strokes_.back().missingColour);
    }
    QPointF pen() const { return pen_; }
    std::vector<PlotStroke> take() {
        closePolyline();
        std::erase_if(strokes_, [](const PlotStroke& s) { return s.polylines.empty(); });
        return std::move(strokes_);
    }

private:
    void openPolyline(QPointF p) {
        closePolyline();
        strokes_.back().polylines.emplace_back();
        reducer_.start(&strokes_.back().polylines.back());
        open_ = true;
        reducer_.add(p);
        pen_ = p;
    }
    void closePolyline() {
        if (!open_) return;
        reducer_.finish();
        open_ = false;
    }
    std::vector<PlotStroke> strokes_;
    ColumnReducer reducer_;
    bool open_ = false;
    QPointF pen_;
};

/// Builds the polylines of a line of dashes in one array, as StrokeBuilder builds
/// them one vector each and joinPieces and reduceToColumns leave them. Gives none
/// where those would change them: a change of style, a piece that continues the one
/// before it, or a polyline long enough to be reduced.
class FlatBuilder {
public:
    void moveTo(QPointF p) {
        out_.starts.push_back(out_.points.size());
        out_.points.push_back(p);
        pen_ = p;
    }
    void lineTo(QPointF p) {
        if (out_.starts.empty()) moveTo(pen_);
        out_.points.push_back(p);
        if (out_.points.size() - out_.starts.back() > 4) usable_ = false;
        pen_ = p;
    }
    void restartAt(QPointF p, bool dotted, bool missingColour) {
        if (dotted || missingColour) usable_ = false;
        // joinPieces would join the new piece to the last one.
        if (!out_.points.empty() && out_.points.back() == p) usable_ = false;
        moveTo(p);
    }
    void cutAt(QPointF p) { restartAt(p, false, false); }
    QPointF pen() const { return pen_; }
    std::optional<FlatPolylines> take() {
        if (!usable_) return std::nullopt;
        return std::move(out_);
    }

private:
    FlatPolylines out_;
    QPointF pen_;
    bool usable_ = true;
};

}  // namespace

size_t FlatPolylines::pieces() const {
    size_t n = 0;
    for (size_t k = 0; k < starts.size(); ++k) n += size(k) >= 2;
    return n;
}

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

namespace {

bool drawnAsDashes(const PlotRequest& r) {
    return r.code == DataType::Gust && r.settings.gustDots;
}

/// The first reading among `count` minutes from sample index `first`, going back:
/// its offset from `first`, value and validation. `sawNone` tells whether a minute
/// without a reading came before it (or, when there is none, among them all).
struct BucketReading {
    int offset = -1;  ///< none found
    float value = 0.0f;
    int validation = 0;
    bool sawNone = false;
};

BucketReading firstReadingOf(GraphLocationData& data, std::optional<GraphQuantity> quantity,
                             int first, int count) {
    BucketReading found;
    if (count <= 0) return found;
    // A bucket is at most a few hundred minutes (the step of a long graph).
    thread_local std::vector<float> values;
    thread_local std::vector<int> validations;
    values.resize(static_cast<size_t>(count));
    validations.resize(static_cast<size_t>(count));
    data.readMinutes(quantity.value_or(GraphQuantity::Temperature), first, count, 1,
                     quantity ? values.data() : nullptr, validations.data());
    for (int j = 0; j < count; ++j) {
        const int v = validations[static_cast<size_t>(j)];
        const Kind kind = graphminutes::kindOf(v);
        if (kind == Kind::None) found.sawNone = true;
        if (kind != Kind::Reading) continue;
        found.offset = j;
        found.value = quantity ? values[static_cast<size_t>(j)] : 0.0f;
        found.validation = v;
        return found;
    }
    return found;
}

template <typename Builder>
auto walkLine(GraphLocationData& data, const PlotRequest& r, const PlotFrame& f, Builder b) {
    const GraphSettings& s = r.settings;
    const int step = drawStep(r.displayLength, r.code, r.web, s.highRes);
    const std::optional<GraphQuantity> quantity = quantityOf(r.code);
    const bool dashes = drawnAsDashes(r);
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
    // A minute without a reading since the last point: the line goes on from its next
    // point without joining it.
    bool broken = false;
    // Minutes walked since the last point that gave none: the line ends at that point.
    bool passedOver = false;
    // Minutes from the scrolled minute to the last point.
    int lastOffset = 0;
    double lastY = 0.0;
    MinuteBlocks minutes(data, quantity, r.scrollIndex, (r.displayLength + step - 1) / step, step);
    for (int k = 0, n = 0; k < r.displayLength; k += step, ++n) {
        float read = 0.0f;
        int v = minutes.read(n, read);
        // The scrolled minute without a sample: the line starts at the right edge with
        // the next one.
        if (k == 0 && v == 0) continue;
        int offset = k;
        Kind kind = graphminutes::kindOf(v);
        if (kind == Kind::None) broken = !first;
        if (kind != Kind::Reading && step > 1) {
            // A thinned line's point stands for its step of minutes: the first reading
            // among them, at its own minute.
            const BucketReading found = firstReadingOf(data, quantity, r.scrollIndex + k + 1,
                                                       std::min(step, r.displayLength - k) - 1);
            if (found.sawNone) broken = !first;
            if (found.offset >= 0) {
                kind = Kind::Reading;
                offset = k + 1 + found.offset;
                read = found.value;
                v = found.validation;
            }
        }
        if (kind != Kind::Reading) {
            passedOver = !first;
            column -= step;
            continue;
        }
        v = asReading(v);
        const bool joined = !first && !broken && graphminutes::joins(offset - lastOffset, step);
        const double x = f.x0 + (column - (offset - k)) * f.sx;
        if (quantity) value = read;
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
            if (!joined) {
                b.moveTo(p);
            } else if (y > f.y0 + f.sy) {
                b.moveTo(p);
                b.lineTo(QPointF(x + 2.0, y));
            }
        } else if (!joined) {
            b.moveTo(p);
        } else {
            b.lineTo(p);
        }
        first = false;
        broken = false;
        passedOver = false;
        lastOffset = offset;
        lastY = y;
        if (s.missingDataStyle != 0 && v != previousValidation) {
            switchStyle(b, p, previousValidation, s);
            previousValidation = v;
            points = 0;
        } else if (!joined) {
            points = 0;  // a piece of its own already
        } else if (points > 100) {
            // Long lines are stroked in pieces of about a hundred points.
            b.cutAt(p);
            points = 0;
        }
        ++points;
        column -= step;
    }
    // To the left edge from the oldest point, when the walk ended on it.
    if (!first && !passedOver) b.lineTo(QPointF(f.x0, dashes ? b.pen().y() : lastY));
    return b.take();
}

template <typename Builder>
std::vector<PlotStroke> walkCumulativeRain(GraphLocationData& data, const PlotRequest& r,
                                           const PlotFrame& f, Builder b) {
    const GraphSettings& s = r.settings;
    // Rise of the station's counter between two readings that still counts as rain.
    const float jumpLimit = s.rainUnits == 0 ? 50.0f : 2.0f;
    const long long oldest = static_cast<long long>(r.displayLength) + r.scrollIndex;
    const long long start = oldest + data.indexModDay(static_cast<int>(oldest));
    int previousValidation = validationOf(data, 0);
    float total = 0.0f;
    int minuteOfDay = 0;
    int column = 0;
    raincounter::Rises counter(jumpLimit);
    bool first = true;
    // As walkLine: a minute without a reading breaks the line, copies are passed over.
    bool broken = false;
    int lastColumn = 0;
    MinuteBlocks minutes(data, r.location == 0 ? GraphQuantity::TotalRain : GraphQuantity::RainRate,
                         r.scrollIndex,
                         static_cast<int>(std::max<long long>(start - r.scrollIndex + 1, 0)), 1);
    // The station's counter rose through both passes of an hour the clock repeats:
    // walked in wall-clock order, a first pass held after a second reads as a reset
    // and its rain is counted again.
    const auto readCounter = [&](int index) -> std::optional<float> {
        const int k = index - r.scrollIndex;
        if (minutes.validation(k) != 4) return std::nullopt;
        return counter.take(minutes.value(k));
    };
    raincounter::IndexPassingOrder passed(
        r.location == 0 ? data.repeatedRuns(static_cast<int>(start), r.scrollIndex)
                        : std::vector<raincounter::RepeatedRun>(),
        static_cast<int>(start), r.scrollIndex);
    for (long long i = start; i >= r.scrollIndex; --i) {
        const int index = static_cast<int>(i);
        const int k = static_cast<int>(i - r.scrollIndex);
        if (minuteOfDay > 1439) {
            total = 0.0f;
            minuteOfDay = 0;
        }
        const int v = minutes.validation(k);
        if (index == 0 && v == 0) continue;
        if (r.location == 0) {
            total += passed.take(index, readCounter).value_or(0.0f);
        } else if (v == 4) {
            total += minutes.value(k) * 0.25f / 60.0f;
        }
        const Kind kind = graphminutes::kindOf(minutes.rawValidation(k));
        if (i <= oldest && kind == Kind::None) broken = !first;
        if (i <= oldest && kind == Kind::Reading) {
            const QPointF p(f.x0 + column * f.sx,
                            f.y0 + (static_cast<double>(total) - f.minimum) * f.sy);
            if (first || broken || !graphminutes::joins(column - lastColumn, 1)) {
                b.moveTo(p);
            } else {
                b.lineTo(p);
            }
            first = false;
            broken = false;
            lastColumn = column;
            if (s.missingDataStyle != 0 && v != previousValidation) {
                switchStyle(b, p, previousValidation, s);
                previousValidation = v;
            }
        }
        if (i <= oldest) ++column;
        ++minuteOfDay;
    }
    return b.take();
}

}  // namespace

std::vector<PlotStroke> plotLine(GraphLocationData& data, const PlotRequest& request,
                                 const PlotFrame& frame) {
    return walkLine(data, request, frame, StrokeBuilder{});
}

std::vector<PlotStroke> plotCumulativeRain(GraphLocationData& data, const PlotRequest& request,
                                           const PlotFrame& frame) {
    return walkCumulativeRain(data, request, frame, StrokeBuilder{});
}

std::vector<PlotStroke> plotDrawnLine(GraphLocationData& data, const PlotRequest& request,
                                      const PlotFrame& frame, double pixelRatio) {
    if (request.code == DataType::RainTotal)
        return walkCumulativeRain(data, request, frame, DrawnStrokeBuilder(pixelRatio));
    if (!drawnAsDashes(request))
        return walkLine(data, request, frame, DrawnStrokeBuilder(pixelRatio));
    std::vector<PlotStroke> strokes = joinPieces(plotLine(data, request, frame));
    for (PlotStroke& stroke : strokes) {
        for (std::vector<QPointF>& polyline : stroke.polylines) {
            // Four points or fewer stay as they are: no copy for each dash.
            if (polyline.size() > 4) polyline = reduceToColumns(polyline, pixelRatio);
        }
    }
    return strokes;
}

std::optional<FlatPolylines> plotDashes(GraphLocationData& data, const PlotRequest& request,
                                        const PlotFrame& frame) {
    if (request.code != DataType::Gust || !request.settings.gustDots ||
        request.settings.missingDataStyle != 0)
        return std::nullopt;
    return walkLine(data, request, frame, FlatBuilder{});
}

std::vector<PlotStroke> joinPieces(std::vector<PlotStroke> strokes) {
    std::vector<PlotStroke> groups;
    size_t i = 0;
    while (i < strokes.size()) {
        PlotStroke group = std::move(strokes[i]);
        std::vector<std::vector<QPointF>>& polylines = group.polylines;
        size_t j = i + 1;
        while (j < strokes.size() && strokes[j].dotted == group.dotted &&
               strokes[j].missingColour == group.missingColour && !strokes[j].polylines.empty() &&
               !polylines.empty() && !polylines.back().empty() &&
               strokes[j].polylines.front().front() == polylines.back().back()) {
            auto& next = strokes[j].polylines;
            polylines.back().insert(polylines.back().end(), next.front().begin() + 1,
                                    next.front().end());
            polylines.insert(polylines.end(), std::make_move_iterator(next.begin() + 1),
                             std::make_move_iterator(next.end()));
            ++j;
        }
        groups.push_back(std::move(group));
        i = j;
    }
    return groups;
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

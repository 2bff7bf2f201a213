/*
 * Keeps the list of custom graphs in memory and mirrors it to a property-list file. The
 * constructor reads the file through initGraphsArray(), which starts an empty list when the file
 * is missing or had to be moved aside. Edits go to graphs_ first and saveGraphsArray() then writes
 * the whole list, so a failed write leaves memory ahead of the file until a later save succeeds.
 * keepUnreadableFile_ links start-up and saving: while it is set, nothing is written over the file
 * that could not be read.
 */
#include "customgraphs/CustomGraphStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QVariantList>
#include <cmath>

#include "platform/Paths.h"
#include "platform/PropertyList.h"
#include "platform/SafeFile.h"

namespace customgraphs {
namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("CustomGraphs", text);
}

}  // namespace

const QString& CustomGraphStore::createFailedText() {
    // A function-local static, so the returned reference stays valid for the rest of the program.
    // The text is stored untranslated; initGraphsArray() passes it through tr() when it logs it.
    static const QString text = QStringLiteral(
        "ERROR: Could not create custom graphs settings file; custom graphs will not be saved. "
        "Is your disk full?");
    return text;
}

QString CustomGraphStore::defaultPath() {
    return QDir(qnd::paths::dataFolder()).filePath(QStringLiteral("QNDCustomGraphs.plist"));
}

CustomGraphStore::CustomGraphStore(QString path, EnsureDataFolder ensureDataFolder, LogSink log,
                                   qnd::Clock& clock)
    : path_(path.isEmpty() ? defaultPath() : std::move(path)),
      ensureDataFolder_(std::move(ensureDataFolder)),
      log_(std::move(log)),
      clock_(clock) {
    // Runs in the body because the read already uses the path, the folder check and the log sink
    // initialized above.
    initGraphsArray();
}

void CustomGraphStore::ensureDataFolder() const {
    // The folder check logs its own failures; the write that follows reports why
    // the file could not be written.
    if (ensureDataFolder_) (void)ensureDataFolder_();
}

void CustomGraphStore::initGraphsArray() {
    startupStatus_ = qnd::Status::success();
    qnd::Result<QList<CustomGraphRecord>> stored = loadGraphsArray();
    if (stored.ok()) {
        keepUnreadableFile_ = false;
        graphs_ = std::move(stored.value);
        return;
    }
    // Graphs from an earlier run are dropped first. A missing file goes straight to the save
    // below; any other failure needs the old file moved out of the way, and when that move fails
    // the method returns without writing.
    graphs_.clear();
    if (!stored.status.isNotFound() && !moveUnreadableFileAside(stored.status)) return;
    // From here on the file exists, even with no graph in it.
    if (!saveGraphsArray().ok()) {
        log_(tr(createFailedText().toUtf8().constData()));
        // A status set by moveUnreadableFileAside() is kept, since it tells the user where the old
        // file went.
        if (startupStatus_.ok())
            startupStatus_ = qnd::Status::ioError(tr(
                "The custom graphs file could not be created; custom graphs will not be saved."));
    }
}

// Answers whether the path is now free for a new file, and sets keepUnreadableFile_ to match so
// that later saves know too. Except when the file has vanished, it also logs the outcome and puts
// the same text in startupStatus_.
bool CustomGraphStore::moveUnreadableFileAside(const qnd::Status& why) {
    const qnd::Result<QString> moved = qnd::safefile::moveAside(path_);
    if (moved.status.isNotFound()) {  // gone meanwhile: nothing left to keep
        keepUnreadableFile_ = false;
        return true;
    }
    if (!moved.ok()) {
        keepUnreadableFile_ = true;
        // Both messages go into one arg() call, which fills the markers in a single pass, so a
        // "%2" inside the first message is not taken for a marker.
        const QString text =
            tr("ERROR: The custom graphs file could not be read (%1) nor moved aside (%2); it is "
               "left as it is, and custom graphs will not be saved until it can be moved.")
                .arg(why.message(), moved.status.message());
        log_(text);
        startupStatus_ = qnd::Status::ioError(text);
        return false;
    }
    keepUnreadableFile_ = false;
    const QString text = tr("ERROR: The custom graphs file could not be read (%1). It was kept as "
                            "\"%2\" and the custom graphs start empty.")
                             .arg(why.message(), moved.value);
    log_(text);
    startupStatus_ = qnd::Status::invalidData(text);
    return true;
}

// Leaves graphs_ alone and hands back a new list, so the caller decides what a failure means for
// the graphs in memory.
qnd::Result<QList<CustomGraphRecord>> CustomGraphStore::loadGraphsArray() const {
    ensureDataFolder();
    const qnd::PropertyListResult read = qnd::readPropertyListFile(path_);
    if (!read.ok()) return {read.status, {}};
    if (read.value.typeId() != QMetaType::QVariantList) {
        return {qnd::Status::invalidData(
                    QStringLiteral("\"%1\" does not hold a list of graphs").arg(path_)),
                {}};
    }
    QList<CustomGraphRecord> graphs;
    const QVariantList items = read.value.toList();
    graphs.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        // One entry of the wrong type rejects the whole list. Skipping it instead would let the
        // next save rewrite the file without that entry.
        if (items[i].typeId() != QMetaType::QVariantMap) {
            // Entries are counted from 1 in the message: a bad items[0] is reported as entry 1.
            return {qnd::Status::invalidData(
                        QStringLiteral("entry %1 of \"%2\" is not a graph").arg(i + 1).arg(path_)),
                    {}};
        }
        graphs.append(CustomGraphRecord::fromPropertyList(items[i].toMap()));
    }
    return {qnd::Status::success(), std::move(graphs)};
}

qnd::Status CustomGraphStore::saveGraphsArray() {
    qnd::Status saved;
    // Each save tries the move again, so saving resumes by itself once the unreadable file can be
    // moved or has gone. Until then the save ends in an error before anything is written.
    if (keepUnreadableFile_) {
        const qnd::Result<QString> moved = qnd::safefile::moveAside(path_);
        if (moved.ok()) {
            log_(tr("The unreadable custom graphs file was kept as \"%1\".").arg(moved.value));
        }
        if (moved.ok() || moved.status.isNotFound()) {
            keepUnreadableFile_ = false;
        } else {
            saved = qnd::Status::ioError(
                QStringLiteral("\"%1\" could not be read and could not be moved aside, so it is "
                               "not replaced")
                    .arg(path_));
        }
    }
    if (saved.ok()) {
        ensureDataFolder();
        QVariantList items;
        items.reserve(graphs_.size());
        // Appending in list order keeps the file in the order of graphs_, which the next load
        // restores.
        for (const CustomGraphRecord& graph : graphs_) items.append(graph.toPropertyList());
        saved = qnd::writePropertyListFile(path_, items);
    }
    if (!saved.ok()) {
        log_(tr("ERROR: The custom graphs could not be saved to \"%1\": %2. The changes are kept "
                "until a save succeeds.")
                 .arg(path_, saved.message()));
    }
    return saved;
}

// The pointer leads into graphs_, so it must not be kept across createGraph(), deleteGraph() or
// initGraphsArray(), which can move or remove the records.
const CustomGraphRecord* CustomGraphStore::findGraph(qint64 id) const {
    for (const CustomGraphRecord& graph : graphs_) {
        if (graph.unique_id == id) return &graph;
    }
    return nullptr;
}

bool CustomGraphStore::doesGraphWithNameExist(const QString& name) const {
    for (const CustomGraphRecord& graph : graphs_) {
        if (graph.graph_name == name) return true;
    }
    return false;
}

bool CustomGraphStore::doesGraphWithTagExist(const QString& tag) const {
    for (const CustomGraphRecord& graph : graphs_) {
        if (graph.web_tag == tag) return true;
    }
    return false;
}

// Ends because the list is finite. Numbers freed by a deletion are used again: with tags for 1 and
// 3 taken, the result is "CUSTOMGRAPH$2$".
QString CustomGraphStore::genUniqueWebTag() const {
    for (int n = 1;; ++n) {
        const QString tag = QStringLiteral("CUSTOMGRAPH$%1$").arg(n);
        if (!doesGraphWithTagExist(tag)) return tag;
    }
}

QString CustomGraphStore::genUniqueName() const {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("New Graph %1").arg(n);
        if (!doesGraphWithNameExist(name)) return name;
    }
}

// Taking one more than the largest id keeps ids distinct when two graphs are made within one
// second or the clock was set back: at time 1000 with a largest id of 1000 the result is 1001,
// with 1005 it is 1006.
qint64 CustomGraphStore::nextUniqueId() const {
    const qint64 now_s = static_cast<qint64>(std::trunc(clock_.now()));
    if (graphs_.isEmpty()) return now_s;
    qint64 largest = graphs_.front().unique_id;
    for (const CustomGraphRecord& graph : graphs_) largest = std::max(largest, graph.unique_id);
    return now_s > largest ? now_s : largest + 1;
}

// The id, name and tag are all worked out from the list before the new record joins it, so the
// record cannot clash with itself.
CustomGraphRecord CustomGraphStore::createGraph() {
    graphs_.append(
        CustomGraphRecord::withDefaults(nextUniqueId(), genUniqueName(), genUniqueWebTag()));
    (void)saveGraphsArray();  // logged there; the graph stays in memory either way
    return graphs_.back();
}

bool CustomGraphStore::deleteGraph(qint64 id) {
    for (qsizetype i = 0; i < graphs_.size(); ++i) {
        if (graphs_[i].unique_id == id) {
            // Removing shifts the later records down, which is harmless here because the loop is
            // left at once. Only the first match is removed.
            graphs_.removeAt(i);
            (void)saveGraphsArray();
            return true;
        }
    }
    return false;
}

// The common path of the setters: finds the first graph with the id, lets apply edit it in place,
// then saves the whole list, even when the new value equals the old one.
template <typename Change>
bool CustomGraphStore::change(qint64 id, Change&& apply) {
    for (CustomGraphRecord& graph : graphs_) {
        if (graph.unique_id == id) {
            apply(graph);
            (void)saveGraphsArray();  // a failure is logged there; the answer means "found"
            return true;
        }
    }
    return false;
}

bool CustomGraphStore::updateWindowOpen(bool open, qint64 id) {
    // Refused before the lookup, so false here does not mean that the graph is missing.
    if (shuttingDown_) return false;
    return change(id, [&](CustomGraphRecord& g) { g.window_open = open; });
}

bool CustomGraphStore::updateSize(const GraphFrame& frame, qint64 id) {
    if (loadingWindows_) return false;
    return change(id, [&](CustomGraphRecord& g) { g.window = frame; });
}

// Each use below defines one setter that assigns its argument to the named record field through
// change(). Capturing by reference is enough because change() runs the lambda before it returns.
#define QND_SETTER(name, Type, field)                                      \
    bool CustomGraphStore::name(Type value, qint64 id) {                   \
        return change(id, [&](CustomGraphRecord& g) { g.field = value; }); \
    }

QND_SETTER(updateLightDistance, float, light_distance)
QND_SETTER(updateShadowAngle, float, shadow_angle)
QND_SETTER(updateDrawingShadow1, bool, drawing_shadow1)
QND_SETTER(updateDrawingShadow2, bool, drawing_shadow2)
QND_SETTER(updateDrawingShadow3, bool, drawing_shadow3)
QND_SETTER(updateDrawingWidth1, float, drawing_width1)
QND_SETTER(updateDrawingWidth2, float, drawing_width2)
QND_SETTER(updateDrawingWidth3, float, drawing_width3)
QND_SETTER(updateWebWidth, int, web_width)
QND_SETTER(updateWebHeight, int, web_height)
QND_SETTER(updateUseGradients, bool, use_gradients)
QND_SETTER(updateDisclosure, bool, disclosure_open)
QND_SETTER(updateBackgroundColour, const GraphColour&, background_colour)
QND_SETTER(updateSeries1Colour, const GraphColour&, series1colour)
QND_SETTER(updateSeries2Colour, const GraphColour&, series2colour)
QND_SETTER(updateSeries3Colour, const GraphColour&, series3colour)
QND_SETTER(updateDrawingStyle1, int, drawing_style_menu1)
QND_SETTER(updateDrawingStyle2, int, drawing_style_menu2)
QND_SETTER(updateDrawingStyle3, int, drawing_style_menu3)
QND_SETTER(updateSeries1, int, series1_menu)
QND_SETTER(updateSeries2, int, series2_menu)
QND_SETTER(updateSeries3, int, series3_menu)
QND_SETTER(updateType, int, type_menu)
QND_SETTER(updatePeriod, int, period_menu)
QND_SETTER(updateWindowName, const QString&, graph_name)

#undef QND_SETTER

}  // namespace customgraphs

#pragma once
// The user's custom graphs and their file, QNDCustomGraphs.plist in the data folder:
// a property-list array with one record per graph, in the order the graphs were
// made. The list is read once at start and the whole list is rewritten atomically
// after every change, so the file always holds every graph.
//
// Failures are never silent:
// - A file that cannot be read, or that does not hold an array of dictionaries, is
//   moved aside as "QNDCustomGraphs.plist.bad" (the user's graphs stay on disk as
//   evidence), logged, and reported by startupStatus() for the user; the store then
//   starts empty. When it cannot be moved aside it is never overwritten.
// - A save that fails after a change is logged with the file and the reason, every
//   time, until one succeeds; the change stays in memory and reaches the file with
//   the next successful save. The setters still answer whether the graph was found.
//
// Every graph has its own id: a new graph takes the current time in whole seconds,
// or one more than the largest id in the list when that time is not above it.
//
// Thread-safety: main thread only.

#include <QList>
#include <QString>
#include <functional>

#include "customgraphs/CustomGraphRecord.h"
#include "platform/Clock.h"
#include "platform/Status.h"

namespace customgraphs {

class CustomGraphStore {
public:
    /// Makes sure the data folder exists; called before every read and write.
    using EnsureDataFolder = std::function<bool()>;
    /// Takes one line for the program's log.
    using LogSink = std::function<void(const QString&)>;

    /// The logged text when the file cannot be made at start.
    static const QString& createFailedText();
    /// ~/Library/QNDData/QNDCustomGraphs.plist
    static QString defaultPath();

    /// Reads the file (see initGraphsArray()). An empty `path` means defaultPath().
    CustomGraphStore(QString path, EnsureDataFolder ensureDataFolder, LogSink log,
                     qnd::Clock& clock = qnd::Clock::shared());

    const QString& path() const { return path_; }

    /// The start-up read: the stored list, or an empty list written at once when
    /// there is none. Also run by the constructor; its outcome is startupStatus().
    void initGraphsArray();
    /// Success, or what the user should be told about the start-up read: a file that
    /// could not be read and was moved aside, or a file that could not be made.
    const qnd::Status& startupStatus() const { return startupStatus_; }

    /// The list read from the file; NotFound when there is none, InvalidData when the
    /// file is not an array of dictionaries.
    qnd::Result<QList<CustomGraphRecord>> loadGraphsArray() const;
    /// Writes the whole list atomically. A failure is logged here as well as returned.
    qnd::Status saveGraphsArray();

    /// The graphs in file order.
    const QList<CustomGraphRecord>& graphs() const { return graphs_; }
    /// The first graph with that id, or nullptr.
    const CustomGraphRecord* findGraph(qint64 id) const;

    bool doesGraphWithNameExist(const QString& name) const;
    bool doesGraphWithTagExist(const QString& tag) const;
    /// "CUSTOMGRAPH$n$" with the lowest n from 1 that no graph has as its tag.
    QString genUniqueWebTag() const;
    /// "New Graph n" with the lowest n from 1 that no graph has as its name.
    QString genUniqueName() const;
    /// The id a graph made now gets.
    qint64 nextUniqueId() const;

    /// Appends a new graph with the defaults and saves the list; returns a copy of it.
    CustomGraphRecord createGraph();
    /// Removes the graph and saves the list; false when no graph has that id.
    bool deleteGraph(qint64 id);

    /// Set once the program has begun to quit: window_open is then left alone, so
    /// the windows closed by the quit open again at the next start.
    void setShuttingDown(bool on) { shuttingDown_ = on; }
    bool isShuttingDown() const { return shuttingDown_; }
    /// Set while the stored graphs' windows are being opened at start: placing them
    /// at their stored frames writes nothing.
    void setLoadingWindows(bool on) { loadingWindows_ = on; }
    bool isLoadingWindows() const { return loadingWindows_; }

    // The setters: each answers true when a graph with that id was found and changed,
    // and then saves the whole list. False (nothing changed, nothing written) when no
    // graph has the id or the setter's own rule refuses the change.
    bool updateWindowOpen(bool open, qint64 id);
    bool updateSize(const GraphFrame& frame, qint64 id);
    bool updateLightDistance(float distance, qint64 id);
    bool updateShadowAngle(float angle, qint64 id);
    bool updateDrawingShadow1(bool on, qint64 id);
    bool updateDrawingShadow2(bool on, qint64 id);
    bool updateDrawingShadow3(bool on, qint64 id);
    bool updateDrawingWidth1(float width, qint64 id);
    bool updateDrawingWidth2(float width, qint64 id);
    bool updateDrawingWidth3(float width, qint64 id);
    bool updateWebWidth(int width, qint64 id);
    bool updateWebHeight(int height, qint64 id);
    bool updateUseGradients(bool on, qint64 id);
    bool updateDisclosure(bool open, qint64 id);
    bool updateBackgroundColour(const GraphColour& colour, qint64 id);
    bool updateSeries1Colour(const GraphColour& colour, qint64 id);
    bool updateSeries2Colour(const GraphColour& colour, qint64 id);
    bool updateSeries3Colour(const GraphColour& colour, qint64 id);
    bool updateDrawingStyle1(int style, qint64 id);
    bool updateDrawingStyle2(int style, qint64 id);
    bool updateDrawingStyle3(int style, qint64 id);
    bool updateSeries1(int position, qint64 id);
    bool updateSeries2(int position, qint64 id);
    bool updateSeries3(int position, qint64 id);
    bool updateType(int type, qint64 id);
    bool updatePeriod(int period, qint64 id);
    /// The caller rebuilds its menus after a true answer, so that the name shows.
    bool updateWindowName(const QString& name, qint64 id);

private:
    template <typename Change>
    bool change(qint64 id, Change&& apply);
    void ensureDataFolder() const;
    bool moveUnreadableFileAside(const qnd::Status& why);

    QString path_;
    EnsureDataFolder ensureDataFolder_;
    LogSink log_;
    qnd::Clock& clock_;
    QList<CustomGraphRecord> graphs_;
    qnd::Status startupStatus_;
    bool keepUnreadableFile_ = false;  // set while a damaged file could not be moved aside
    bool shuttingDown_ = false;
    bool loadingWindows_ = false;
};

}  // namespace customgraphs

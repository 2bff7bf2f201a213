#pragma once
// The simple page set: the built-in templates expanded into the web folder, the
// background picture, and the history graphs of every location in use with the
// picture of the whole gauge panel.
//
// The pages, in the order they are written (each with its location's macros,
// SimplePageMacros.h): "journal1.html" to "journal3.html" always (an empty journal
// page for a location outside the journal set), "index.html", "menu.html" and
// "stats.html" for location 1, then "conditions1.html" (from "conditionsHW.html",
// the station's own place) and "conditions2.html", "conditions3.html" (from
// "conditions.html") for the locations in use; then "background.jpg", the built-in
// one or the user's own picture.
//
// The pictures: nine graphs for each location in use, then the gauge panel for
// location 1. They are drawn one at a time by the caller, which spaces them out
// (drawing shares the program's one graph view with the custom pages). A graph
// that comes back without data writes nothing, so the page keeps the last picture.
//
// Every file is replaced atomically. A file that cannot be written, also because
// its template or picture could not be read, is logged with its path and the run
// goes on with the next one; the old file stays.
//
// Thread-safety: an object is used by one thread at a time (the simple pages'
// worker).

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "platform/Status.h"
#include "store/DataTypeCode.h"

class SimplePagesHost;

namespace qnd {
class Defaults;
}

namespace qnd::publish {

class SimplePageSet {
public:
    /// One picture of the set: a location's graph, or the gauge panel (code 0).
    struct Picture {
        int location = 0;
        DataTypeCode code = 0;
        QString file;
    };
    static constexpr DataTypeCode kGaugePanel = 0;

    /// `templateFolder` is the built-in template folder, ending with "/". The host
    /// and the settings must outlive the object.
    SimplePageSet(SimplePagesHost& host, const qnd::Defaults& defaults, QString templateFolder);

    /// The locations whose journal goes on their pages, as bits (bit 0 location 1):
    /// the preferences' journal menu plus one while journals are on, else none.
    static int journalSet(const qnd::Defaults& defaults);

    /// The pages and the background, with `stats` as the run's statistics text.
    void createMainPage(const std::optional<QString>& stats);
    /// The pictures to draw, in order, for the locations in use now.
    QList<Picture> pictures() const;
    /// Draws one picture through the host and writes it when there is one.
    void savePicture(const Picture& picture);

    /// Writes `data` as `name` in the web folder, making the folder when nothing is
    /// there; logs a failure.
    Status saveFile(const QByteArray& data, const QString& name);

private:
    void copyToTemp(const QString& templateName, const QString& destName, int location,
                    const std::optional<QString>& stats, int journals);
    void copyBinary(const QString& sourcePath, const QString& destName);
    /// Logs why a source file was not read; a read failure also as a write error.
    void logUnread(const Status& status, const QString& name);
    void logWriteError(const QString& name);

    SimplePagesHost& host_;
    const qnd::Defaults& defaults_;
    const QString templateFolder_;
};

}  // namespace qnd::publish

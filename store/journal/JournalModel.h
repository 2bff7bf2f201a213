#pragma once
// The weather journal of one location at a time: the dated entries kept in the
// location folder's "Journal.xml" (an XML property list, an array of dictionaries
// with "journalTime" and "journalEntry", newest first), the entry being edited and
// the editor's text as the window last handed it over. The journal window drives it;
// the web pages ask it for the entries as HTML.
//
// Stamps: an entry made now is stamped "dd-MMM-YYYY kk:mm:ss" (24-hour display,
// `timeUnitsMenu` 1) or "dd-MMM-YYYY h:mm a", in the language of the string table's
// "ISO_639-1Language_code", the year always the calendar year. A back-dated entry is
// stamped "dd-MMM-yyyy, HH:mm" and placed before the first entry whose own stamp
// reads as an earlier date (after entries of the same time; last when none is
// earlier).
//
// Files: every write replaces the whole file atomically. A write that fails is
// logged and the user told (once until a write succeeds again); the journal stays
// unsaved and the next save tries again. A "Journal.xml" that cannot be read is
// moved aside ("Journal.xml.bad"), logged and the user told, never overwritten; when
// it cannot be moved aside the journal of that location is not written at all.
// Entries keep any keys they carry besides the two above.
//
// Thread-safety: every call may come from any thread; one lock guards the entries,
// the editor's text and the writes. The web pages' threads call the HTML operations
// while the main thread edits: they read the text the window handed over, never the
// editor. The host's logEntry() and criticalAlert() are called on the caller's
// thread, with the lock released.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "platform/Status.h"

class DataManagerHost;

namespace qnd {
class Defaults;
}

class JournalModel {
public:
    JournalModel(qnd::Defaults& defaults, DataManagerHost& host);
    JournalModel(const JournalModel&) = delete;
    JournalModel& operator=(const JournalModel&) = delete;

    /// "Journal.xml" in the location folder of location 0-2.
    static QString pathOf(int location);
    /// The stamp of an entry made at `t` with the settings in force.
    QString stampNow(double t) const;
    /// The stamp of a back-dated entry.
    static QString retroStamp(double t);

    /// Opens the journal of a location (no entry current, editor empty); a missing
    /// file is an empty journal. Stores the location in `JournalLocation`.
    void load(int location);
    /// Takes the editor's text into the current entry and writes the file when an
    /// entry is current; then opens the journal of `location`.
    void changeLocation(int location);

    int location() const;
    /// The stamps of the entries, newest first: the list's rows.
    QStringList titles() const;
    /// The row of the entry being edited, -1 for none.
    int currentEntry() const;
    bool isDirty() const;
    /// The text last handed over from the editor.
    QString editorText() const;

    /// The editor's text changed to `text`. With no current entry an entry stamped
    /// `now` is made first. Marks the journal dirty.
    void editorTextChanged(const QString& text, double now);
    /// Takes the editor's text into the current entry and writes the file when an
    /// entry is current; then makes an entry stamped `now` at the top, current, with
    /// an empty editor.
    void newEntry(double now);
    /// Takes the editor's text into the current entry and writes the file when it is
    /// dirty; then makes an entry dated `date` at its place (stamps read as of
    /// `now`), current, with an empty editor. Answers its row.
    int retroEntry(double date, double now);
    /// Makes `row` the current entry (first saving the editor when dirty) and answers
    /// the text to show; none for a row that does not exist.
    std::optional<QString> select(int row);
    /// Removes the current entry and writes the file; no entry is current afterwards.
    qnd::Status deleteCurrent();
    /// Writes the file when there is something unsaved: the editor is dirty with an
    /// entry current, or an earlier write failed.
    qnd::Status save();

    /// The entries of a location as HTML, newest first; with `count` only the newest
    /// `count` of them (none for 0 or less). Saves the open journal first, then reads
    /// the location's file fresh.
    QString generateHTMLForLocation(int location);
    QString generateHTMLForLocation(int location, int count);

private:
    struct Outcome {
        qnd::Status status;
        QStringList logs;
        std::optional<QString> alert;
    };

    QString generateHTML(int location, std::optional<int> count);
    void takeEditorText();
    int makeEntry(int row, const QString& stamp);
    int placeRetro(double date, double now);
    Outcome writeLocked();
    Outcome readLocked(int location);
    void report(const Outcome& outcome);

    qnd::Defaults& defaults_;
    DataManagerHost& host_;

    mutable QMutex mutex_;
    int location_ = 0;
    bool open_ = false;
    bool writable_ = true;
    QVariantList entries_;
    int current_ = -1;
    QString editorText_;
    bool dirty_ = false;
    bool unsaved_ = false;      // the list in memory differs from the file
    bool failureTold_ = false;  // the user knows the writes fail
};

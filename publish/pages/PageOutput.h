#pragma once
// The custom output folder: where every page and picture of a run is written, and
// the text conversions at both ends of a page (reading a template, writing ASCII).
//
// A name is a path relative to the output folder ("index.htm", "sub/page.htm").
// Template text is data, so a name is checked before anything is written or queued
// under it: an absolute name, one with a ".." part, or one that leads through a
// link out of the folder is refused with a log line. Files are replaced atomically,
// so an uploader or a browser never sees half a page; they are not synced to the
// disk, since every run writes them again. The folder itself is made
// when missing; sub-folders are not (a page in "sub/" is written only when the
// user made "sub" there).
//
// Thread-safety: an object is used by one thread at a time; the static functions
// may be called from any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/Status.h"

class PageOutput {
public:
    using Log = std::function<void(const QString& text)>;

    /// `folder` is the output folder as the settings give it, with or without its
    /// closing "/"; `log` takes the thread's log lines (without prefix).
    PageOutput(const QString& folder, Log log);

    /// The folder, ending with "/".
    const QString& folder() const { return folder_; }
    /// folder() + name.
    QString pathOf(const QString& name) const { return folder_ + name; }

    /// Makes the folder when missing; logs and fails when it cannot be made.
    qnd::Status ensureFolder();
    /// Whether `name` may be written or queued; logs the refusal when not.
    qnd::Status checkName(const QString& name);
    /// Writes `data` under `name` atomically (ensureFolder and checkName first),
    /// logging a failure with the file's full path.
    qnd::Status save(const QByteArray& data, const QString& name);
    /// The full paths save() wrote, in order.
    const QStringList& written() const { return written_; }

    /// The most a template may hold: pages are a few kilobytes, and a template is
    /// held whole twice over while its macros are expanded.
    static constexpr qint64 kTemplateLimit_bytes = 16 * 1024 * 1024;
    /// The most any other file copied from a source folder may hold (pictures,
    /// style sheets, scripts, downloads the pages offer).
    static constexpr qint64 kCopiedFileLimit_bytes = 256 * 1024 * 1024;

    /// A template read whole as text: a byte-order mark chooses UTF-16 or UTF-8,
    /// text without one is read as UTF-8 when it is valid UTF-8 and as Latin-1
    /// otherwise. Only a regular file within kTemplateLimit_bytes is read; anything
    /// else gives Status::InvalidData saying why it was skipped.
    static qnd::Result<QString> readTemplate(const QString& path);
    /// Any other file of a source folder, with the same rule and its own limit.
    static qnd::Result<QByteArray> readCopiedFile(const QString& path);
    /// The page as ASCII, with loss: a letter with accents or a compatibility form
    /// becomes its plain ASCII letters, a no-break space a space, an invisible
    /// format character (soft hyphen, zero-width space) nothing, anything else "?".
    static QByteArray toAscii(const QString& page);

private:
    QString folder_;
    Log log_;
    QStringList written_;
};

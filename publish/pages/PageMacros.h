#pragma once
// The macro engine of the custom web pages: one template's text in, one finished
// page out.
//
// A page goes through, in this order: the fixed macros of the table (macroNames()),
// each replacing every occurrence of its name in the page as it stands, so text
// brought in by an earlier macro (the user's notes, journal entries) is expanded by
// every later one; the counted-journal tags COUNTEDJOURNT$n$ (between MOVIE$ and
// JOURNT$); then the statistics query tags, the custom-graph tags CUSTOMGRAPH$n$
// and the character-entity pass. The caller turns the result into ASCII.
//
// A value is asked for only when the page holds its macro. A value that may be
// missing (a key text before the first sample, say) leaves its macro as written.
// In picture mode (a template whose name holds ".php") each picture macro gives
// the bare file name; otherwise an <img> fragment. A picture macro that was used
// queues its file for upload once per page.
//
// Template text is data: no value runs anything, and the only file the engine
// writes is a custom graph's picture, through the output folder's checked names.
//
// Thread-safety: one engine per pages thread, used on that thread only.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MacroSource;
class CustomGraphSource;
class PageOutput;

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

/// What the engine works with; everything but customGraphs must be given.
struct PageMacroContext {
    MacroSource* source = nullptr;
    /// The user's custom graphs; null when there are none.
    CustomGraphSource* customGraphs = nullptr;
    qnd::Defaults* defaults = nullptr;
    /// The computer's clock, for the time macros other than D$.
    qnd::Clock* clock = nullptr;
    PageOutput* output = nullptr;
    /// The statistics query tags and the character-entity pass.
    std::function<void(QString& page)> queryTags;
    std::function<void(QString& page)> entities;
    /// A line for the log (the thread adds its prefix).
    std::function<void(const QString& text)> log;
    /// Queues a file of the output folder for upload.
    std::function<void(const QString& name)> queue;
    /// Takes the pending daily movie: true when one was pending (it is dropped).
    std::function<bool()> takePendingMovie;
};

/// The web cam pictures the pages of a run asked for.
struct WebCamUse {
    bool any = false;  ///< a picture of the web cam was used at all
    bool w320 = false, w640 = false, w800 = false, w1280 = false;
};

class PageMacros {
public:
    /// Tags longer than this many characters into the page are not looked at.
    static constexpr qsizetype kTagSearchLimit = 4000000;

    explicit PageMacros(PageMacroContext context);
    ~PageMacros();
    PageMacros(const PageMacros&) = delete;
    PageMacros& operator=(const PageMacros&) = delete;

    /// The finished page of one template, before its conversion to ASCII.
    QString expand(QString page, bool pictureMode);

    /// The counted-journal tags of a page, for one location.
    void processJournalTags(QString& page, int location);
    /// The custom-graph tags of a page.
    void processCustomGraphs(QString& page, bool pictureMode);

    /// What the pages expanded since the last clear asked of the web cam.
    WebCamUse webCamUse() const { return webCam_; }
    void clearWebCamUse() { webCam_ = {}; }

    /// The fixed macros in the order they are replaced; "COUNTEDJOURNT$n$" stands
    /// where the counted-journal tags are expanded.
    static const QStringList& macroNames();

private:
    struct Formatters;
    /// One fixed macro: its name and what it stands for.
    struct Row;
    /// What one expansion reads once, before any macro.
    struct Page;
    static const std::vector<Row>& rows();
    Page readPage(bool pictureMode);
    /// The text of a fixed macro the page holds; none leaves the macro as it is.
    std::optional<QString> valueOf(const Row& row, Page& page);
    /// The web cam's pictures and movie; notes the sizes the page asked for.
    std::optional<QString> webCamValue(const Row& row, Page& page);
    /// The times, dates and build of the page.
    QString clockValue(const Row& row, const Page& page) const;
    /// What a macro the page used sets off: its picture, or the day's movie, queued.
    void setOff(const Row& row);
    /// Writes custom graph `number`'s picture; true when it was written.
    bool generateCustomWebJpeg(const QString& number);

    PageMacroContext ctx_;
    std::unique_ptr<Formatters> formatters_;
    WebCamUse webCam_;
};

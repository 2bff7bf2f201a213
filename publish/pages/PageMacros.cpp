/*
 * Turns one page template into finished text by replacing its macros. expand() first reads what
 * the whole page shares, such as the time and the location, then walks a fixed table of rows: each
 * macro found is swapped for its value, and its side effect, a file queued for upload, is set off.
 * Counted journal tags are taken at their place in the table; query tags, custom graph tags and
 * the entity pass follow the table in that order. Values come from the macro source, the settings
 * and the clock, while web cam requests gather in a member as pages are expanded.
 */
#include "publish/pages/PageMacros.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <vector>

#include "platform/CFormat.h"
#include "platform/Clock.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/ProgramVersion.h"
#include "platform/SettingsCatalogue.h"
#include "publish/pages/PageOutput.h"
#include "publish/pages/PagesHost.h"

namespace {

// A key without a translation comes back unchanged. The constructor relies on this to notice a
// missing language code.
QString lookUp(const char* key) {
    return QCoreApplication::translate("CustomWebPagesThread", key);
}

// Puts the same argument in place of every %@. The custom graph fragment has two, so the file name
// lands in both its src and its alt.
QString withArg(QString format, const QString& arg) {
    return format.replace(QLatin1String("%@"), arg);
}

/// The computer's local time broken down.
std::tm localTime(double secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    // The _r form fills the caller's struct, so no static buffer is shared with other threads.
    localtime_r(&t, &tm);
    return tm;
}

// A picture macro: its file and the fragment outside picture mode.
struct Picture {
    const char* name;
    // Written into the page by pictureValue() and queued by setOff(), so the page and the upload
    // name the same file.
    const char* file;
    const char* alt;
    /// DALL$ and DALLC$ close their fragment with " />", the others with "/>".
    bool spacedClose = false;
    /// DSOLAR$ and DUV$ show a text instead while the solar gauges are hidden.
    bool solar = false;
};

// rows() stores positions in this array as row arguments and adds the entries in this order. The
// size is spelled out and must match the entries: one entry too few would compile and leave a null
// name at the end.
constexpr std::array<Picture, 33> kPictures{{
    {"DALL$", "all_dials.jpg", "All dials image", true},
    {"DALLC$", "all_dialsc.jpg", "All dials with comms image", true},
    {"DWINDD$", "winddirection.jpg", "Wind direction gauge"},
    {"DWINDS$", "windspeed.jpg", "Wind speed gauge"},
    {"DBARO$", "barometer.jpg", "Barometer gauge"},
    {"DCLOUDB$", "cloudbase.jpg", "Cloud base gauge"},
    {"DWINDR$", "windrun.jpg", "Wind run gauge"},
    {"DTEMPO$", "tempout.jpg", "Outside temperature gauge"},
    {"DDEW$", "dewpoint.jpg", "Dew point gauge"},
    {"DWINDCH$", "windchill.jpg", "Wind chill gauge"},
    {"DHEATI$", "heatindex.jpg", "Heat index gauge"},
    {"DHUMO$", "humout.jpg", "Outside humidity gauge"},
    {"DTEMPI$", "tempin.jpg", "Inside temperature gauge"},
    {"DHUMI$", "humin.jpg", "Inside humidity gauge"},
    {"DRAIN1$", "rain1h.jpg", "1 hour rain rate gauge"},
    {"DRAIN24$", "rain24h.jpg", "Daily rain gauge"},
    {"DSOLAR$", "solar.jpg", "Solar gauge", false, true},
    {"DUV$", "uv.jpg", "U.V. gauge", false, true},
    {"GRWINDD$", "winddirection1.jpg", "Wind direction graph"},
    {"GRWINDS$", "windspeed1.jpg", "Wind speed graph"},
    {"GRPRESSURE$", "pressure1.jpg", "Pressure graph"},
    {"GRTEMPO$", "temperature1.jpg", "External temperature graph"},
    {"GRDEW$", "dewpoint1.jpg", "Dew point graph"},
    {"GRWINDCH$", "windchill1.jpg", "Wind chill graph"},
    {"GRHEATI$", "heatindex1.jpg", "Heat index graph"},
    {"GRCLOUDB$", "cloudbase1.jpg", "Cloud base graph"},
    {"GRSOLAR$", "solarrad1.jpg", "Solar Radiation graph"},
    {"GRUV$", "uv1.jpg", "U.V. graph"},
    {"GRHUMO$", "rh1.jpg", "External humidity graph"},
    {"GRTEMPI$", "tempin1.jpg", "Internal temperature graph"},
    {"GRHUMI$", "rhin1.jpg", "Internal humidity graph"},
    {"GRRAIN1$", "precipitation1.jpg", "Rain rate graph"},
    {"GRRAIN24$", "precipitationc1.jpg", "Daily rain graph"},
}};

/// The value of a web cam picture macro while the camera is not running.
QString webCamAbsent(int status, bool movie) {
    // Reached with any status but 2, which webCamValue() takes as running.
    switch (status) {
        case 0:
            return lookUp(movie ? "QND was not able to find a web cam. No movie available."
                                : "QND was not able to find a web cam. No picture available.");
        case 1:
            return lookUp(movie ? "Webcam is disabled in QND's preferences. No movie available."
                                : "Webcam is disabled in QND's preferences. No picture available.");
        default:
            return lookUp(movie ? "Webcam - unknown error. No movie available."
                                : "Webcam - unknown error. No picture available.");
    }
}

/// The leading decimal number of a tag's count ("3" 3, "07" 7, "x" 0).
long long leadingNumber(const QString& text) {
    return qnd::parseLeadingInt(text.toLatin1().constData(), nullptr);
}

/// Finds the next numbered tag `opening`...`$` of a page: the tag and its number
/// text, or nothing when there is none that closes within the search limit.
struct NumberedTag {
    // The whole tag with its opening and closing dollar, as the callers replace it in the page.
    QString tag;
    // The text between the two dollars, not checked here: it may be empty or no number at all.
    QString number;
};
std::optional<NumberedTag> findNumberedTag(const QString& page, QLatin1StringView opening) {
    const qsizetype start = page.indexOf(opening);
    if (start < 0) return std::nullopt;
    const qsizetype end = page.indexOf(QLatin1Char('$'), start + opening.size());
    // The limit is a position in the page, not a length. Since the search starts at the front, a
    // first tag that closes too late means that later ones do as well.
    if (end < 0 || end >= PageMacros::kTagSearchLimit) return std::nullopt;
    // For COUNTEDJOURNT$12$ the tag is that whole text and the number is 12.
    return NumberedTag{page.mid(start, end - start + 1),
                       page.mid(start + opening.size(), end - start - opening.size())};
}

}  // namespace

// Built once by the constructor, as the patterns and the locale stay the same for every page.
struct PageMacros::Formatters {
    explicit Formatters(const QString& localeId)
        : twelve_hour(QStringLiteral("h:mm a"), localeId),
          date_time_12(QStringLiteral("d MMM yyyy h:mm a"), localeId),
          date_time_24(QStringLiteral("d MMM yyyy HH:mm"), localeId),
          date(QStringLiteral("d MMM yyyy"), localeId) {}
    qnd::DateFormatter twelve_hour;
    qnd::DateFormatter date_time_12;
    qnd::DateFormatter date_time_24;
    qnd::DateFormatter date;
};

// ---- The macro table ----

struct PageMacros::Row {
    enum class Kind {
        Notes,
        WebCam,
        WebCamSize,  // arg: the picture's width
        Movie,
        // Has a number inside its tag, so expand() hands it to processJournalTags() instead of
        // looking for the row's name.
        CountedJournal,
        Journal,
        Sun,    // arg: the field of SunTexts, 0 to 9
        Stats,  // arg: -1 every location, else the location
        Trend,
        WindDirection,
        Key,  // arg: the key text
        Forecast,
        WebCamTime,
        Build,
        Time12,
        Time24,
        DateMonthFirst,
        DateDayFirst,
        Uptime,
        RainStorm,
        RainStormStart,
        LastRainDay,
        Picture,  // arg: the index in kPictures
        Location,
        GraphSuffix,
        ProgramDate,
        Units,  // arg: the quantity's code
    };
    QString name;
    Kind kind;
    int arg = 0;
};

/// The order matters: a name that ends with another name comes before it (DALL$
/// before L$, CD$ before D$), and every value is expanded by the rows after it.
const std::vector<PageMacros::Row>& PageMacros::rows() {
    using Kind = Row::Kind;
    // Built on the first call and shared by all later ones. The callers keep references into it,
    // so it must not change afterwards.
    static const std::vector<Row> table = [] {
        std::vector<Row> t;
        auto add = [&t](const char* name, Kind kind, int arg = 0) {
            t.push_back({QString::fromLatin1(name), kind, arg});
        };
        add("NOTE$", Kind::Notes);
        add("WCAM$", Kind::WebCam);
        add("WCAM320$", Kind::WebCamSize, 320);
        add("WCAM640$", Kind::WebCamSize, 640);
        add("WCAM800$", Kind::WebCamSize, 800);
        add("WCAM1280$", Kind::WebCamSize, 1280);
        add("MOVIE$", Kind::Movie);
        // Stands before JOURNT$, whose name is the tail of the counted opening and would otherwise
        // be replaced inside it. The letter n is a placeholder, so this name does not match a real
        // tag.
        add("COUNTEDJOURNT$n$", Kind::CountedJournal);
        add("JOURNT$", Kind::Journal);
        const char* sun[] = {"SUNRISELOCAL$", "SUNSETLOCAL$",   "SUNRISEUTC$",   "SUNSETUTC$",
                             "DAYLIGHTTIME$", "SUNRISELOCAL1$", "SUNSETLOCAL1$", "SUNRISEUTC1$",
                             "SUNSETUTC1$",   "DAYLIGHTTIME1$"};
        // The index is the field number sunText() uses, so this list and the one there must keep
        // the same order: 4 is the daylight time, 5 the first of the names ending in 1.
        for (int i = 0; i < 10; ++i) add(sun[i], Kind::Sun, i);
        add("ST$", Kind::Stats, -1);
        // Locations count from 0 here: ST1$ asks for location 0, ST3$ for location 2.
        add("ST1$", Kind::Stats, 0);
        add("ST2$", Kind::Stats, 1);
        add("ST3$", Kind::Stats, 2);
        add("BTTEXT$", Kind::Trend);
        add("WDTEXT$", Kind::WindDirection);
        // The numbers are handed to keyText() as they are. They are not positions, so the rows may
        // be moved without renumbering.
        add("CT$", Kind::Key, 0);
        add("CD$", Kind::Key, 1);
        add("CWC$", Kind::Key, 8);
        add("CW$", Kind::Key, 2);
        add("CG$", Kind::Key, 10);
        add("CX$", Kind::Key, 3);
        add("CP$", Kind::Key, 4);
        add("CR$", Kind::Key, 5);
        add("CC$", Kind::Key, 6);
        add("CF$", Kind::Forecast);
        add("CU$", Kind::Key, 7);
        add("WCAMT$", Kind::WebCamTime);
        add("BD$", Kind::Build);
        add("t12$", Kind::Time12);
        add("t24$", Kind::Time24);
        add("da$", Kind::DateMonthFirst);
        add("de$", Kind::DateDayFirst);
        add("UT$", Kind::Uptime);
        add("RS$", Kind::RainStorm);
        add("RSD$", Kind::RainStormStart);
        add("RLD$", Kind::LastRainDay);
        for (int i = 0; i < static_cast<int>(kPictures.size()); ++i)
            add(kPictures[static_cast<size_t>(i)].name, Kind::Picture, i);
        add("L$", Kind::Location);
        add("GN$", Kind::GraphSuffix);
        // Must stay behind the other names ending in D$, such as BD$, RSD$ and DWINDD$. Placed
        // earlier, it would turn DWINDD$ into DWIND followed by the date.
        add("D$", Kind::ProgramDate);
        add("TEMPUNITS$", Kind::Units, DataType::Temperature);
        add("RAINUNITS$", Kind::Units, DataType::RainRate);
        add("WINDRUNUNITS$", Kind::Units, DataType::WindRun);
        add("HEIGHTUNITS$", Kind::Units, DataType::CloudBase);
        add("PRESSUREUNITS$", Kind::Units, DataType::Pressure);
        add("WINDSPEEDUNITS$", Kind::Units, DataType::WindSpeed);
        return t;
    }();
    return table;
}

namespace {

QString sunText(const SunTexts& s, int field) {
    // Pointers into the caller's texts, in the order of the sun rows. The field is not checked, so
    // it must be 0 to 9.
    const QString* fields[] = {&s.riseLocal,  &s.setLocal,  &s.riseUtc,  &s.setUtc,  &s.daylight,
                               &s.riseLocal1, &s.setLocal1, &s.riseUtc1, &s.setUtc1, &s.daylight1};
    return *fields[field];
}

// Picture mode gives the bare file name, otherwise a full tag: DALL$ becomes all_dials.jpg or <img
// src="all_dials.jpg" alt="All dials image" />.
QString pictureValue(const Picture& p, bool pictureMode) {
    const QString file = QString::fromLatin1(p.file);
    if (pictureMode) return file;
    return QStringLiteral("<img src=\"%1\" alt=\"%2\"%3/>")
        .arg(file, QString::fromLatin1(p.alt), p.spacedClose ? QStringLiteral(" ") : QString());
}

}  // namespace

// Lists the names in table order, the counted journal with its placeholder n. CUSTOMGRAPH$ tags
// are not rows and so are absent.
const QStringList& PageMacros::macroNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const Row& row : rows()) out.append(row.name);
        return out;
    }();
    return names;
}

PageMacros::PageMacros(PageMacroContext context) : ctx_(std::move(context)) {
    QString locale = lookUp("ISO_639-1Language_code");
    // Getting the key itself back means that no translation is loaded or that it lacks the code;
    // English is used then.
    if (locale == QLatin1String("ISO_639-1Language_code")) locale = QStringLiteral("en");
    formatters_ = std::make_unique<Formatters>(locale);
}

// Defined here, where Formatters is a complete type, because destroying the owned object needs it.
PageMacros::~PageMacros() = default;

// What is read once for a page, so that a macro used twice, or two related macros, cannot disagree
// within it.
struct PageMacros::Page {
    bool pictureMode = false;
    double now = 0.0;
    bool clock24 = false;
    std::tm local{};
    QString programDate;
    QString location;
    // Asked of the source only when a macro needs them, then once for the page.
    std::optional<SunTexts> sun;
    // Empty until the first web cam macro. All web cam macros of the page then see the same
    // status, even if the camera starts or stops meanwhile.
    std::optional<int> webCamStatus;
};

// Takes its own copy of the page and returns it expanded. The queue and log callbacks are called
// without a check, so they must be set; queryTags and entities may be empty.
QString PageMacros::expand(QString page, bool pictureMode) {
    using Kind = Row::Kind;
    Page state = readPage(pictureMode);
    for (const Row& row : rows()) {
        // Comes before the name test, which would skip this row because of the placeholder in its
        // name.
        if (row.kind == Kind::CountedJournal) {
            processJournalTags(page, 0);
            continue;
        }
        // Skipping absent macros also spares the source the work of making their values and keeps
        // unused pictures out of the upload queue.
        if (!page.contains(row.name)) continue;
        // A hidden solar gauge: a line instead of its picture, and no picture to upload.
        if (row.kind == Kind::Picture && kPictures[static_cast<size_t>(row.arg)].solar &&
            !ctx_.source->showSolarGauge()) {
            page.replace(row.name,
                         lookUp("Solar and U.V. gauges are disabled in QND's preferences."));
            continue;
        }
        const std::optional<QString> value = valueOf(row, state);
        // No value leaves the macro's text in the page and sets nothing off. A sized web cam macro
        // ends this way while the camera is not running.
        if (!value) continue;
        // Replaces every occurrence in one pass without searching the inserted value, so a value
        // that holds its own macro name causes no loop.
        page.replace(row.name, *value);
        // Runs once for a row however often the page uses the macro, so one expansion queues a
        // picture once for that row.
        setOff(row);
    }

    // After the table, so these passes also see text that macros brought in. The entity pass is
    // last and therefore covers the custom graph fragments and messages too.
    if (ctx_.queryTags) ctx_.queryTags(page);
    processCustomGraphs(page, pictureMode);
    if (ctx_.entities) ctx_.entities(page);
    return page;
}

PageMacros::Page PageMacros::readPage(bool pictureMode) {
    Page page;
    page.pictureMode = pictureMode;
    page.now = ctx_.clock->now();
    page.clock24 = ctx_.defaults->get(qnd::setting::timeUnitsMenu) == 1;
    // Read once for the page, before any macro.
    const double programNow = ctx_.source->programNow();
    // Follows the source's own time, whereas the other time macros use the clock's. The two may
    // differ.
    page.programDate = page.clock24 ? formatters_->date_time_24.format(programNow)
                                    : formatters_->date_time_12.format(programNow);
    // Runs for every page before the first macro, whether or not the page holds a key macro.
    ctx_.source->generateWebKeyData();
    page.location = ctx_.defaults->get(qnd::setting::Location(1));
    // Broken down from the same instant as page.now, so WCAMT$ shows the same moment in its
    // 12-hour and 24-hour forms.
    page.local = localTime(page.now);
    return page;
}

std::optional<QString> PageMacros::valueOf(const Row& row, Page& page) {
    using Kind = Row::Kind;
    MacroSource& source = *ctx_.source;
    switch (row.kind) {
        case Kind::WebCam:
        case Kind::WebCamSize:
        case Kind::Movie:
            return webCamValue(row, page);
        case Kind::WebCamTime:
        case Kind::Build:
        case Kind::Time12:
        case Kind::Time24:
        case Kind::DateMonthFirst:
        case Kind::DateDayFirst:
        case Kind::ProgramDate:
            return clockValue(row, page);
        case Kind::Notes:
            return ctx_.defaults->get(qnd::setting::wpLocNotes(1));
        case Kind::CountedJournal:
            // expand() takes this kind before it gets here; the case keeps the switch complete.
            return std::nullopt;
        case Kind::Journal:
            return source.journalHTML(0);
        case Kind::Sun:
            if (!page.sun) page.sun = source.sunTexts();
            return sunText(*page.sun, row.arg);
        case Kind::Stats:
            return row.arg < 0 ? source.statsString() : source.statsForLocation(row.arg);
        case Kind::Trend:
            return source.barometricTrendString();
        case Kind::WindDirection:
            return source.windDirection16ShortString();
        case Kind::Key:
            return source.keyText(row.arg);
        case Kind::Forecast:
            return source.currentForecast();
        case Kind::Uptime:
            return source.uptimeString();
        case Kind::RainStorm:
            // The format ends in a space that separates the number from the unit: 1.5 gives "1.50
            // " and then the unit.
            return qnd::cformat("%.2f ", source.rainStormValue()) +
                   source.unitsString(DataType::RainRate);
        case Kind::RainStormStart: {
            const std::optional<double> start = source.rainStormStartDate();
            // A start date alone is not enough. A storm of 0.004, which RS$ shows as 0.00, gives
            // N/A as well.
            return !start || source.rainStormValue() <= 0.005 ? QStringLiteral("N/A")
                                                              : formatters_->date.format(*start);
        }
        case Kind::LastRainDay:
            return source.lastRainDateString();
        case Kind::Picture:
            return pictureValue(kPictures[static_cast<size_t>(row.arg)], page.pictureMode);
        case Kind::Location:
            return page.location;
        case Kind::GraphSuffix:
            // Completes a graph's file name in a template: windspeedGN$ becomes windspeed1.jpg,
            // the file GRWINDS$ names. Unlike GRWINDS$, it queues nothing.
            return QStringLiteral("1.jpg");
        case Kind::Units:
            return source.unitsString(row.arg);
    }
    // Every kind returns above. The switch has no default, so a compiler that checks enum switches
    // can point out a new kind that was forgotten.
    return std::nullopt;
}

std::optional<QString> PageMacros::webCamValue(const Row& row, Page& page) {
    using Kind = Row::Kind;
    if (!page.webCamStatus) page.webCamStatus = ctx_.source->getWebCamStatus();
    const bool running = *page.webCamStatus == 2;
    switch (row.kind) {
        case Kind::WebCam:
            if (!running) return webCamAbsent(*page.webCamStatus, false);
            // Added to the member's flags and not cleared here, so a later page without the macro
            // does not undo the request.
            webCam_.any = true;
            return page.pictureMode
                       ? QStringLiteral("webcam.jpg")
                       : QStringLiteral("<img src=\"webcam.jpg\" alt=\"Webcam image\"/>");
        case Kind::WebCamSize: {
            // Unlike WCAM$ and MOVIE$, the sized macros get no explanation while the camera is not
            // running: their text stays in the page.
            if (!running) return std::nullopt;
            // The last branch below takes any width but 320, 640 and 800 as 1280. A new width in
            // the table therefore needs a branch and a flag of its own.
            webCam_.any = true;
            (row.arg == 320   ? webCam_.w320
             : row.arg == 640 ? webCam_.w640
             : row.arg == 800 ? webCam_.w800
                              : webCam_.w1280) = true;
            const QString file = QStringLiteral("webcam%1.jpg").arg(row.arg);
            return page.pictureMode ? file
                                    : QStringLiteral("<img src=\"%1\" alt=\"Webcam %2 image\"/>")
                                          .arg(file)
                                          .arg(row.arg);
        }
        case Kind::Movie:
            // Leaves the web cam flags alone: a movie link does not ask the camera for a picture.
            if (!running) return webCamAbsent(*page.webCamStatus, true);
            return page.pictureMode ? QStringLiteral("QNDDailyMovie.mov")
                                    : QStringLiteral(
                                          "<A HREF=\"QNDDailyMovie.mov\" "
                                          "TARGET=\"_blank\">Time-lapse movie</A>");
        default:
            return std::nullopt;
    }
}

QString PageMacros::clockValue(const Row& row, const Page& page) const {
    using Kind = Row::Kind;
    const std::tm& local = page.local;
    switch (row.kind) {
        case Kind::WebCamTime:
            // Follows the user's clock setting, in the language's own 12-hour form if chosen. t12$
            // and t24$ ignore that setting.
            return page.clock24 ? qnd::cformat("%02d:%02d", local.tm_hour, local.tm_min)
                                : formatters_->twelve_hour.format(page.now);
        case Kind::Build:
            return qnd::cformat("V%-2.2f, Build %i", qnd::program::kVersion, qnd::program::kBuild);
        case Kind::Time12:
            // Adding 11 before the remainder maps midnight and noon to 12: hour 0 gives 11 + 1 =
            // 12, hour 12 gives 23 % 12 + 1 = 12, hour 13 gives 0 + 1 = 1.
            return qnd::cformat("%02d:%02d %s", (local.tm_hour + 11) % 12 + 1, local.tm_min,
                                local.tm_hour < 12 ? "AM" : "PM");
        case Kind::Time24:
            return qnd::cformat("%02d:%02d", local.tm_hour, local.tm_min);
        case Kind::DateMonthFirst:
            // tm_mon counts from 0 and tm_year from 1900, so March 2024 is held as 2 and 124 and
            // printed as 03 and 24.
            return qnd::cformat("%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday,
                                local.tm_year % 100);
        case Kind::DateDayFirst:
            return qnd::cformat("%02d/%02d/%02d", local.tm_mday, local.tm_mon + 1,
                                local.tm_year % 100);
        case Kind::ProgramDate:
            return page.programDate;
        default:
            return {};
    }
}

void PageMacros::setOff(const Row& row) {
    using Kind = Row::Kind;
    if (row.kind == Kind::Picture)
        ctx_.queue(QString::fromLatin1(kPictures[static_cast<size_t>(row.arg)].file));
    // takePendingMovie() is asked last, and just for a movie row whose macro was replaced, so a
    // page without MOVIE$ leaves the pending movie alone.
    if (row.kind == Kind::Movie && ctx_.takePendingMovie && ctx_.takePendingMovie())
        ctx_.queue(QStringLiteral("QNDDailyMovie.mov"));
}

// Each pass takes the first tag in the page and replaces all its copies, then searches again from
// the front. Tags that an inserted entry brings along are therefore expanded too.
void PageMacros::processJournalTags(QString& page, int location) {
    static constexpr QLatin1StringView kOpening("COUNTEDJOURNT$");
    while (const std::optional<NumberedTag> found = findNumberedTag(page, kOpening)) {
        const long long count = leadingNumber(found->number);
        // Four characters at most keep the count within 9999. Just the leading digits are read:
        // 0012 counts as 12 and 12a passes as 12, while x or an empty number gives 0 and is
        // refused.
        if (found->number.size() > 4 || count < 1) {
            ctx_.log(
                lookUp("Error in custom web page when parsing COUNTEDJOURNT$nnnn$ - nnnn must be "
                       "in the range 1 to 9999"));
            // The bad tag stays in the page, so another pass would find it again. Ending here
            // leaves the tags behind it unexpanded as well.
            return;
        }
        const std::optional<QString> html =
            ctx_.source->journalHTML(location, static_cast<int>(count));
        // Without an entry the tag stays in place, and a further pass would meet it again.
        if (!html || !page.contains(found->tag)) return;
        page.replace(found->tag, *html);
        // An entry that quotes its own tag would bring it back for ever: it stays
        // as the entry wrote it.
        if (html->contains(found->tag)) return;
    }
}

void PageMacros::processCustomGraphs(QString& page, bool pictureMode) {
    static constexpr QLatin1StringView kOpening("CUSTOMGRAPH$");
    while (const std::optional<NumberedTag> found = findNumberedTag(page, kOpening)) {
        // The same test as for the journal, so 12a passes here; generateCustomWebJpeg() then
        // refuses it, and it ends as a graph that was not found.
        if (found->number.size() > 4 || leadingNumber(found->number) < 1) {
            ctx_.log(
                lookUp("Error in custom web page when parsing CUSTOMGRAPH$nnnn$ - nnnn must be "
                       "in the range 1 to 9999"));
            // As with the journal, a refused tag would be found again by the next pass, so the
            // tags after it stay as they are.
            return;
        }
        if (!page.contains(found->tag)) return;
        // The picture is written before its name enters the page or the queue, so a graph that
        // could not be saved is not queued.
        if (generateCustomWebJpeg(found->number)) {
            // Uses the number as typed, zeros included: CUSTOMGRAPH$007$ gives customgraph007.jpg,
            // the name generateCustomWebJpeg() saved.
            const QString file = QStringLiteral("customgraph%1.jpg").arg(found->number);
            page.replace(found->tag,
                         pictureMode
                             ? file
                             : withArg(lookUp("<img src=\"%@\" alt=\"Custom Graph %@\"/>"), file));
            ctx_.queue(file);
        } else {
            // In lower case, so that the search does not find it again.
            const QString tag = QStringLiteral("customgraph$%1$").arg(found->number).toLower();
            // Unlike a number out of range, a missing graph does not end the search, since its tag
            // is gone from the page and the next one can be found.
            page.replace(found->tag,
                         withArg(lookUp("QND was not able to find the custom graph with the "
                                        "webTag: %@"),
                                 tag));
        }
    }
}

// True once the picture is in the output folder. No graph source, a bad number, an empty picture
// and a failed save all give false, and the page shows the same message for each.
bool PageMacros::generateCustomWebJpeg(const QString& number) {
    // The number names a file: anything but plain digits ("1/..") could lead it out of
    // the web folder.
    const bool plainDigits =
        !number.isEmpty() && std::all_of(number.cbegin(), number.cend(), [](QChar c) {
            // Compares with the plain characters 0 to 9, because QChar::isDigit() would also
            // accept digits of other scripts.
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    if (!ctx_.customGraphs || !plainDigits) return false;
    // The source is asked by the full upper-case tag, rebuilt from the number, not by the number
    // alone.
    const QByteArray jpeg =
        ctx_.customGraphs->getAsJpeg(QStringLiteral("CUSTOMGRAPH$%1$").arg(number));
    if (jpeg.isEmpty()) return false;
    return ctx_.output->save(jpeg, QStringLiteral("customgraph%1.jpg").arg(number)).ok();
}

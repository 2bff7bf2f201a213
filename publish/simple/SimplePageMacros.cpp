/*
 * Turns a built-in template and one location's values into the bytes of a finished page. A table
 * pairs each macro name with a function that computes its text; replaceSimpleMacros() runs down
 * the table once, and expandSimplePage() adds the entity pass and the ASCII conversion. The order
 * of the rows is part of the result, since each row works on the page as the rows before it left
 * it. Nothing is kept between pages except the constant list of names.
 */
#include "publish/simple/SimplePageMacros.h"

#include <ctime>

#include "platform/CFormat.h"
#include "platform/ProgramVersion.h"
#include "publish/pages/PageOutput.h"
#include "publish/templates/HtmlEntities.h"

namespace qnd::publish {

namespace {

// Gives empty text, not a missing value, when the camera does not belong on this page, so WCAM$
// disappears instead of staying visible. The L$ in the caption relies on the L$ row coming later
// in the table.
QString webCamFragment(const SimpleMacroValues& v) {
    if (!v.webCamEnabled || v.webCamLocation != v.location) return {};
    const QString source = v.remoteWebCam ? v.remoteWebCamURL : QStringLiteral("webcam.jpg");
    return QStringLiteral("<H4><CENTER>Current View of L$</CENTER></H4><P><CENTER><IMG SRC=\"") +
           source + QStringLiteral("\" ALIGN=\"BOTTOM\" BORDER=\"0\"></CENTER></P>");
}

// File names count locations from 1, so location 0 links to journal1.html.
QString journalLink(const SimpleMacroValues& v) {
    if (!v.inJournalSet) return {};
    return qnd::cformat(
        "<P><A HREF=\"journal%i.html\" TARGET=\"frame489642\"><B><FONT "
        "SIZE=\"+1\">View Journal for L$</FONT></B></A></P>",
        v.location + 1);
}

// A location named "Home" gives "View Home" while in use and plain "Home" otherwise.
QString viewLocation(const SimpleMacroValues& v, int index) {
    const QString& name = v.locationNames[static_cast<size_t>(index)];
    return v.inUse[static_cast<size_t>(index)] ? QStringLiteral("View ") + name : name;
}

/// One row of the table: its name and its value for a page (nullopt: missing).
struct Macro {
    const char* name;
    std::optional<QString> (*value)(const SimpleMacroValues&);
};

// An empty optional is passed on as it is, which is what keeps the macro in the page. The index is
// not checked, so k must stay within 0 to 8.
std::optional<QString> key(const SimpleMacroValues& v, int k) {
    return v.keyTexts[static_cast<size_t>(k)];
}

// Place a new row with care: if D$ ran before CD$, the text "CD$" would become "C" followed by the
// date, and the dew point would be lost. The same holds for BD$ and D$. A row whose value contains
// other macros must stand above the rows that expand them.
const Macro kMacros[] = {
    {"NOTE$", [](const SimpleMacroValues& v) -> std::optional<QString> { return v.note; }},
    {"WCAM$",
     [](const SimpleMacroValues& v) -> std::optional<QString> { return webCamFragment(v); }},
    {"JOURN$", [](const SimpleMacroValues& v) -> std::optional<QString> { return journalLink(v); }},
    {"JOURNT$",
     [](const SimpleMacroValues& v) -> std::optional<QString> {
         return v.inJournalSet ? v.journalHTML : QString();
     }},
    {"ST$", [](const SimpleMacroValues& v) { return v.stats; }},
    {"CT$", [](const SimpleMacroValues& v) { return key(v, 0); }},
    {"CD$", [](const SimpleMacroValues& v) { return key(v, 1); }},
    {"CWC$", [](const SimpleMacroValues& v) { return key(v, 8); }},
    {"CW$", [](const SimpleMacroValues& v) { return key(v, 2); }},
    {"CX$", [](const SimpleMacroValues& v) { return key(v, 3); }},
    {"CP$", [](const SimpleMacroValues& v) { return key(v, 4); }},
    {"CR$", [](const SimpleMacroValues& v) { return key(v, 5); }},
    {"CC$", [](const SimpleMacroValues& v) { return key(v, 6); }},
    {"CU$", [](const SimpleMacroValues& v) { return key(v, 7); }},
    {"BD$",
     [](const SimpleMacroValues&) -> std::optional<QString> {
         return qnd::cformat("Version %-2.2f, Build %i ", qnd::program::kVersion,
                             qnd::program::kBuild);
     }},
    {"VL1$",
     [](const SimpleMacroValues& v) -> std::optional<QString> { return viewLocation(v, 0); }},
    {"VL2$",
     [](const SimpleMacroValues& v) -> std::optional<QString> { return viewLocation(v, 1); }},
    {"VL3$",
     [](const SimpleMacroValues& v) -> std::optional<QString> { return viewLocation(v, 2); }},
    {"L$",
     [](const SimpleMacroValues& v) -> std::optional<QString> {
         // The index is unchecked here and relies on replaceSimpleMacros() having brought location
         // into 0 to 2.
         return v.locationNames[static_cast<size_t>(v.location)];
     }},
    {"L1$",
     [](const SimpleMacroValues& v) -> std::optional<QString> { return v.locationNames[0]; }},
    {"L2$",
     [](const SimpleMacroValues& v) -> std::optional<QString> { return v.locationNames[1]; }},
    {"L3$",
     [](const SimpleMacroValues& v) -> std::optional<QString> { return v.locationNames[2]; }},
    {"GN$",
     [](const SimpleMacroValues& v) -> std::optional<QString> {
         return qnd::cformat("%i.jpg", v.location + 1);
     }},
    {"D$",
     [](const SimpleMacroValues& v) -> std::optional<QString> {
         return simplePageDate(v.programNow_s);
     }},
    {"TITLE$", [](const SimpleMacroValues& v) -> std::optional<QString> { return v.title; }},
};

}  // namespace

const QStringList& simpleMacroNames() {
    static const QStringList names = [] {
        QStringList out;
        for (const Macro& m : kMacros) out.append(QString::fromLatin1(m.name));
        return out;
    }();
    return names;
}

QString replaceSimpleMacros(QString page, const SimpleMacroValues& values) {
    // A location index outside 0 to 2 would read past the names; such a page shows
    // location 1's.
    SimpleMacroValues v = values;
    if (v.location < 0 || v.location > 2) v.location = 0;
    // There is one pass only: a value that brings in the name of an earlier row, or its own,
    // leaves that name in the page. A note containing "NOTE$" therefore shows it and cannot loop.
    for (const Macro& m : kMacros) {
        const std::optional<QString> value = m.value(v);
        if (!value) continue;  // a missing value leaves the macro for the reader to see
        page.replace(QLatin1String(m.name), *value, Qt::CaseSensitive);
    }
    return page;
}

QByteArray expandSimplePage(const QString& templateText, const SimpleMacroValues& values) {
    QString page = replaceSimpleMacros(templateText, values);
    // The entity pass has to come before toAscii(), which leaves no accented character for it to
    // find.
    htmlentities::processInternationalCharacters(page);
    return PageOutput::toAscii(page);
}

QString simplePageDate(double secondsSince1970) {
    // The page is read by visitors anywhere: the months are always English, never
    // the locale's.
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    // localtime_r fills the caller's own struct, where localtime would share one between threads.
    localtime_r(&t, &local);
    // tm_mon runs from 0 and tm_year counts from 1900, so December 2008 arrives as 11 and 108 and
    // gives "Dec" and "08".
    return qnd::cformat("%02d:%02d:%02d %02d-%s-%02d", local.tm_hour, local.tm_min, local.tm_sec,
                        local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year % 100);
}

}  // namespace qnd::publish

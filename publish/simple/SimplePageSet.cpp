/*
 * Writes the files of one run into the web folder: expanded templates, the background and the
 * drawn pictures, with saveFile() as the single way to disk. createMainPage() has the host rebuild
 * the key texts first, because copyToTemp() then reads them back for each page. pictures() only
 * lists what to draw, and the caller passes the entries to savePicture() one by one. Settings are
 * fetched at each use rather than held for the run, and failures end in the host's log instead of
 * stopping the caller.
 */
#include "publish/simple/SimplePageSet.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "platform/Defaults.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"
#include "publish/pages/PageOutput.h"
#include "publish/simple/SimplePageMacros.h"
#include "publish/simple/SimplePagesHost.h"
#include "publish/worker/WebFolder.h"

namespace qnd::publish {

namespace {

// translate() gives back the key itself when no translation is found. A translated message must
// keep its "%@", since the callers put the path in by replacing that text.
QString lookUp(const char* key) {
    return QCoreApplication::translate("SimpleWebPages", key);
}

/// A location's graphs in drawing order; %1 is the location number.
struct Graph {
    DataTypeCode code;
    const char* file;
};
// arg() fills %1 with the index plus one, so index 2 turns "rh%1.jpg" into "rh3.jpg". The upload
// list spells the same names in a table of its own, so a rename has to be made in both.
constexpr Graph kGraphs[] = {
    {DataType::Temperature, "temperature%1.jpg"},     {DataType::Dewpoint, "dewpoint%1.jpg"},
    {DataType::WindChill, "windchill%1.jpg"},         {DataType::Humidity, "rh%1.jpg"},
    {DataType::Pressure, "pressure%1.jpg"},           {DataType::RainRate, "precipitation%1.jpg"},
    {DataType::RainTotal, "precipitationc%1.jpg"},    {DataType::WindSpeed, "windspeed%1.jpg"},
    {DataType::WindDirection, "winddirection%1.jpg"},
};

// Takes an index from 0 to 2, while the settings are numbered from 1.
bool inUse(const qnd::Defaults& defaults, int location) {
    return defaults.get(qnd::setting::LocationInUse(location + 1));
}

}  // namespace

SimplePageSet::SimplePageSet(SimplePagesHost& host, const qnd::Defaults& defaults,
                             QString templateFolder)
    : host_(host), defaults_(defaults), templateFolder_(std::move(templateFolder)) {}

int SimplePageSet::journalSet(const qnd::Defaults& defaults) {
    // Entry 4 gives 5, binary 101, which is locations 1 and 3. The mask keeps three bits, so an
    // entry of 7 becomes 8 and then 0, no location at all.
    if (!defaults.get(qnd::setting::wpAddJournal)) return 0;
    // The menu lists the sets whose bits are the entry plus one: 0 location 1, 2
    // locations 1 and 2, 6 all three.
    return (defaults.get(qnd::setting::wpJournalLocationMenu) + 1) & 0b111;
}

void SimplePageSet::createMainPage(const std::optional<QString>& stats) {
    // Locations not in use are included because their journal pages are written too, and
    // copyToTemp() asks for key texts on every page.
    for (int location = 0; location < 3; ++location) host_.generateWebKeyData(location);
    const int journals = journalSet(defaults_);

    struct Page {
        const char* templateName;
        const char* destName;
        int location;
        // When false, the page is written only while its location is in use.
        bool always;
    };
    static constexpr Page kPages[] = {
        {"journal.html", "journal1.html", 0, true},
        {"journal.html", "journal2.html", 1, true},
        {"journal.html", "journal3.html", 2, true},
        {"index.html", "index.html", 0, true},
        {"menu.html", "menu.html", 0, true},
        {"stats.html", "stats.html", 0, true},
        {"conditionsHW.html", "conditions1.html", 0, false},
        {"conditions.html", "conditions2.html", 1, false},
        {"conditions.html", "conditions3.html", 2, false},
    };
    for (const Page& page : kPages) {
        // Skipping does not delete: a conditions page written while the location was in use stays
        // in the folder.
        if (!page.always && !inUse(defaults_, page.location)) continue;
        copyToTemp(QString::fromLatin1(page.templateName), QString::fromLatin1(page.destName),
                   page.location, stats, journals);
    }

    const QString background = QStringLiteral("background.jpg");
    if (defaults_.get(qnd::setting::enableBGCheckbox)) {
        // The user's picture, at the path exactly as chosen in the preferences.
        copyBinary(defaults_.get(qnd::setting::bgPathText), background);
    } else {
        copyBinary(templateFolder_ + background, background);
    }
}

QList<SimplePageSet::Picture> SimplePageSet::pictures() const {
    QList<Picture> out;
    for (int location = 0; location < 3; ++location) {
        if (!inUse(defaults_, location)) continue;
        for (const Graph& graph : kGraphs)
            out.append({location, graph.code, QString::fromLatin1(graph.file).arg(location + 1)});
        // The panel follows location 1's own graphs, before those of the other locations. With
        // locations 1 and 3 in use the list has 9 + 1 + 9 = 19 entries and the panel is at index
        // 9; without location 1 there is no panel.
        if (location == 0) out.append({0, kGaugePanel, QStringLiteral("all_dials.jpg")});
    }
    return out;
}

void SimplePageSet::savePicture(const Picture& picture) {
    const QByteArray jpeg = picture.code == kGaugePanel
                                ? host_.getDALL()
                                : host_.webGraphViewDraw(picture.code, picture.location);
    // Nothing to show: the page keeps the last picture rather than a blank one.
    if (jpeg.isEmpty()) return;
    static_cast<void>(saveFile(jpeg, picture.file));  // logged
}

void SimplePageSet::copyToTemp(const QString& templateName, const QString& destName, int location,
                               const std::optional<QString>& stats, int journals) {
    SimpleMacroValues v;
    // Read anew for each page, so the pages of one run can carry slightly different times.
    v.programNow_s = host_.programNow();
    const qnd::Result<QString> text = PageOutput::readTemplate(templateFolder_ + templateName);
    if (!text.ok()) {
        logUnread(text.status, destName);
        return;
    }
    v.location = location;
    v.note = defaults_.get(qnd::setting::wpLocNotes(location + 1));
    v.webCamEnabled = defaults_.get(qnd::setting::webCamEnabled);
    v.webCamLocation = defaults_.get(qnd::setting::webCamLocationMenu);
    v.remoteWebCam = defaults_.get(qnd::setting::remoteWebCam);
    v.remoteWebCamURL = defaults_.get(qnd::setting::remoteWebCamURL);
    // With journals at 3 (binary 011), location index 1 tests 2 and is in the set, while index 2
    // tests 4 and is not.
    v.inJournalSet = (journals & (1 << location)) != 0;
    // The host is asked once per page, not once per run: with location 1 in the set and in use,
    // its journal is fetched for five pages.
    if (v.inJournalSet) v.journalHTML = host_.journalHTML(location);
    v.stats = stats;
    for (int k = 0; k < 9; ++k) v.keyTexts[static_cast<size_t>(k)] = host_.keyText(location, k);
    // Every page gets the names and in-use flags of all three locations, whatever its own location
    // is.
    for (int i = 0; i < 3; ++i) {
        v.locationNames[static_cast<size_t>(i)] = defaults_.get(qnd::setting::Location(i + 1));
        v.inUse[static_cast<size_t>(i)] = inUse(defaults_, i);
    }
    v.title = defaults_.get(qnd::setting::wpTitleText);
    static_cast<void>(saveFile(expandSimplePage(text.value, v), destName));  // logged
}

void SimplePageSet::copyBinary(const QString& sourcePath, const QString& destName) {
    const qnd::Result<QByteArray> bytes = PageOutput::readCopiedFile(sourcePath);
    if (!bytes.ok()) {
        logUnread(bytes.status, destName);
        return;
    }
    static_cast<void>(saveFile(bytes.value, destName));  // logged
}

Status SimplePageSet::saveFile(const QByteArray& data, const QString& name) {
    const QString folder = webFolder(defaults_) + QLatin1Char('/');
    // Checked for each file, so a folder removed in the middle of a run is made again by the next
    // write.
    if (!QFileInfo::exists(folder) && !qnd::paths::makeFolder(folder)) {
        const QString text =
            lookUp("***Error*** Couldn't make directory for temporary web files. Path was: %@")
                .replace(QLatin1String("%@"), folder);
        host_.do_log_entry(text);
        return Status::ioError(text);
    }
    Status written = qnd::safefile::writeWhole(folder + name, data);
    // Logged here and also returned, which is why the callers in this class can drop the status.
    if (!written.ok()) logWriteError(name);
    return written;
}

// A read failure gives two log lines, first the reason and then the destination that was not
// written; InvalidData gives the reason alone.
void SimplePageSet::logUnread(const Status& status, const QString& name) {
    host_.do_log_entry(status.message());
    // A pipe, a device or an oversize file was skipped, not failed: its line says why.
    if (status.code() != Status::Code::InvalidData) logWriteError(name);
}

// The path logged is the destination in the web folder, even when it was the source that could not
// be read.
void SimplePageSet::logWriteError(const QString& name) {
    host_.do_log_entry(
        lookUp("***Error*** Couldn't write temporary web file. File was: %@")
            .replace(QLatin1String("%@"), webFolder(defaults_) + QLatin1Char('/') + name));
}

}  // namespace qnd::publish

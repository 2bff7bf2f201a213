#pragma once
// The simple web pages' macro language: 25 fixed names (NOTE$, CT$, L$ ...) that a
// built-in template carries and one page's values replace.
//
// Each macro, in the order of macroNames(), replaces every occurrence of its name
// in the whole page, case-sensitively, so later macros also expand what earlier
// values brought in: the CT$ in a location's notes, the L$ inside the web cam and
// journal fragments. Names that end with another name come before it (CD$ before
// D$, VL1$ before L1$); TITLE$ comes last, so the title the user typed is shown as
// typed. A value that may be missing (the statistics and the key texts) leaves its
// macro in the page when it is.
//
// After the macros the page goes through the character-entity pass and is made
// ASCII, so the bytes can be written as they are.
//
// Thread-safety: pure functions of their arguments; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace qnd::publish {

/// Everything one page's macros show. Location indexes run 0 to 2.
struct SimpleMacroValues {
    /// The page's location.
    int location = 0;
    /// The location's notes (NOTE$), as the user wrote them.
    QString note;

    /// The web cam (WCAM$): shown on the page of its location while enabled, from
    /// the remote address when one is used.
    bool webCamEnabled = false;
    int webCamLocation = 0;
    bool remoteWebCam = false;
    QString remoteWebCamURL;

    /// The page's location is in the journal set (JOURN$, JOURNT$), and its entries.
    bool inJournalSet = false;
    QString journalHTML;

    /// The statistics text of the run (ST$).
    std::optional<QString> stats;
    /// The location's key texts by number: 0 temperature, 1 dew point, 2 wind speed,
    /// 3 wind direction, 4 pressure, 5 rain rate, 6 conditions, 7 time of the last
    /// sample, 8 wind chill.
    std::array<std::optional<QString>, 9> keyTexts;

    /// The three locations' names and whether each is in use.
    std::array<QString, 3> locationNames;
    std::array<bool, 3> inUse{};

    /// The program clock (D$), seconds since 1970.
    double programNow_s = 0.0;
    /// The title the user gave the pages (TITLE$).
    QString title;
};

/// The 25 names in the order they are replaced.
const QStringList& simpleMacroNames();

/// The page with every macro replaced (no entity pass, no ASCII).
QString replaceSimpleMacros(QString page, const SimpleMacroValues& values);

/// The finished page: macros, the character-entity pass, then ASCII with loss.
QByteArray expandSimplePage(const QString& templateText, const SimpleMacroValues& values);

/// D$'s text: the local time as "%H:%M:%S %d-%b-%y" with English month
/// abbreviations whatever the locale ("14:05:09 13-Dec-08").
QString simplePageDate(double secondsSince1970);

}  // namespace qnd::publish

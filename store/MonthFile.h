#pragma once
// The month file (<month>_QND_Data.qn2): one text file per location and calendar
// month, one line per stored minute. This file owns the format byte for byte, the
// line writer, the whole-month and append writers, and the reader.
//
// Format: an 857-byte description, "VERS:3\n\n", then data lines such as
//   " 1445 t:020005 T:12.50 Ti:21.00 D:8.25 Pr:1013.2500 W:3.40 Wd:225 Wc:12.50 Wg:6.10
//    Ph:0.00 P:102.40 H:76 Hi:45 S:0 U:0.0 C:"Cloudy" V:4 "
// (one line, each field followed by one blank, then LF). The slot field and the t
// field (day, hour, minute) always name the slot the line describes; the reader
// places a line by its t field; a later line for the same slot wins.
//
// Conditions texts are written between double quotes without escaping, so the
// writer drops what the quotes cannot hold (double quotes, CR, LF and other control
// characters) and cuts the text at 998 bytes on a UTF-8 character boundary; the
// reader never takes anything inside the quotes for a key or a line start.
//
// Thread-safety: no locking of its own; the data manager's monitor serialises the
// writers and the reader of one location.

#include <QString>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/DMSample.h"
#include "store/LocalCalendar.h"
#include "store/StoreFileIO.h"

class DataManagerHost;

namespace monthfile {

/// The fixed description at the head of every month file (857 bytes).
std::string_view description();
/// The version line and the empty line after it.
inline constexpr std::string_view kVersionLines = "VERS:3\n\n";
/// Description plus version lines: the whole of a month file without data.
std::string header();

/// The longest conditions text written, in bytes.
inline constexpr std::size_t kMaxConditionsBytes = 998;
/// A conditions text as the file can hold it (see above).
std::string sanitizeConditions(std::string_view text);

/// Minutes per slot of a month: 15 for a month of at most 2,999 slots (a month kept
/// in quarter hours), else 1.
int minutesPerSlot(int slotCount);

/// Appends the data line of one slot (writeSample): nothing for a fill copy. A core
/// quantity or an extra only when the minute holds it, so that its absence survives
/// the round trip; the conditions text when it is not empty, "N/A" when the minute
/// holds none. A slot of `repeated` (a wall-clock minute the clock passes twice,
/// repeatedMinutesOf()) holding the second pass says so: "Z:" and the minutes the clock
/// was ahead of UTC then (a line without it reads as the first pass).
void writeSample(std::string& out, const MonthSamples& samples, int slot,
                 std::span<const storecal::SlotRun> repeated = {});
/// The slots of a month that name a wall-clock minute twice (the clock moved back).
std::vector<storecal::SlotRun> repeatedMinutesOf(const MonthData& month);

/// The whole file text of a month: header, then a line for each slot that holds
/// neither an empty minute nor a fill copy.
std::string wholeMonthText(const MonthData& month);
/// The lines of the slots first..last (both included, clamped to the month); empty
/// minutes and fill copies are left out.
std::string appendText(const MonthData& month, int first, int last);

/// The write's status, and whether it created the file (it did not exist before).
using WriteResult = storeio::WriteOutcome;

/// Replaces the file with the whole month, atomically.
WriteResult writeWholeMonth(const QString& path, const MonthData& month);
/// Appends the lines of the slots first..last; a missing or empty file gets the
/// header first, and a last line cut short by an earlier failure is ended first.
WriteResult appendSamples(const QString& path, const MonthData& month, int first, int last);

/// create_qn2_file_from_dict: the whole month written, then its hourly statistics
/// file rebuilt (`counterBefore`: the station's rain counter as the month before left
/// it, hourlystats::buildText), then, when the month file was new, the location's
/// statistics re-initialised. Any failure is a fatal stop through the host. True on
/// success.
bool create_qn2_file_from_dict(const QString& path, const MonthData& month, int location,
                               std::optional<float> counterBefore, DataManagerHost& host);
/// update_qn2_file_from_dict: the same with an append of the slots first..last.
bool update_qn2_file_from_dict(const QString& path, const MonthData& month, int first, int last,
                               int location, std::optional<float> counterBefore,
                               DataManagerHost& host);

enum class [[nodiscard]] ReadStatus{
    Ok,
    NotOpened,          ///< missing: no month, no message
    Unreadable,         ///< there, but it cannot be opened or read (a folder, no permission,
                        ///< a failing disk): not damaged data, and never to be replaced
    NoBytes,            ///< read, but empty: a corrupt file
    VersionUnreadable,  ///< no "VERS" key, or its value is not a number
    LaterVersion,       ///< a version above 3
};

struct [[nodiscard]] ReadResult {
    ReadStatus status = ReadStatus::NotOpened;
    std::unique_ptr<MonthData> month;  ///< set only for Ok
    int version = 0;                   ///< the version read, when there was one
    int dataLines = 0;                 ///< data lines counted in the file
    QString error;                     ///< why the file could not be read (Unreadable)
};

/// load_dict_from_qn2_file: reads a whole month file (however large) for a month
/// (1-12) of a year. Out-of-bounds lines go to the host's console trace.
ReadResult readMonthFile(const QString& path, int month, int year, DataManagerHost* host);
/// The same over a file's text already in memory (`path` only names it in messages).
ReadResult parseMonthText(std::string_view text, int month, int year, const QString& path,
                          DataManagerHost* host);

/// get_number_of_entries_from_qn2_file: the number of data lines, -1 when the file
/// cannot be read.
int get_number_of_entries_from_qn2_file(const QString& path);

/// The console lines and alert texts of the month file's failures, for the callers
/// that turn a ReadStatus into an alert.
QString corruptFileMessage(const QString& path);        ///< NoBytes
QString unreadableVersionMessage(const QString& path);  ///< VersionUnreadable
QString laterVersionMessage(const QString& path);       ///< LaterVersion

}  // namespace monthfile

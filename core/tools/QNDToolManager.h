#pragma once
// The decoder tools: outside executables in the install tree's Decoders folder that
// read internet weather services for the locations that have no station. The
// manager registers the tools it finds there (asking each for its version), keeps
// the list of them in the data folder for anyone curious, looks places up with every
// tool, finds a tool's path by its name, and starts and stops the relauncher (the
// kicker) that starts the program again after it has ended.
//
// Tool calls are child processes started from argument lists, never a shell. The
// version and place-lookup calls are waited for, each within a time limit; while
// one runs the main event loop goes on turning (see ToolRun.h), and a tool that
// overruns its limit is ended and logged.
//
// A tool that overran its version call's limit is not registered, but it is not
// forgotten either: a start on a crowded machine can be slow once and quick from then
// on. It is asked again, with the same limit, when a tool is next needed (a fetch
// naming a tool nobody registered, a place lookup), at most once each time, until it
// answers; a tool that answered wrongly or could not be started is never asked again.
// Only one version call runs at a time: a use of the manager while one, or a place
// lookup, is waited for asks nobody and gets the tools registered so far.
//
// Thread-safety: main thread only.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "core/tools/DecoderOutput.h"
#include "core/tools/LocationLookupInterfaces.h"

class LogManager;
class QProcess;

/// One registered tool.
struct DecoderTool {
    QString decoderPath;
    QString decoderName;
    QString decoderVersion;
    QString decoderAuthor;
    QString decoderComment;

    /// The tool as it is written to the decoder list.
    QVariantMap toDictionary() const;
};

class QNDToolManager {
public:
    static constexpr int kVersion = 103;
    /// The tool protocol the program speaks.
    static constexpr int kProtocolVersion = 1;
    static constexpr int kDefaultVersionLimit_ms = 10000;
    static constexpr int kDefaultLookupLimit_ms = 60000;

    /// The one manager of the program; its first use registers the tools.
    static QNDToolManager& sharedInstance();

    QNDToolManager();
    ~QNDToolManager();  ///< stops a relauncher it started, without a word
    QNDToolManager(const QNDToolManager&) = delete;
    QNDToolManager& operator=(const QNDToolManager&) = delete;

    /// Where log lines go; null: the shared log.
    void setLogManager(LogManager* log);
    /// The preferences window's indicator during a place lookup (may be null).
    void setLookupProgress(LocationLookupProgress* progress);
    /// Time limits of one version call and of one place lookup.
    void setTimeLimits(int version_ms, int lookup_ms);

    /// The install tree's Decoders folder.
    static QString decodersFolder();
    /// The decoder list file in the data folder.
    static QString decoderListPath();
    /// The relauncher script in the install tree.
    static QString kickerScriptPath();

    /// Registers every tool of the Decoders folder that answers its version call.
    /// sharedInstance runs this once; tests run it on their own managers.
    void registerDecoders();

    int getNumberOfDecoders() const { return static_cast<int>(tools_.size()); }
    const QList<DecoderTool>& decoders() const { return tools_; }
    /// The path of the first tool registered under `name`.
    std::optional<QString> getToolPath(const QString& name) const;

    /// The tools left unregistered because their version call overran its limit, by
    /// path, waiting to be asked again.
    const QStringList& lateDecoders() const { return late_; }
    /// Asks each late tool again for its version, within the same limit; stops at the
    /// first one that registers under `wanted` (empty: asks them all). Returns whether
    /// any registered. Asks nobody while a version call or a place lookup is waited for.
    bool askLateDecodersAgain(const QString& wanted = QString());
    /// Every place matching `place` that any tool knows, tool by tool.
    QList<DecoderPlace> getLocationLookup(const QString& place);

    /// Starts the relauncher when the setting kicker is YES and none runs.
    void launchKicker();
    /// Stops the relauncher when one runs.
    void quitKicker();
    bool isKickerRunning() const;

    // The reply-reading rules, here for the callers that know them by these names.
    static QString removeNewlines(const QString& text) {
        return DecoderOutput::removeNewlines(text);
    }
    static bool decode_int(const QString& text, const QString& key, int& int_return) {
        return DecoderOutput::decode_int(text, key, int_return);
    }
    static bool decode_float(const QString& text, const QString& key, float& float_return) {
        return DecoderOutput::decode_float(text, key, float_return);
    }
    static bool decode_string(const QString& text, const QString& key, QString& string_return) {
        return DecoderOutput::decode_string(text, key, string_return);
    }

private:
    enum class VersionAnswer { Registered, Late, Refused, NotStarted };

    LogManager& log() const;
    VersionAnswer registerTool(const QString& path);
    void writeDecoderList();
    void lookUpWith(int index, const QString& place, QList<DecoderPlace>& results);

    LogManager* log_ = nullptr;
    LocationLookupProgress* progress_ = nullptr;
    int versionLimit_ms_ = kDefaultVersionLimit_ms;
    int lookupLimit_ms_ = kDefaultLookupLimit_ms;
    QList<DecoderTool> tools_;
    QStringList late_;
    /// A version call or a place lookup is being waited for (the event loop turns
    /// meanwhile): the tool list must not change and no version call may start.
    bool waitingForTool_ = false;
    std::unique_ptr<QProcess> kickerTask_;
};

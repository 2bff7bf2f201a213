#pragma once
// User defaults: values the user stored, over defaults registered at start-up.
//
// One settings file (INI, ~/.config/Quillmoor/<program>.conf) is shared by QND2,
// its station drivers and its plug-ins. Values are stored as text the way the
// system registers them ("YES"/"NO", "600", "0.8"). Registered defaults live in
// memory only and are never written to the file.
//
// A settings file that cannot be read as settings (not text, not in the INI form,
// or not a readable file at all) is never read half and rewritten with its garbage:
// it is moved aside ("QND2.conf.bad"), logged, and the program starts as a new
// install. So is one cut short (empty, ending inside a line or a group, or without
// the keys every file the program saved holds), which would otherwise pass for a
// first start. openStatus() tells the program so that it can tell the user. Writes
// replace the file whole (a new file, synced, renamed over the old one).
//
// A write that fails (a read-only folder, a full disk) keeps the old file whole and
// the changes in memory; a WriteFailureWatch tells the program once, naming the
// file and the system's reason, so that settings are never dropped without a word.
//
// Thread-safety: every operation may be called from any thread; one mutex guards
// the settings object and the registered table.

#include <QMap>
#include <QMutex>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/SettingKey.h"
#include "platform/Status.h"

class QSettings;

namespace qnd {

class Defaults {
public:
    /// The shared defaults of the running program. The program name chooses the
    /// file and is set once, early in main(), with setStandardProgram(), together
    /// with the keys every settings file the program saved holds (a file without
    /// them was cut short).
    static Defaults& standard();
    static void setStandardProgram(const QString& program,
                                   const QStringList& keysEverySavedFileHolds = {});

    /// Defaults over one settings file (tests use their own files). An unreadable
    /// file, or one cut short, is moved aside first (see openStatus()).
    explicit Defaults(const QString& filePath, const QStringList& keysEverySavedFileHolds = {});
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    /// Adds registered defaults; later registrations of a key replace earlier ones.
    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const;

    /// A catalogue key's value, read the way its type says (the typed-read rules
    /// below): a Key<bool> reads as boolForKey() does, a Key<int> as integerForKey() ...
    template <typename T>
    T get(const setting::Key<T>& key) const {
        return read<T>(key.name());
    }

    /// A key read by the rules of another type, for the reader that deliberately
    /// differs from the key's own (the solar dial takes the shadows switch as a
    /// number: "0.5" is off for it, on for the other dials).
    template <typename As, typename T>
    As getAs(const setting::Key<T>& key) const {
        return read<As>(key.name());
    }

    /// Stores a catalogue key's value as its type is stored: a boolean as "YES"/"NO",
    /// a number as its C-locale text, a text as it is.
    template <typename T>
    void set(const setting::Key<T>& key, const std::type_identity_t<T>& value) {
        if constexpr (std::is_same_v<T, QString>) {
            setString(key.name(), value);
        } else {
            setObject(key.name(), QVariant::fromValue(value));
        }
    }

    /// Stores a value of another type than the key's, in that type's stored form:
    /// the preferences write a check box as the number 0 or 1 under a boolean key,
    /// which every typed read accepts.
    template <typename As, typename T>
    void setAs(const setting::Key<T>& key, const std::type_identity_t<As>& value) {
        static_assert(setting::isSettingType<As>);
        if constexpr (std::is_same_v<As, QString>) {
            setString(key.name(), value);
        } else {
            setObject(key.name(), QVariant::fromValue(value));
        }
    }

    /// A group of text entries kept under one key (a saved window set): in the file,
    /// each entry is "entry=value" in the key's own section. Empty when the key holds
    /// no group. Groups are never registered.
    QMap<QString, QString> group(const setting::Key<QString>& key) const;
    /// Replaces the key's whole group with `entries`.
    void setGroup(const setting::Key<QString>& key, const QMap<QString, QString>& entries);

    /// The stored value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    bool hasStoredValue(const QString& key) const;
    /// Every key with a stored value, a group's entries as "group/entry" (which
    /// objectForKey() and removeObject() take as well).
    QStringList storedKeys() const;
    /// Whether the settings file holds a value of its own for the key (its registered
    /// default aside).
    template <typename T>
    bool isStored(const setting::Key<T>& key) const {
        return hasStoredValue(key.name());
    }

    QString stringForKey(const QString& key) const;  ///< empty when there is none
    bool boolForKey(const QString& key) const;       ///< NO when there is none
    int integerForKey(const QString& key) const;     ///< 0 when there is none
    double doubleForKey(const QString& key) const;   ///< 0.0 when there is none
    float floatForKey(const QString& key) const { return static_cast<float>(doubleForKey(key)); }

    /// Stores a value. Strings are kept as they are; booleans become "YES"/"NO";
    /// numbers become their C-locale text.
    void setObject(const QString& key, const QVariant& value);
    void setString(const QString& key, const QString& value) { setObject(key, value); }
    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, long long value);
    void setDouble(const QString& key, double value);
    void removeObject(const QString& key);

    /// Writes pending changes and re-reads the file; false when the file cannot be
    /// written. The settings' own write after a change (at the next turn of the
    /// event loop of the thread that made these defaults) is made the same way.
    bool synchronize();
    QString filePath() const;

    /// What the program is told when its settings cannot be saved: the problem names
    /// the file and the system's reason.
    using WriteFailureReport = std::function<void(const Status& problem)>;

    /// While it lives, the first write of the settings file that fails is told to
    /// `report`, once; later failures are not told again. `report` runs on the thread
    /// whose write failed and must not wait there (for the user, or for a thread that
    /// writes these settings): it hands the news on. One watch at a time.
    class [[nodiscard]] WriteFailureWatch {
    public:
        WriteFailureWatch(Defaults& defaults, WriteFailureReport report);
        ~WriteFailureWatch();
        WriteFailureWatch(const WriteFailureWatch&) = delete;
        WriteFailureWatch& operator=(const WriteFailureWatch&) = delete;

    private:
        Defaults& defaults_;
    };

    /// How the settings file read when these defaults were made: success (a file
    /// that does not exist yet is a new install), or the problem to show the user,
    /// naming the file, why it could not be read and where it was moved aside.
    [[nodiscard]] Status openStatus() const { return openStatus_; }

    // The typed-read rules, usable on any text.
    static bool textToBool(const QString& text);
    static int textToInt(const QString& text);
    static double textToDouble(const QString& text);
    static bool variantToBool(const QVariant& v);
    static int variantToInt(const QVariant& v);
    static double variantToDouble(const QVariant& v);

private:
    template <typename T>
    T read(const QString& name) const {
        static_assert(setting::isSettingType<T>);
        if constexpr (std::is_same_v<T, bool>) {
            return boolForKey(name);
        } else if constexpr (std::is_same_v<T, int>) {
            return integerForKey(name);
        } else if constexpr (std::is_same_v<T, double>) {
            return doubleForKey(name);
        } else if constexpr (std::is_same_v<T, float>) {
            return floatForKey(name);
        } else {
            return stringForKey(name);
        }
    }

    /// Moves the unreadable settings file aside and notes the problem in openStatus_.
    void setAside(const QString& filePath, const QString& reason);
    /// Writes the pending changes; false when they could not be written.
    bool writeLocked();
    /// Tells the watch (and the log) of a failed write, once.
    void noteWriteFailure();

    mutable QMutex mutex_;
    std::unique_ptr<QSettings> settings_;  // guarded by mutex_
    QVariantMap registered_;               // guarded by mutex_
    Status openStatus_;                    // set by the constructor, then only read

    QRecursiveMutex reportMutex_;  // the watch may write settings while it is told
    WriteFailureReport report_;    // guarded by reportMutex_
    bool failureTold_ = false;     // guarded by reportMutex_
};

}  // namespace qnd

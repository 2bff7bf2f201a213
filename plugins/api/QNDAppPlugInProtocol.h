#pragma once
// The interface of an application plug-in, as the application plug-in host drives it.
//
// A plug-in is a Qt plug-in: a shared library in lib/qnd2/QNDPlugIns/ (the plug-ins
// that ship with the program) or lib/qnd2/QNDPlugIns/AppPlugIns/ (the user's own),
// whose root object (a QObject) implements this interface and declares
//     Q_PLUGIN_METADATA(IID QND_APP_PLUGIN_IID)
//     Q_INTERFACES(QNDAppPlugInProtocol)
// It links nothing of QND2's: only these headers and the platform library. It reaches
// the program through the host it is given (AppPlugInManagerAPI). The host loads each
// plug-in once, at start-up, and never unloads one.
//
// Versions: interfaceVersion() is the first virtual function and keeps that place in
// every version of this interface, so the host can ask any plug-in, whatever it was
// built against. The host loads a plug-in of the user's folder only when it answers
// kAppPlugInInterfaceVersion.
//
// The order of the host's calls: interfaceVersion() (user's plug-ins only),
// initWithQND(), pluginVersion() and category() (user's plug-ins only, ignored),
// name() once; then update() every requested period, selectedFromMenu() when its
// Tools menu item is chosen, and quit() once when the program ends. weatherUpdate()
// is never sent.
//
// A conditions plug-in also implements QNDConditionsPlugIn (below), declared with
// Q_INTERFACES beside the protocol; the host asks for it by name ("Nowcaster").
//
// Thread-safety: every protocol call comes on the main thread. QNDConditionsPlugIn's
// getCC() comes on the station driver thread, setCC() on the main thread: a
// conditions plug-in guards what the two share.

#include <QString>
#include <QtPlugin>
#include <cstdint>
#include <optional>

class AppPlugInManagerAPI;

/// The interface version this header describes.
inline constexpr std::uint32_t kAppPlugInInterfaceVersion = 1;

#define QND_APP_PLUGIN_IID "com.quillmoor.qnd.QNDAppPlugInProtocol"
#define QND_CONDITIONS_PLUGIN_IID "com.quillmoor.qnd.QNDConditionsPlugIn"

class QNDAppPlugInProtocol {
public:
    /// Must stay the first virtual function (see Versions above).
    virtual std::uint32_t interfaceVersion() const = 0;
    virtual ~QNDAppPlugInProtocol() = default;

    /// The plug-in's own version.
    virtual std::uint32_t pluginVersion() const = 0;
    /// The Tools menu title, and the key the host finds the plug-in by.
    virtual QString name() const = 0;
    virtual std::int32_t category() const = 0;
    /// Hands over the host (not owned; it outlives the plug-in).
    virtual void initWithQND(AppPlugInManagerAPI* host) = 0;
    /// The plug-in's Tools menu item was chosen.
    virtual void selectedFromMenu() = 0;
    /// Never sent; kept so that the table of operations stays whole.
    virtual void weatherUpdate() = 0;
    /// The periodic call asked for with AppPlugInManagerAPI::requestUpdates().
    virtual void update() = 0;
    /// The program is ending.
    virtual void quit() = 0;
};

/// The operations of the plug-in that makes the program's current-conditions text.
class QNDConditionsPlugIn {
public:
    virtual ~QNDConditionsPlugIn() = default;
    /// The conditions text now: never empty ("N/A" when nothing applies). Station
    /// driver thread.
    virtual QString getCC() = 0;
    /// A text set from outside (scripting); none clears it. Main thread.
    virtual void setCC(const std::optional<QString>& text) = 0;
};

Q_DECLARE_INTERFACE(QNDAppPlugInProtocol, QND_APP_PLUGIN_IID)
Q_DECLARE_INTERFACE(QNDConditionsPlugIn, QND_CONDITIONS_PLUGIN_IID)

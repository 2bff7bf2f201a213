#pragma once
// The scripting keys on the session bus: the name com.quillmoor.qnd.QND2, the
// object /com/quillmoor/qnd/QND2 and the interface com.quillmoor.qnd.QND2.Scripting,
// one property per key with its type and access. The name exists only while the
// program runs (it is not bus-activatable). Values are read when asked and never
// announced.
//
// Thread-safety: make, start and destroy it on the main thread; the keys are read
// and set on that thread's event loop.

#include <QDBusConnection>
#include <QLatin1StringView>
#include <QString>
#include <memory>
#include <vector>

#include "platform/DBusPropertyService.h"
#include "platform/Status.h"

class ScriptingKeys;

class ScriptingService {
public:
    // Constant-initialised, so that other files' statics may copy them.
    static constexpr QLatin1StringView kServiceName{"com.quillmoor.qnd.QND2"};
    static constexpr QLatin1StringView kObjectPath{"/com/quillmoor/qnd/QND2"};
    static constexpr QLatin1StringView kInterfaceName{"com.quillmoor.qnd.QND2.Scripting"};

    /// Serves `keys` (not owned; it outlives the service) on `connection`.
    ScriptingService(ScriptingKeys& keys, QDBusConnection connection);
    ScriptingService(const ScriptingService&) = delete;
    ScriptingService& operator=(const ScriptingService&) = delete;

    /// Claims the name; a failure (no bus, the name already owned) says why.
    qnd::Status start() { return service_.start(); }
    bool started() const { return service_.started(); }

    /// The keys as bus properties.
    static std::vector<qnd::DBusProperty> properties(ScriptingKeys& keys);
    /// The scripting dictionary: the whole introspection document of the object,
    /// as shipped in share/qnd2/dbus-1/interfaces.
    static QString dictionary(ScriptingKeys& keys);

private:
    qnd::DBusPropertyService service_;
};

/*
 * Turns the key table into D-Bus properties, either to be served on a connection or to be written
 * out as introspection XML. Both uses take their list from properties, so the served keys and the
 * dictionary agree.
 */
#include "core/scripting/ScriptingService.h"

#include <utility>

#include "core/scripting/ScriptingKeys.h"

namespace {

QString signatureOf(ScriptingKeys::Type type) {
    switch (type) {
        case ScriptingKeys::Type::Bool:
            return QStringLiteral("b");
        case ScriptingKeys::Type::Int:
            return QStringLiteral("i");
        case ScriptingKeys::Type::String:
            return QStringLiteral("s");
        case ScriptingKeys::Type::Double:
            // Double leaves the switch for the shared return below.
            break;
    }
    return QStringLiteral("d");
}

}  // namespace

ScriptingService::ScriptingService(ScriptingKeys& keys, QDBusConnection connection)
    : service_(std::move(connection), QString(kServiceName), QString(kObjectPath),
               QString(kInterfaceName), properties(keys)) {}

std::vector<qnd::DBusProperty> ScriptingService::properties(ScriptingKeys& keys) {
    std::vector<qnd::DBusProperty> out;
    out.reserve(keys.keys().size());
    // The copied getters and setters still point at `keys`, which must outlive them. An empty
    // setter is passed on empty.
    for (const ScriptingKeys::Key& key : keys.keys())
        out.push_back({key.name, signatureOf(key.type), key.get, key.set, key.doc});
    return out;
}

QString ScriptingService::dictionary(ScriptingKeys& keys) {
    return qnd::DBusPropertyService::introspectionXml(QString(kInterfaceName), properties(keys));
}

#pragma once
// A table of typed properties served on a D-Bus connection, for scripts and
// other programs to read and change the running program's state.
//
// The object answers org.freedesktop.DBus.Properties (Get, Set, GetAll),
// org.freedesktop.DBus.Introspectable and org.freedesktop.DBus.Peer from the
// table alone; it has no methods or signals of its own. Values are never pushed:
// no PropertiesChanged signal is sent, and the introspection says so, so that a
// client reads a property again whenever it wants its value.
//
// The service is not bus-activatable: it exists only while the program runs.
// When start() fails (no session bus, or another copy of the program owns the
// name) the caller logs the status and runs on without it.
//
// Thread-safety: make, start and destroy it on one thread (the main thread).
// Getters and setters are called on that thread's event loop, never on another.

#include <QDBusConnection>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Status.h"

namespace qnd {

struct DBusProperty {
    QString name;       ///< case-sensitive, as clients name it
    QString signature;  ///< "b", "i", "s" or "d"
    std::function<QVariant()> get;
    /// Empty for a read-only property. Called only with a value of the property's type.
    std::function<void(const QVariant&)> set;
    QString doc;  ///< a sentence for the introspection's documentation
};

class DBusPropertyService {
public:
    DBusPropertyService(QDBusConnection connection, QString serviceName, QString objectPath,
                        QString interfaceName, std::vector<DBusProperty> properties);
    /// Gives the name up and takes the object off the connection.
    ~DBusPropertyService();
    DBusPropertyService(const DBusPropertyService&) = delete;
    DBusPropertyService& operator=(const DBusPropertyService&) = delete;

    /// Puts the object on the connection, then asks for the well-known name (never
    /// queued behind another owner, never taking it from one).
    Status start();
    bool started() const;

    /// The whole introspection document: the interface with each property's type,
    /// access and documentation, and the standard interfaces. Introspect answers
    /// exactly this text, so it may be shipped as a file.
    static QString introspectionXml(const QString& interfaceName,
                                    const std::vector<DBusProperty>& properties);

private:
    class Object;
    std::unique_ptr<Object> object_;
};

}  // namespace qnd
